/*
 * Interval actions of two kinds: containers that run other actions, and property actions that
 * write to the node. A container turns its own t into a local time for its children and passes it
 * to their update(); RepeatForever, having no end, drives its child through step() instead.
 * Containers retain their children and pair the child's start with a stop. A child's update may
 * stop the whole run, which clears _target, so containers test _target again before they go on.
 * Property actions take their start value on the first update, compute the new value from it and
 * set it on the target.
 */
#include "engine/action/ActionInterval.h"

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// update(1) is the end, and lands exactly on the target: game code compares end states
// with ==. Other values, above 1 too (an ease overshooting), follow the line.
bool atEnd(float t) { return t == 1.f; }

// The end is returned as it is because from + (to - from) can round to a neighbour of to. An
// overshoot extends the line: from 1 to 2 at t = 1.1 gives 2.1.
float lerp(float from, float to, float t) { return atEnd(t) ? to : from + (to - from) * t; }

uint8_t toByte(float v)
{
    // Clamped before the cast, because an overshooting ease can leave the byte range and such a
    // cast is undefined. Halves round up: 127.5 becomes 128.
    return static_cast<uint8_t>(std::lround(std::min(255.f, std::max(0.f, v))));
}

// A child within this fraction of its end is over: float time lands a hair short of
// the split points, which would hold an end state back by a frame.
constexpr float kEndSlack = 1e-5f;

// Children of containers: nulls dropped, endless actions refused with a log line.
std::vector<FiniteTimeAction*> usableChildren(const std::vector<FiniteTimeAction*>& in, const char* who)
{
    std::vector<FiniteTimeAction*> out;
    out.reserve(in.size());
    for (FiniteTimeAction* a : in) {
        if (!a) continue;
        if (dynamic_cast<RepeatForever*>(a)) {
            logError("RepeatForever cannot run inside another action; skipped : ERROR in %s::create", who);
            continue;
        }
        // Order is kept and nothing is retained here; the caller has to retain what it stores.
        out.push_back(a);
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Sequence

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions)
{
    auto* s = new Sequence();
    s->_actions = usableChildren(actions, "Sequence");
    float total = 0;
    for (FiniteTimeAction* a : s->_actions) {
        a->retain();
        total += a->getDuration();
    }
    s->initWithDuration(total);
    float sum = 0;
    for (FiniteTimeAction* a : s->_actions) {
        sum += a->getDuration();
        // Each end is the running sum as a fraction of the whole: durations 1, 0 and 3 give 0.25,
        // 0.25 and 1. If all children are instant the ends are 0, so one update runs them all.
        s->_ends.push_back(total > 0 ? std::min(1.f, sum / total) : 0.f);
    }
    return autoreleased(s);
}

Sequence::~Sequence()
{
    for (FiniteTimeAction* a : _actions) a->release();
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // No child is started yet; each one starts when its turn comes, so it sees the state its
    // predecessors left.
    _current = -1;
    _next = 0;
}

void Sequence::stop()
{
    if (_current >= 0) {
        FiniteTimeAction* running = _actions[static_cast<size_t>(_current)];
        // Cleared before the child is stopped, so a nested stop() finds no running child and
        // cannot stop it twice.
        _current = -1;
        running->stop();
    }
    ActionInterval::stop();
}

void Sequence::update(float t)
{
    // One update can pass several children. With ends 0.25, 0.25 and 1, a jump to t = 0.5 finishes
    // the first two with update(1) and then gives the third (0.5 - 0.25) / 0.75, about 0.33.
    while (_target && _next < _actions.size()) {
        size_t i = _next;
        FiniteTimeAction* a = _actions[i];
        // A child lives through many updates but must be started once, on the first update that
        // reaches it.
        if (_current != static_cast<int>(i)) {
            _current = static_cast<int>(i);
            a->startWithTarget(_target);
        }
        float begin = i == 0 ? 0.f : _ends[i - 1];
        float end = _ends[i];
        // The last stretch ends only at the end, so an overshooting ease carries on past it.
        if (atEnd(t) || (end < 1.f && t + kEndSlack >= end)) {
            a->update(1.f);
            if (!_target) return; // stopped by the child; stop() has stopped the child too
            // The bookkeeping moves on before the child is stopped, so a stop() of the sequence
            // from inside that call leaves the finished child alone.
            _current = -1;
            ++_next;
            a->stop();
            continue;
        }
        // This return also keeps the division below from a zero span.
        if (end <= begin) return; // an instant at the very end waits for the end
        float local = (t - begin) / (end - begin);
        // Only the first child sees an ease's undershoot below zero; later ones start at their start.
        a->update(i == 0 ? local : std::max(0.f, local));
        return;
    }
}

Sequence* Sequence::clone() const
{
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* a : _actions) copies.push_back(a->clone());
    return create(copies);
}

