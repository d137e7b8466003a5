/*
 * Keeps one entry per target node, holding the actions that run on it, and steps them once per
 * update(). The list owns the entries and fixes their order, while a map finds an entry by its
 * node. Removal during a pass only empties a slot, which keeps the loops' indices steady; purge()
 * closes the gaps once _updating is back at zero and drops entries with no action left. An action
 * run again from inside its own step waits in _rerun until that step has returned.
 */
#include "engine/action/ActionManager.h"

#include "engine/action/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace eng {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager()
{
    // Must be set first: removeAllActions() can purge by itself, and purge() reads the flag to
    // release the targets at once instead of autoreleasing them.
    _shuttingDown = true;
    removeAllActions();
    purge();
}

ActionManager::Entry* ActionManager::find(const Node* target) const
{
    auto it = _byTarget.find(target);
    return it == _byTarget.end() ? nullptr : it->second;
}

// The manager holds one reference per action, but one per entry on the target, however many
// actions run there. `paused` counts only when the entry is new; an existing entry keeps its own
// state.
void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target) return;
    if (action == _stepping) {
        // Re-run from its own call-back: it starts again once its step has returned.
        action->retain();
        target->retain();
        // The references taken here keep both alive while queued; runDeferred() gives them back.
        _rerun.push_back({action, target, paused});
        return;
    }
    if (action->getTarget()) {
        logError("action already running; run a clone() to use it twice : ERROR in ActionManager::addAction");
        return;
    }
    Entry* e = find(target);
    if (!e) {
        auto owned = std::make_unique<Entry>();
        e = owned.get();
        e->target = target;
        e->paused = paused;
        target->retain();
        _byTarget[target] = e;
        _entries.push_back(std::move(owned));
    }
    action->retain();
    e->actions.push_back(action);
    // The action is already in its slot, so a start that calls back into the manager finds it
    // there.
    action->startWithTarget(target);
}

// The slot is emptied before stop() runs, so code called from stop() cannot drop the same action
// twice. That code may also add actions and so move the vector, which is why the slot is not
// touched afterwards.
void ActionManager::dropSlot(Action*& slot)
{
    Action* dead = slot;
    slot = nullptr;
    dead->stop();
    dead->release();
}

void ActionManager::removeAction(Action* action)
{
    if (!action) return;
    Entry* e = find(action->getOriginalTarget());
    if (!e) return;
    for (auto& a : e->actions) {
        if (a == action) {
            dropSlot(a);
            // The vector may have grown inside dropSlot(), so this loop must not go on with its
            // iterators.
            break;
        }
    }
    if (!_updating) purge();
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    Entry* e = find(target);
    if (!e) return;
    // By index: a stopped action may start others on this target.
    for (size_t i = 0; i < e->actions.size(); ++i)
        if (e->actions[i]) dropSlot(e->actions[i]);
    if (!_updating) purge();
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    if (tag == Action::INVALID_TAG) {
        logWarn("ActionManager::removeActionByTag: invalid tag");
        return;
    }
    Entry* e = find(target);
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i) {
        if (e->actions[i] && e->actions[i]->getTag() == tag) {
            dropSlot(e->actions[i]);
            break;
        }
    }
    if (!_updating) purge();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    if (tag == Action::INVALID_TAG) {
        logWarn("ActionManager::removeAllActionsByTag: invalid tag");
        return;
    }
    Entry* e = find(target);
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i)
        if (e->actions[i] && e->actions[i]->getTag() == tag) dropSlot(e->actions[i]);
    if (!_updating) purge();
}

void ActionManager::removeAllActions()
{
    ++_updating; // one purge at the end
    // The size is read again on each round, so an entry added by a stopping action is emptied too.
    for (size_t i = 0; i < _entries.size(); ++i) removeAllActionsFromTarget(_entries[i]->target);
    --_updating;
    if (!_updating) purge();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    if (tag == Action::INVALID_TAG) return nullptr;
    Entry* e = find(target);
    if (!e) return nullptr;
    for (Action* a : e->actions)
        if (a && a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    Entry* e = find(target);
    if (!e) return 0;
    return static_cast<size_t>(std::count_if(e->actions.begin(), e->actions.end(), [](Action* a) { return a; }));
}

size_t ActionManager::getNumberOfRunningActionsByTag(int tag, const Node* target) const
{
    Entry* e = find(target);
    if (!e) return 0;
    return static_cast<size_t>(
        std::count_if(e->actions.begin(), e->actions.end(), [tag](Action* a) { return a && a->getTag() == tag; }));
}

// Does nothing for a target without an entry: the state is not remembered for later actions, which
// bring their own flag to addAction().
void ActionManager::pauseTarget(Node* target)
{
    if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    if (Entry* e = find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const
{
    Entry* e = find(target);
    return e && e->paused;
}

void ActionManager::update(float dt)
{
    ++_updating;
    // Entries and actions added while stepping wait for the next frame.
    size_t entryCount = _entries.size();
    for (size_t i = 0; i < entryCount; ++i) {
        // The Entry stays in place when _entries grows, since only the pointers to it move.
        Entry* e = _entries[i].get();
        // Read when the entry's turn comes, so an action added to it during an earlier entry's
        // turn is stepped in this pass.
        size_t actionCount = e->actions.size();
        // The pause is checked before each action: one that pauses its own target holds back the
        // rest of the list.
        for (size_t j = 0; j < actionCount && !e->paused; ++j) {
            Action* a = e->actions[j];
            if (!a) continue;
            a->retain(); // the action may be removed by its own step
            // Saved so that an update() nested inside a step puts the outer action back.
            Action* outer = _stepping;
            _stepping = a;
            a->step(dt);
            _stepping = outer;
            // If the step removed the action, the slot no longer holds it, and it has already been
            // stopped and released.
            if (e->actions[j] == a && a->isDone()) {
                e->actions[j] = nullptr;
                a->stop();
                a->release();
            }
            // Comes after _stepping is restored, so that addAction() starts the action instead of
            // queueing it again.
            runDeferred(a);
            a->release();
        }
    }
    --_updating;
    if (!_updating) purge();
}

void ActionManager::runDeferred(Action* action)
{
    if (_rerun.empty()) return;
    std::vector<Rerun> mine;
    for (auto it = _rerun.begin(); it != _rerun.end();) {
        if (it->action == action) {
            mine.push_back(*it);
            it = _rerun.erase(it);
        } else {
            ++it;
        }
    }
    // The matches were taken out of _rerun first because addAction() runs code that may change
    // that list. An action that still has a target is refused there, and the queue's references
    // are given back all the same.
    for (const Rerun& r : mine) {
        addAction(r.action, r.target, r.paused);
        r.target->release();
        r.action->release();
    }
}

// Must not run while a loop walks the lists by index. Slots [A, null, B] become [A, B]; an entry
// holding only nulls ends up empty and goes.
void ActionManager::purge()
{
    for (auto& e : _entries) {
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
    }
    std::vector<Node*> released;
    auto it = std::remove_if(_entries.begin(), _entries.end(), [&](const std::unique_ptr<Entry>& e) {
        if (!e->actions.empty()) return false;
        released.push_back(e->target);
        return true;
    });
    // The tail past `it` holds moved-from pointers; the targets were noted above.
    _entries.erase(it, _entries.end());
    // The map is cleared first, so no lookup can reach a deleted entry if a release below destroys
    // a node.
    for (Node* n : released) _byTarget.erase(n);
    // A node whose last action removed it from the tree lives until the frame ends.
    for (Node* n : released) {
        if (_shuttingDown) n->release();
        else n->autorelease();
    }
}

} // namespace eng
