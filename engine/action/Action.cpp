#include "engine/action/Action.h"
#include "engine/action/ActionManager.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace eng {

void Action::startWithTarget(Node* target)
{
    _originalTarget = _target = target;
}

void Action::stop()
{
    _target = nullptr;
}

bool ActionInterval::initWithDuration(float d)
{
    _duration = d;
    _elapsed = 0;
    _firstTick = true;
    _done = false;
    return true;
}

bool ActionInterval::isDone() const
{
    return _done;
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0;
    _firstTick = true;
    _done = false;
}

void ActionInterval::step(float dt)
{
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0;
    } else {
        _elapsed += dt;
    }
    float t = 1.f;
    if (_duration > 1e-6f) t = std::max(0.f, std::min(1.f, _elapsed / _duration));
    // Within a microsecond of the end counts as the end; frame deltas never sum exactly.
    if (_elapsed + 1e-6f >= _duration) t = 1.f;
    update(t);
    if (t >= 1.f) _done = true;
}

void ActionInstant::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float)
{
    update(1.f);
    _done = true;
}

// ---------------------------------------------------------------------------

ActionManager::ActionManager() = default;

ActionManager::~ActionManager()
{
    removeAllActions();
    purge();
}

ActionManager::Entry* ActionManager::find(const Node* target) const
{
    auto it = _byTarget.find(target);
    return it == _byTarget.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target) return;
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
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action)
{
    if (!action) return;
    Entry* e = find(action->getOriginalTarget());
    if (!e) return;
    for (auto& a : e->actions) {
        if (a == action) {
            a = nullptr;
            action->release();
            break;
        }
    }
    if (!_updating) purge();
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    Entry* e = find(target);
    if (!e) return;
    for (auto& a : e->actions) {
        if (a) {
            Action* dead = a;
            a = nullptr;
            dead->release();
        }
    }
    if (!_updating) purge();
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    Entry* e = find(target);
    if (!e) return;
    for (auto& a : e->actions) {
        if (a && a->getTag() == tag) {
            Action* dead = a;
            a = nullptr;
            dead->release();
            break;
        }
    }
    if (!_updating) purge();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    Entry* e = find(target);
    if (!e) return;
    for (auto& a : e->actions) {
        if (a && a->getTag() == tag) {
            Action* dead = a;
            a = nullptr;
            dead->release();
        }
    }
    if (!_updating) purge();
}

void ActionManager::removeAllActions()
{
    for (auto& e : _entries) removeAllActionsFromTarget(e->target);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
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

void ActionManager::pauseTarget(Node* target)
{
    if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    if (Entry* e = find(target)) e->paused = false;
}

void ActionManager::update(float dt)
{
    ++_updating;
    // Entries added while stepping wait for the next frame.
    size_t entryCount = _entries.size();
    for (size_t i = 0; i < entryCount; ++i) {
        Entry* e = _entries[i].get();
        if (e->paused) continue;
        size_t actionCount = e->actions.size();
        for (size_t j = 0; j < actionCount; ++j) {
            Action* a = e->actions[j];
            if (!a) continue;
            a->retain(); // the action may be removed by its own step
            a->step(dt);
            bool stillHere = e->actions[j] == a;
            if (stillHere && a->isDone()) {
                a->stop();
                e->actions[j] = nullptr;
                a->release();
            }
            a->release();
        }
    }
    --_updating;
    if (!_updating) purge();
}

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
    for (auto jt = it; jt != _entries.end(); ++jt) _byTarget.erase((*jt)->target);
    _entries.erase(it, _entries.end());
    // Releasing a target may delete it, and its destructor calls back into this manager.
    for (Node* n : released) n->release();
}

} // namespace eng