Sequence* Sequence::reverse() const
{
    std::vector<FiniteTimeAction*> reversed;
    for (auto it = _actions.rbegin(); it != _actions.rend(); ++it) {
        FiniteTimeAction* r = (*it)->reverse();
        // One child without a reverse makes the whole sequence irreversible. The reverses made so
        // far are autoreleased, so they need no release here.
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

// ---------------------------------------------------------------------------
// Spawn

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions)
{
    auto* s = new Spawn();
    s->_actions = usableChildren(actions, "Spawn");
    float longest = 0;
    for (FiniteTimeAction* a : s->_actions) {
        a->retain();
        longest = std::max(longest, a->getDuration());
    }
    // Sized here as well as on start, because stop() indexes it for each child.
    s->_finished.assign(s->_actions.size(), 0);
    s->initWithDuration(longest);
    return autoreleased(s);
}

Spawn::~Spawn()
{
    for (FiniteTimeAction* a : _actions) a->release();
}

void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _finished.assign(_actions.size(), 0);
    // All children start together, unlike in a sequence, whatever their durations.
    for (FiniteTimeAction* a : _actions) a->startWithTarget(target);
}

void Spawn::stop()
{
    for (size_t i = 0; i < _actions.size(); ++i) {
        if (_finished[i]) continue;
        // Marked before the child is stopped, so a nested stop() skips it.
        _finished[i] = 1;
        _actions[i]->stop();
    }
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    for (size_t i = 0; i < _actions.size() && _target; ++i) {
        if (_finished[i]) continue;
        FiniteTimeAction* a = _actions[i];
        float d = a->getDuration();
        // Converts the spawn's t to the child's own time. In a spawn of 2 seconds, a child of 0.5
        // seconds is at 0.4 when t = 0.1 and over when t = 0.25. A child without duration is over
        // at once, which also avoids dividing by zero.
        float local = d > 0 ? t * _duration / d : 1.f;
        // Children as long as the spawn end with it; shorter ones when their own time is up.
        if (atEnd(t) || (d < _duration && local + kEndSlack >= 1.f)) {
            a->update(1.f);
            if (!_target) return;
            _finished[i] = 1;
            a->stop();
        } else {
            a->update(local);
        }
    }
}

Spawn* Spawn::clone() const
{
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* a : _actions) copies.push_back(a->clone());
    return create(copies);
}

Spawn* Spawn::reverse() const
{
    // Reversed, the shorter children end together with the longest.
    std::vector<FiniteTimeAction*> reversed;
    for (FiniteTimeAction* a : _actions) {
        FiniteTimeAction* r = a->reverse();
        if (!r) return nullptr;
        // With children of 2 and 0.5 seconds, the short one gets a delay of 1.5 seconds in front.
        // Children as long as the spawn need none.
        float lead = _duration - a->getDuration();
        if (lead > 0) r = Sequence::create(DelayTime::create(lead), r);
        reversed.push_back(r);
    }
    return create(reversed);
}

// ---------------------------------------------------------------------------
// Repeat

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times)
{
    // A null or endless action leaves the list empty, which is how both are refused below.
    std::vector<FiniteTimeAction*> ok = usableChildren({action}, "Repeat");
    if (ok.empty()) {
        logError("no action to repeat : ERROR in Repeat::create");
        return nullptr;
    }
    auto* r = new Repeat();
    r->_inner = ok[0];
    r->_inner->retain();
    r->_times = times;
    r->initWithDuration(ok[0]->getDuration() * static_cast<float>(times));
    return autoreleased(r);
}

