/*
 * Keeps one list of retained listeners and hands touch, key and custom events to them in priority
 * order. Removal clears a listener's registered flag, and purge() drops flagged entries once the
 * _dispatching depth is back at zero. Each dispatch loops over a sorted, retained snapshot from
 * orderedListeners() and asks listenerCanRun() before a listener is used, so handlers may change
 * the list meanwhile. Touches take a longer path: dispatchTouch() keeps one Touch per finger id,
 * and dispatchTouchEvent() sends its moves and end to the listeners that claimed it at the
 * beginning.
 */
#include "engine/event/EventDispatcher.h"

#include "engine/base/Log.h"
#include "engine/event/EventListener.h"
#include "engine/event/Touch.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <unordered_map>

namespace eng {

void Touch::setTouchInfo(int id, const Vec2& point, const Vec2& viewPoint, bool start)
{
    _id = id;
    // Has to come before _point is overwritten. A start at (10, 10) sets both points alike, so the
    // delta is zero; a move to (14, 9) then gives a delta of (4, -1).
    _previous = start ? point : _point;
    _point = point;
    _viewPoint = viewPoint;
    if (start) _start = point;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}

EventListenerTouchOneByOne::~EventListenerTouchOneByOne()
{
    // Balances the retain made for each claim that was still open.
    for (Touch* t : _claimed) t->release();
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone()
{
    // Touches already claimed stay with the original; the copy has no claims, so it hears nothing
    // of a finger that is already down.
    auto* l = create();
    l->onTouchBegan = onTouchBegan;
    l->onTouchMoved = onTouchMoved;
    l->onTouchEnded = onTouchEnded;
    l->onTouchCancelled = onTouchCancelled;
    l->_swallow = _swallow;
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create()
{
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::clone()
{
    auto* l = create();
    l->onKeyPressed = onKeyPressed;
    l->onKeyReleased = onKeyReleased;
    return l;
}

EventListenerCustom* EventListenerCustom::create(const std::string& name,
                                                 const std::function<void(EventCustom*)>& callback)
{
    auto* l = new EventListenerCustom();
    l->_name = name;
    l->_callback = callback;
    l->autorelease();
    return l;
}

EventListenerCustom* EventListenerCustom::clone() { return create(_name, _callback); }

// ---------------------------------------------------------------------------

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher()
{
    // The map holds the reference each touch was created with.
    for (auto& kv : _touches) kv.second->release();
    for (EventListener* l : _listeners) l->release();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    if (!listener || !node) return;
    // A listener has room for one node, one priority and one order number, so it can be registered
    // in one place at a time; clone() serves for more.
    if (listener->_registered) {
        logError("EventDispatcher: listener already added : ERROR in EventDispatcher::addEventListenerWithSceneGraphPriority");
        return;
    }
    listener->retain();
    listener->_registered = true;
    listener->_node = node;
    listener->_fixedPriority = 0;
    listener->_order = _nextOrder++;
    // If the node is not running yet, the listener starts paused, and
    // resumeEventListenersForTarget() has to clear the flag: a node that merely starts running
    // does not.
    listener->_paused = !node->isRunning();
    _listeners.push_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority)
{
    if (!listener) return;
    if (listener->_registered) {
        logError("EventDispatcher: listener already added : ERROR in EventDispatcher::addEventListenerWithFixedPriority");
        return;
    }
    // A priority of 0 is stored as 1, which puts the listener in the group after the scene graph.
    if (priority == 0) priority = 1;
    listener->retain();
    listener->_registered = true;
    listener->_node = nullptr;
    listener->_fixedPriority = priority;
    listener->_order = _nextOrder++;
    listener->_paused = false;
    _listeners.push_back(listener);
}

EventListener* EventDispatcher::addCustomEventListener(const std::string& name,
                                                       const std::function<void(EventCustom*)>& callback)
{
    // create() returns an autoreleased object, so the retain made on adding keeps the listener
    // alive. The caller gets a plain pointer, useful for removing it later, and no reference of
    // its own.
    auto* l = EventListenerCustom::create(name, callback);
    addEventListenerWithFixedPriority(l, 1);
    return l;
}

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (!listener || !listener->_registered) return;
    // The flag takes effect at once, even in a dispatch under way. The list's reference goes in
    // purge(), either here or when the outermost dispatch ends, so a caller without its own
    // reference must not use the pointer afterwards.
    listener->_registered = false;
    if (!_dispatching) purge();
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive)
{
    if (!node) return;
    for (EventListener* l : _listeners)
        if (l->_node == node) l->_registered = false;
    // The walk starts after the loop over _listeners has finished, because each recursive call may
    // purge and so reshape that list.
    if (recursive)
        for (Node* c : node->getChildren()) removeEventListenersForTarget(c, true);
    if (!_dispatching) purge();
}

void EventDispatcher::removeCustomEventListeners(const std::string& name)
{
    // The type test must come first: only a custom listener has the _name that the cast reaches
    // for.
    for (EventListener* l : _listeners)
        if (l->_type == EventListener::Type::CUSTOM && static_cast<EventListenerCustom*>(l)->_name == name)
            l->_registered = false;
    if (!_dispatching) purge();
}

void EventDispatcher::removeAllEventListeners()
{
    for (EventListener* l : _listeners) l->_registered = false;
    if (!_dispatching) purge();
}

void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive)
{
    // Pausing is a plain flag and not a count, so a single resume undoes several pauses.
    for (EventListener* l : _listeners)
        if (l->_node == node) l->_paused = true;
    if (recursive)
        for (Node* c : node->getChildren()) pauseEventListenersForTarget(c, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive)
{
    for (EventListener* l : _listeners)
        if (l->_node == node) l->_paused = false;
    if (recursive)
        for (Node* c : node->getChildren()) resumeEventListenersForTarget(c, true);
}

size_t EventDispatcher::listenerCount() const
{
    // Entries removed during a dispatch are still in the list until the purge, so they are left
    // out of the count.
    return static_cast<size_t>(
        std::count_if(_listeners.begin(), _listeners.end(), [](EventListener* l) { return l->_registered; }));
}

void EventDispatcher::purge()
{
    // Dead entries leave the list before any of them is released. A release can destroy a listener
    // along with whatever its callbacks captured, and if that calls back into the dispatcher, it
    // finds _listeners already in order.
    std::vector<EventListener*> dead;
    auto it = std::remove_if(_listeners.begin(), _listeners.end(), [&](EventListener* l) {
        if (l->_registered) return false;
        dead.push_back(l);
        return true;
    });
    _listeners.erase(it, _listeners.end());
    for (EventListener* l : dead) {
        // Whoever still holds the listener must not be left with a pointer to a node that may be
        // gone.
        l->_node = nullptr;
        l->release();
    }
}

bool EventDispatcher::listenerCanRun(EventListener* l) const
{
    // Asked afresh for each listener, since an earlier handler of the same event may have removed,
    // disabled or paused this one.
    if (!l->_registered || !l->_enabled || l->_paused) return false;
    if (l->_node && !l->_node->isRunning()) return false;
    return true;
}

namespace {

struct DrawKey {
    float globalZ;
    unsigned index;
};

// Draw order of every node of the tree, as visit() would draw it.
void collectDrawOrder(Node* node, std::unordered_map<const Node*, DrawKey>& keys, unsigned& counter)
{
    // The loop below stops at the first child with a local z of 0 or more, which is right only if
    // the children are sorted.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collectDrawOrder(children[i], keys, counter);
    // The node takes its number between its negative children and the rest. A root with leaf
    // children at local z -1, 0 and 3 gives them 0, 2 and 3 and itself 1.
    keys[node] = DrawKey{node->getGlobalZOrder(), counter++};
    for (; i < children.size(); ++i) collectDrawOrder(children[i], keys, counter);
}

} // namespace

std::vector<EventListener*> EventDispatcher::orderedListeners(int type, const std::string* customName)
{
    std::vector<EventListener*> before, graph, after;
    for (EventListener* l : _listeners) {
        if (static_cast<int>(l->_type) != type || !l->_registered) continue;
        // The name is passed for custom events alone, so this cast meets only custom listeners.
        if (customName && static_cast<EventListenerCustom*>(l)->_name != *customName) continue;
        if (l->_node) graph.push_back(l);
        else if (l->_fixedPriority < 0) before.push_back(l);
        else after.push_back(l);
    }
    auto byPriority = [](EventListener* a, EventListener* b) {
        // Priorities 5, -2 and 1 end up as -2 ahead of the scene graph, then 1 and 5 behind it.
        // Equal priorities run in the order they were added.
        if (a->_fixedPriority != b->_fixedPriority) return a->_fixedPriority < b->_fixedPriority;
        return a->_order < b->_order;
    };
    std::stable_sort(before.begin(), before.end(), byPriority);
    std::stable_sort(after.begin(), after.end(), byPriority);
    if (!graph.empty()) {
        // Built anew for each event that has scene-graph candidates, so a changed z order or tree
        // counts from the next event on. The cost is a walk over the whole tree.
        std::unordered_map<const Node*, DrawKey> keys;
        unsigned counter = 0;
        if (Node* root = _drawOrderRoot ? _drawOrderRoot() : nullptr) collectDrawOrder(root, keys, counter);
        // Nodes outside the running scene cannot be running; they are filtered later anyway.
        graph.erase(std::remove_if(graph.begin(), graph.end(), [&](EventListener* l) { return !keys.count(l->_node); }),
                    graph.end());
        std::stable_sort(graph.begin(), graph.end(), [&](EventListener* a, EventListener* b) {
            // The filter above left only nodes that have a key, so these lookups insert nothing.
            const DrawKey& ka = keys[a->_node];
            const DrawKey& kb = keys[b->_node];
            // The comparisons run against the draw order: at equal global z, index 3 goes ahead of
            // index 1, and on the same node the listener added last goes first.
            if (ka.globalZ != kb.globalZ) return ka.globalZ > kb.globalZ;
            if (ka.index != kb.index) return ka.index > kb.index;
            return a->_order > b->_order;
        });
    }
    std::vector<EventListener*> out;
    out.reserve(before.size() + graph.size() + after.size());
    out.insert(out.end(), before.begin(), before.end());
    out.insert(out.end(), graph.begin(), graph.end());
    out.insert(out.end(), after.begin(), after.end());
    // A handler may remove and release any listener; these references keep the snapshot's pointers
    // valid until the dispatch loop gives them back.
    for (EventListener* l : out) l->retain();
    return out;
}

void EventDispatcher::dispatchTouch(EventTouch::EventCode code, int id, const Vec2& point, const Vec2& viewPoint)
{
    if (!_enabled) return;
    Touch* touch = nullptr;
    auto it = _touches.find(id);
    if (code == EventTouch::EventCode::BEGAN) {
        if (it != _touches.end()) {
            // A finger that began twice: end the old touch as cancelled first.
            dispatchTouchEvent(EventTouch::EventCode::CANCELLED, it->second);
            it->second->release();
            _touches.erase(it);
        }
        touch = new Touch();
        touch->setTouchInfo(id, point, viewPoint, true);
        // The map takes over the reference from new, so there is no retain here.
        _touches[id] = touch;
    } else {
        // Moves and ends of an unknown id are dropped, for instance when the finger went down
        // while the dispatcher was disabled.
        if (it == _touches.end()) return;
        touch = it->second;
        touch->setTouchInfo(id, point, viewPoint, false);
    }
    // A handler may start a nested dispatch that takes this touch out of the map and releases it,
    // so this call holds a reference of its own.
    touch->retain();
    dispatchTouchEvent(code, touch);
    if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) {
        // Looked up again because handlers may have changed the map. Comparing the pointer keeps a
        // newer touch under the same id from being dropped in its place.
        auto jt = _touches.find(id);
        if (jt != _touches.end() && jt->second == touch) {
            _touches.erase(jt);
            touch->release();
        }
    }
    touch->release();
}

void EventDispatcher::dispatchTouchEvent(EventTouch::EventCode code, Touch* touch)
{
    ++_dispatching;
    auto listeners = orderedListeners(static_cast<int>(EventListener::Type::TOUCH_ONE_BY_ONE), nullptr);
    EventTouch event;
    event.setEventCode(code);
    for (EventListener* base : listeners) {
        auto* l = static_cast<EventListenerTouchOneByOne*>(base);
        if (!listenerCanRun(l)) continue;
        event.setCurrentTarget(l->_node);
        if (code == EventTouch::EventCode::BEGAN) {
            bool taken = l->onTouchBegan ? l->onTouchBegan(touch, &event) : false;
            // A listener that removed itself inside onTouchBegan gets no claim. Each claim holds
            // its own reference to the touch.
            if (taken && l->_registered) {
                touch->retain();
                l->_claimed.push_back(touch);
                // Listeners further down never see this touch begin, so they cannot claim it and
                // its later events pass them by as well.
                if (l->_swallow) break;
            }
        } else {
            auto c = std::find(l->_claimed.begin(), l->_claimed.end(), touch);
            if (c == l->_claimed.end()) continue;
            if (code == EventTouch::EventCode::MOVED) {
                if (l->onTouchMoved) l->onTouchMoved(touch, &event);
            } else {
                // Drop the claim first: the handler may remove the listener.
                l->_claimed.erase(c);
                // This gives back the claim's reference only; the one held by _touches or
                // dispatchTouch() keeps the touch alive for the handler.
                touch->release();
                auto& handler = code == EventTouch::EventCode::ENDED ? l->onTouchEnded : l->onTouchCancelled;
                if (handler) handler(touch, &event);
            }
            if (l->_swallow) break;
        }
        if (event.isStopped()) break;
    }
    for (EventListener* l : listeners) l->release();
    --_dispatching;
    if (!_dispatching) purge();
}

void EventDispatcher::dispatchEvent(Event* event)
{
    if (!event) return;
    int type = -1;
    const std::string* name = nullptr;
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        if (!_enabled) return;
        type = static_cast<int>(EventListener::Type::KEYBOARD);
        break;
    // There is no _enabled test here: setEnabled(false) silences touches and keys, while custom
    // events still go out.
    case Event::Type::CUSTOM:
        type = static_cast<int>(EventListener::Type::CUSTOM);
        // Points into the event, which the caller must keep alive until this call returns.
        name = &static_cast<EventCustom*>(event)->getEventName();
        break;
    case Event::Type::TOUCH: return; // touches come through dispatchTouch
    }
    ++_dispatching;
    auto listeners = orderedListeners(type, name);
    for (EventListener* l : listeners) {
        if (!listenerCanRun(l)) continue;
        event->setCurrentTarget(l->_node);
        if (event->getType() == Event::Type::KEYBOARD) {
            auto* k = static_cast<EventListenerKeyboard*>(l);
            auto* ke = static_cast<EventKeyboard*>(event);
            auto& handler = ke->isPressed() ? k->onKeyPressed : k->onKeyReleased;
            if (handler) handler(ke->getKeyCode(), event);
        } else {
            auto* c = static_cast<EventListenerCustom*>(l);
            if (c->_callback) c->_callback(static_cast<EventCustom*>(event));
        }
        // The stop flag is not reset here, so an event that was already stopped reaches at most
        // one listener when it is sent again.
        if (event->isStopped()) break;
    }
    for (EventListener* l : listeners) l->release();
    --_dispatching;
    if (!_dispatching) purge();
}

void EventDispatcher::dispatchCustomEvent(const std::string& name, void* userData)
{
    // The event lives on the stack, so a handler must not keep its pointer after returning.
    EventCustom event(name);
    event.setUserData(userData);
    dispatchEvent(&event);
}

} // namespace eng
