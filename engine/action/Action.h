// Actions: timed changes run on a node by the action manager.
//
// An action is started on a target, stepped every frame with the frame delta
// and stopped when done. Interval actions map elapsed time to update(t) with t
// in [0, 1]; the first step after a start counts as time zero, and update(1)
// comes exactly once, so end states are exact. Instant actions do their work in
// one update(1).
//
// Actions that change a property (move, scale, fade, ...) read their start
// value on their first update, so a setting made right after runAction counts.
// Moves and jumps are stackable: a position change made by someone else while
// they run is kept and the move carries on from there.
//
// create(), clone() and reverse() return autoreleased actions. clone() gives a
// fresh copy that can run anywhere; reverse() gives the action that plays this
// one backwards, or null where that means nothing (a move *to* a point).
//
// The set: ActionInstant.h (show, hide, place, call-backs, remove-self),
// ActionInterval.h (sequence, spawn, repeat, delay, move, jump, scale, rotate,
// fade, tint, targeted), ActionEase.h (easings), Animation.h (frame animation).
#pragma once

#include "engine/base/Ref.h"

namespace eng {

class Node;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    virtual Action* clone() const = 0;
    // The action that undoes this one, or null where there is none.
    virtual Action* reverse() const { return nullptr; }
    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    // Detaches from the target. The manager calls it when the action ends or is stopped;
    // containers call it on their children.
    virtual void stop();
    virtual void step(float dt) {}
    virtual void update(float t) {}

    // Null when the action is not running (never started, done or stopped).
    Node* getTarget() const { return _target; }
    void setTarget(Node* t) { _target = t; }
    Node* getOriginalTarget() const { return _originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;
    Node* _target = nullptr;
    Node* _originalTarget = nullptr;
    int _tag = INVALID_TAG;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float d) { _duration = d; }
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    float _duration = 0;
};

class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float d);
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    float getElapsed() const { return static_cast<float>(_elapsed); }
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override { return nullptr; }

protected:
    // True on the first update after a start; property actions read their start values then.
    bool firstUpdate()
    {
        if (_begun) return false;
        _begun = true;
        return true;
    }

    // Summed in double: float frame deltas drift by more than a frame over a long action.
    double _elapsed = 0;
    bool _firstTick = true;
    bool _done = false;
    bool _begun = false;
};

class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return _done; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override { return nullptr; }

protected:
    bool _done = false;
};

// Hands a freshly made action to the autorelease pool; the create() helpers use it.
template <typename T>
T* autoreleased(T* action)
{
    if (action) action->autorelease();
    return action;
}

} // namespace eng