Repeat::~Repeat() { safeRelease(_inner); }

void Repeat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _loopsDone = 0;
    // With zero rounds the inner action is never started, and update() returns at once.
    if (_times > 0) _inner->startWithTarget(target);
}

void Repeat::stop()
{
    if (_inner->getTarget()) _inner->stop();
    ActionInterval::stop();
}

void Repeat::step(float dt)
{
    // Run by the manager, the rounds are counted from the elapsed time in double:
    // a float fraction of a long repeat is off by whole frames.
    _stepping = true;
    // The flag tells update() that _elapsed is current. When a container or an ease calls update()
    // directly, only t is valid.
    ActionInterval::step(dt);
    _stepping = false;
}

void Repeat::update(float t)
{
    if (!_target || _loopsDone >= _times) return;
    double fraction = _stepping && _duration > 0 ? std::min(1.0, _elapsed / _duration) : static_cast<double>(t);
    // Whole rounds plus the fraction of the current one. Four rounds of 0.5 seconds after 1.2
    // seconds give 0.6 * 4 = 2.4: two rounds over, the third at 0.4.
    double loops = atEnd(t) ? static_cast<double>(_times) : fraction * _times;
    // A round within a hair of its end is over (the slack covers float time when nested);
    // the last round ends only at the end.
    double slack = _stepping ? 1e-6 : std::max(1e-6, 1.2e-7 * _times);
    // At the end this loop plays out all rounds still open, each with its own update(1), and
    // leaves through the return below.
    while (atEnd(t) || (_loopsDone + 1 < _times && loops + slack >= _loopsDone + 1.0)) {
        _inner->update(1.f);
        if (!_target) return;
        _inner->stop();
        // Counted after the stop; when the last round is over the inner action stays stopped.
        if (++_loopsDone >= _times) return;
        // Each round starts again from the target's current state.
        _inner->startWithTarget(_target);
    }
    // The difference can be negative when the slack closed a round early or an ease swings back.
    // Finished rounds are not undone; the current one is held at its start.
    _inner->update(static_cast<float>(std::max(0.0, loops - _loopsDone)));
}

Repeat* Repeat::clone() const { return create(_inner->clone(), _times); }

Repeat* Repeat::reverse() const
{
    FiniteTimeAction* r = _inner->reverse();
    return r ? create(r, _times) : nullptr;
}

// ---------------------------------------------------------------------------
// RepeatForever

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    // Nesting one endless action in another is refused, since the inner one would never finish a
    // round.
    if (!action || dynamic_cast<RepeatForever*>(action)) {
        logError("no action to repeat : ERROR in RepeatForever::create");
        return nullptr;
    }
    auto* r = new RepeatForever();
    r->_inner = action;
    action->retain();
    return autoreleased(r);
}

RepeatForever::~RepeatForever() { safeRelease(_inner); }

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::stop()
{
    if (_inner->getTarget()) _inner->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt)
{
    if (!_target) return;
    _inner->step(dt);
    // A bounded number of rounds per frame, even for a huge step.
    for (int round = 0; round < 1000 && _target && _inner->isDone(); ++round) {
        // Time past the end of the round is carried into the next, so the rounds do not drift. A
        // round of 1 second that has reached 1.05 starts the next one 0.05 seconds in.
        float over = _inner->getElapsed() - _inner->getDuration();
        _inner->stop();
        // The restart makes property actions read their start values again, so a relative move
        // goes on from where the last round ended.
        _inner->startWithTarget(_target);
        // A round of no duration runs once a frame.
        if (_inner->getDuration() <= 0) return;
        _inner->step(0.f); // the first tick of the new round, at its time zero
        // The step may have stopped this action and its child, so the child must not be stepped
        // again.
        if (!_target) return;
        if (over > 0) _inner->step(over);
    }
}

