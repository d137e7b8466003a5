// Event dispatch.
//
// Listeners with scene-graph priority belong to a node and are offered events in
// the order the nodes are drawn, front first: higher global z first, then later
// in the draw order first. Fixed-priority listeners come before them (priority
// below 0) or after them (above 0), lower values first. Listeners of a node that
// is not running, or is paused, get nothing. A listener added or removed while
// an event is dispatched is safe: a removed one is skipped, an added one waits
// for the next event.
#pragma once

#include "engine/base/Types.h"
#include "engine/event/Event.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace eng {

class EventListener;
class EventListenerTouchOneByOne;
class Node;
class Touch;

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // priority must not be 0.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    EventListener* addCustomEventListener(const std::string& name, const std::function<void(EventCustom*)>& callback);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& name);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node, bool recursive = false);
    void resumeEventListenersForTarget(Node* node, bool recursive = false);

    void setEnabled(bool e) { _enabled = e; }
    bool isEnabled() const { return _enabled; }

    // Touch input in design points (origin lower left).
    void dispatchTouch(EventTouch::EventCode code, int id, const Vec2& point, const Vec2& viewPoint);
    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& name, void* userData = nullptr);

    size_t listenerCount() const;

    // The tree whose draw order ranks the scene-graph listeners (the running scene).
    void setDrawOrderRoot(std::function<Node*()> root) { _drawOrderRoot = std::move(root); }

private:
    std::function<Node*()> _drawOrderRoot;
    void dispatchTouchEvent(EventTouch::EventCode code, Touch* touch);
    // Listeners of the given type in dispatch order, retained by the caller.
    std::vector<EventListener*> orderedListeners(int type, const std::string* customName);
    bool listenerCanRun(EventListener* l) const;
    void purge();

    std::vector<EventListener*> _listeners;
    std::map<int, Touch*> _touches;
    bool _enabled = true;
    int _dispatching = 0;
    unsigned _nextOrder = 1;
};

} // namespace eng
