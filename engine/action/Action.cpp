/*
 * Drives actions by sending update a progress value and marks them done once 1 has been sent.
 * ActionInterval divides the summed dt by its duration, while ActionInstant sends 1 on its first
 * step. startWithTarget rewinds either kind for another run.
 */
#include "engine/action/Action.h"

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
    _duration = std::max(0.f, d);
    _elapsed = 0;
    _firstTick = true;
    _done = false;
    _begun = false;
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
    _begun = false;
}

void ActionInterval::step(float dt)
{
    // The first step drops its dt and starts from 0; with a zero duration it already sends 1.
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0;
    } else {
        _elapsed += dt;
    }
    float t = 1.f;
    // Within a hundredth of a millisecond of the end counts as the end.
    if (_elapsed + 1e-5 < _duration) t = static_cast<float>(std::max(0.0, _elapsed / _duration));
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

} // namespace eng