RepeatForever* RepeatForever::clone() const { return create(_inner->clone()); }

RepeatForever* RepeatForever::reverse() const
{
    ActionInterval* r = _inner->reverse();
    return r ? create(r) : nullptr;
}

// ---------------------------------------------------------------------------
// DelayTime, TargetedAction

DelayTime* DelayTime::create(float duration)
{
    auto* d = new DelayTime();
    d->initWithDuration(duration);
    return autoreleased(d);
}

DelayTime* DelayTime::clone() const { return create(_duration); }
// Waiting is the same in both directions, so the reverse is a plain copy.
DelayTime* DelayTime::reverse() const { return create(_duration); }

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action)
{
    if (!target || !action) {
        logError("target or action is null : ERROR in TargetedAction::create");
        return nullptr;
    }
    // Called only for its check and log line; the filtered list itself is not kept.
    if (usableChildren({action}, "TargetedAction").empty()) return nullptr;
    auto* a = new TargetedAction();
    a->_forced = target;
    a->_inner = action;
    // The node is retained too, so it outlives this action even if it is removed from its parent
    // meanwhile.
    target->retain();
    action->retain();
    a->initWithDuration(action->getDuration());
    return autoreleased(a);
}

TargetedAction::~TargetedAction()
{
    safeRelease(_inner);
    safeRelease(_forced);
}

void TargetedAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The inner action runs on the fixed node; the target passed in only marks this action as
    // running.
    _inner->startWithTarget(_forced);
}

void TargetedAction::stop()
{
    if (_inner->getTarget()) _inner->stop();
    ActionInterval::stop();
}

void TargetedAction::update(float t)
{
    // Either side may have been stopped already, and then the inner action must not touch its
    // node.
    if (_target && _inner->getTarget()) _inner->update(t);
}

// The copy acts on the same node; only the inner action is duplicated.
TargetedAction* TargetedAction::clone() const { return create(_forced, _inner->clone()); }

TargetedAction* TargetedAction::reverse() const
{
    FiniteTimeAction* r = _inner->reverse();
    return r ? create(_forced, r) : nullptr;
}

// ---------------------------------------------------------------------------
// Moves and jumps

MoveBy* MoveBy::create(float duration, const Vec2& delta)
{
    auto* m = new MoveBy();
    m->initWithDuration(duration);
    m->_delta = delta;
    return autoreleased(m);
}

// Both start equal, so the first update finds no outside change.
void MoveBy::begin() { _start = _previous = _target->getPosition(); }

void MoveBy::update(float t)
{
    if (!_target) return;
    // Has to come before the correction below, which needs _previous to be set.
    if (firstUpdate()) begin();
    // Stackable: a change somebody else made since our last step moves the whole path.
    _start += _target->getPosition() - _previous;
    Vec2 p = atEnd(t) ? endPosition() : _start + _delta * t;
    _target->setPosition(p);
    // Remembers what was written, so the next update sees only other people's changes. Example: a
    // move by 100 has written 50 at t = 0.5 and somebody adds 10; _start becomes 10 and t = 0.6
    // gives 70. Two moves on one node add up in the same way.
    _previous = p;
}

MoveBy* MoveBy::clone() const { return create(_duration, _delta); }
MoveBy* MoveBy::reverse() const { return create(_duration, -_delta); }

MoveTo* MoveTo::create(float duration, const Vec2& position)
{
    auto* m = new MoveTo();
    m->initWithDuration(duration);
    m->_end = position;
    return autoreleased(m);
}

void MoveTo::begin()
{
    MoveBy::begin();
    // Kept apart from _start, which update() shifts whenever somebody else moves the node.
    _origin = _start;
    // The distance can be known only now, when the start position has been read by
    // MoveBy::begin().
    _delta = _end - _start;
}

MoveTo* MoveTo::clone() const { return create(_duration, _end); }

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps)
{
    auto* j = new JumpBy();
    j->initWithDuration(duration);
    j->_delta = delta;
    j->_height = height;
    // Zero jumps, also used for negative counts, leave the hop at 0, so the node moves in a
    // straight line.
    j->_jumps = std::max(0, jumps);
    return autoreleased(j);
}

void JumpBy::begin() { _start = _previous = _target->getPosition(); }

void JumpBy::update(float t)
{
    if (!_target) return;
    if (firstUpdate()) begin();
    _start += _target->getPosition() - _previous;
    Vec2 p;
    if (atEnd(t)) {
        p = endPosition();
    } else {
        // The fraction within the current hop. With two jumps, t = 0.25 gives 0.5 and 4 * 0.5 *
        // 0.5 = 1, the full height; t = 0.5 gives 0, back on the line.
        float frac = std::fmod(t * static_cast<float>(_jumps), 1.f);
        float hop = _height * 4.f * frac * (1.f - frac);
        p = _start + Vec2(_delta.x * t, _delta.y * t + hop);
    }
    _target->setPosition(p);
    _previous = p;
}

JumpBy* JumpBy::clone() const { return create(_duration, _delta, _height, _jumps); }
// The height keeps its sign: played backwards, the hops still go the same way.
JumpBy* JumpBy::reverse() const { return create(_duration, -_delta, _height, _jumps); }

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps)
{
    auto* j = new JumpTo();
    j->initWithDuration(duration);
    j->_end = position;
    j->_height = height;
    j->_jumps = std::max(0, jumps);
    return autoreleased(j);
}

void JumpTo::begin()
{
    // Must run first, since it sets the _start that the two lines below read.
    JumpBy::begin();
    _origin = _start;
    _delta = _end - _start;
}

JumpTo* JumpTo::clone() const { return create(_duration, _end, _height, _jumps); }

// ---------------------------------------------------------------------------
// Scale and rotation

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY)
{
    auto* s = new ScaleTo();
    s->initWithDuration(duration);
    s->_toX = scaleX;
    s->_toY = scaleY;
    return autoreleased(s);
}

void ScaleTo::begin()
{
    _fromX = _target->getScaleX();
    _fromY = _target->getScaleY();
}

void ScaleTo::update(float t)
{
    if (!_target) return;
    if (firstUpdate()) begin();
    // Written from the stored start value, so unlike a move this overwrites scale changes made by
    // others meanwhile.
    _target->setScaleX(lerp(_fromX, _toX, t));
    _target->setScaleY(lerp(_fromY, _toY, t));
}

ScaleTo* ScaleTo::clone() const { return create(_duration, _toX, _toY); }

ScaleBy* ScaleBy::create(float duration, float factor) { return create(duration, factor, factor); }

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY)
{
    auto* s = new ScaleBy();
    s->initWithDuration(duration);
    s->_byX = factorX;
    s->_byY = factorY;
    return autoreleased(s);
}

void ScaleBy::begin()
{
    // Reads the current scale first, then sets the end from it: a scale of 2 with factor 1.5 ends
    // at 3. ScaleTo::update() does the rest.
    ScaleTo::begin();
    _toX = _fromX * _byX;
    _toY = _fromY * _byY;
}

ScaleBy* ScaleBy::clone() const { return create(_duration, _byX, _byY); }

ScaleBy* ScaleBy::reverse() const
{
    // A factor of 0 wipes out the old scale, and no factor can bring it back.
    if (_byX == 0 || _byY == 0) return nullptr;
    return create(_duration, 1.f / _byX, 1.f / _byY);
}

RotateTo* RotateTo::create(float duration, float angle)
{
    auto* r = new RotateTo();
    r->initWithDuration(duration);
    r->_to = angle;
    return autoreleased(r);
}

void RotateTo::update(float t)
{
    if (!_target) return;
    if (firstUpdate()) {
        _from = _target->getRotation();
        // Takes the shorter way round. From 350 to 10 the difference is -340, which becomes +20.
        // fmod leaves less than a full turn, so one correction is enough.
        _diff = std::fmod(_to - _from, 360.f);
        if (_diff > 180.f) _diff -= 360.f;
        if (_diff < -180.f) _diff += 360.f;
    }
    // The path ends on an angle equal to the target up to whole turns; end on the number asked for.
    _target->setRotation(atEnd(t) ? _to : _from + _diff * t);
}

RotateTo* RotateTo::clone() const { return create(_duration, _to); }

RotateBy* RotateBy::create(float duration, float angle)
{
    auto* r = new RotateBy();
    r->initWithDuration(duration);
    r->_angle = angle;
    return autoreleased(r);
}

void RotateBy::update(float t)
{
    if (!_target) return;
    if (firstUpdate()) _from = _target->getRotation();
    // The angle is used in full, with no shortening: 720 makes two whole turns.
    _target->setRotation(_from + _angle * t);
}

RotateBy* RotateBy::clone() const { return create(_duration, _angle); }
RotateBy* RotateBy::reverse() const { return create(_duration, -_angle); }

// ---------------------------------------------------------------------------
// Opacity and colour

FadeTo* FadeTo::create(float duration, uint8_t opacity)
{
    auto* f = new FadeTo();
    f->initWithDuration(duration);
    f->_to = opacity;
    return autoreleased(f);
}

void FadeTo::update(float t)
{
    if (!_target) return;
    if (firstUpdate()) _from = _target->getOpacity();
    // The bounds matter under an overshooting ease: without them a fade past 255 would not fit the
    // byte.
    _target->setOpacity(toByte(lerp(_from, _to, t)));
}

FadeTo* FadeTo::clone() const { return create(_duration, _to); }

FadeIn* FadeIn::create(float duration)
{
    auto* f = new FadeIn();
    f->initWithDuration(duration);
    f->_to = 255;
    return autoreleased(f);
}

FadeIn* FadeIn::clone() const { return create(_duration); }
// Ends at 0, whatever opacity the fade-in started from.
FadeTo* FadeIn::reverse() const { return FadeOut::create(_duration); }

FadeOut* FadeOut::create(float duration)
{
    auto* f = new FadeOut();
    f->initWithDuration(duration);
    f->_to = 0;
    return autoreleased(f);
}

FadeOut* FadeOut::clone() const { return create(_duration); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(_duration); }

TintTo* TintTo::create(float duration, const Color3B& color)
{
    auto* a = new TintTo();
    a->initWithDuration(duration);
    a->_to = color;
    return autoreleased(a);
}

void TintTo::update(float t)
{
    if (!_target) return;
    if (firstUpdate()) _from = _target->getColor();
    // Each channel runs on its own line from the start colour, rounded and bounded separately.
    _target->setColor(Color3B(toByte(lerp(_from.r, _to.r, t)), toByte(lerp(_from.g, _to.g, t)),
                              toByte(lerp(_from.b, _to.b, t))));
}

TintTo* TintTo::clone() const { return create(_duration, _to); }

TintBy* TintBy::create(float duration, int16_t dr, int16_t dg, int16_t db)
{
    auto* a = new TintBy();
    a->initWithDuration(duration);
    a->_dr = dr;
    a->_dg = dg;
    a->_db = db;
    return autoreleased(a);
}

void TintBy::update(float t)
{
    if (!_target) return;
    if (firstUpdate()) _from = _target->getColor();
    // The sum is an int, so it does not wrap, and the bounds apply after the interpolation. From
    // 200 with d = 100 the line aims at 300: t = 0.5 gives 250, and the end gives 255.
    auto channel = [t](uint8_t from, int16_t d) { return toByte(lerp(from, static_cast<float>(from + d), t)); };
    _target->setColor(Color3B(channel(_from.r, _dr), channel(_from.g, _dg), channel(_from.b, _db)));
}

TintBy* TintBy::clone() const { return create(_duration, _dr, _dg, _db); }

// Restores the old colour only where no channel hit a bound: 200 plus 100 stops at 255, and taking
// 100 off again gives 155.
TintBy* TintBy::reverse() const
{
    return create(_duration, static_cast<int16_t>(-_dr), static_cast<int16_t>(-_dg), static_cast<int16_t>(-_db));
}

} // namespace eng
