/*
 * Bends the time of an interval action with a curve before the action sees it. ActionEase holds
 * one retained inner action, starts and stops it along with itself, and on update passes it
 * ease(t), which the subclasses supply from the tween functions. The tween functions keep no
 * state, so they can be called on their own. initWithAction() has to succeed before a start, stop
 * or update, because those use the inner action without a null check.
 */
#include "engine/action/ActionEase.h"

#include "engine/action/ActionInterval.h"
#include "engine/base/Log.h"

#include <cmath>

namespace eng {

namespace tween {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;
} // namespace

float easeIn(float t, float rate) { return std::pow(t, rate); }

// A rate of 0 would divide by zero, so it jumps to the end value. With rate 2, t = 0.25 gives 0.5.
float easeOut(float t, float rate) { return rate == 0 ? 1.f : std::pow(t, 1.f / rate); }

float easeInOut(float t, float rate)
{
    t *= 2;
    if (t < 1) return 0.5f * std::pow(t, rate);
    return 1.f - 0.5f * std::pow(2.f - t, rate);
}

float sineEaseIn(float t) { return 1.f - std::cos(t * kPi / 2); }
float sineEaseOut(float t) { return std::sin(t * kPi / 2); }
float sineEaseInOut(float t) { return -0.5f * (std::cos(kPi * t) - 1.f); }

// Below zero until t is about 0.63, where the bracket changes sign: t = 0.5 gives about -0.088.
float backEaseIn(float t) { return t * t * ((kBack + 1) * t - kBack); }

float backEaseOut(float t)
{
    t -= 1;
    return t * t * ((kBack + 1) * t + kBack) + 1;
}

float backEaseInOut(float t)
{
    const float s = kBack * 1.525f;
    t *= 2;
    if (t < 1) return t * t * ((s + 1) * t - s) / 2;
    t -= 2;
    return t * t * ((s + 1) * t + s) / 2 + 1;
}

// Without the test, t = 0 would give 2^-10, about 0.001, instead of 0.
float exponentialEaseIn(float t) { return t <= 0 ? 0.f : std::pow(2.f, 10 * (t - 1)); }
float exponentialEaseOut(float t) { return t >= 1 ? 1.f : 1.f - std::pow(2.f, -10 * t); }

float exponentialEaseInOut(float t)
{
    if (t <= 0 || t >= 1) return t <= 0 ? 0.f : 1.f;
    if (t < 0.5f) return 0.5f * std::pow(2.f, 10 * (2 * t - 1));
    return 0.5f * (2.f - std::pow(2.f, -10 * (2 * t - 1)));
}

float elasticEaseIn(float t, float period)
{
    if (t <= 0 || t >= 1) return t <= 0 ? 0.f : 1.f;
    // A quarter period of shift puts the sine at -1 when t reaches its end, so the curve arrives
    // at 1.
    float s = period / 4;
    t -= 1;
    return -std::pow(2.f, 10 * t) * std::sin((t - s) * 2 * kPi / period);
}

float elasticEaseOut(float t, float period)
{
    if (t <= 0 || t >= 1) return t <= 0 ? 0.f : 1.f;
    float s = period / 4;
    return std::pow(2.f, -10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
}

float elasticEaseInOut(float t, float period)
{
    if (t <= 0 || t >= 1) return t <= 0 ? 0.f : 1.f;
    float s = period / 4;
    t = 2 * t - 1;
    if (t < 0) return -0.5f * std::pow(2.f, 10 * t) * std::sin((t - s) * 2 * kPi / period);
    return std::pow(2.f, -10 * t) * std::sin((t - s) * 2 * kPi / period) * 0.5f + 1;
}

// Four parabolas of the same steepness. As 7.5625 is 2.75 squared, the first reaches 1 at t =
// 1/2.75; the later ones dip to 0.75, 0.9375 and 0.984375 and rise back to 1.
float bounceEaseOut(float t)
{
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float bounceEaseIn(float t) { return 1.f - bounceEaseOut(1.f - t); }

float bounceEaseInOut(float t)
{
    if (t < 0.5f) return bounceEaseIn(t * 2) * 0.5f;
    return bounceEaseOut(t * 2 - 1) * 0.5f + 0.5f;
}

} // namespace tween

ActionEase::~ActionEase() { safeRelease(_inner); }

bool ActionEase::initWithAction(ActionInterval* action)
{
    // An endless action has no duration to map t onto. On failure _inner stays null, and the
    // create() helpers delete the ease.
    if (!action || dynamic_cast<RepeatForever*>(action)) {
        logError("an ease needs an action of finite time : ERROR in ActionEase::initWithAction");
        return false;
    }
    _inner = action;
    action->retain();
    return initWithDuration(action->getDuration());
}

void ActionEase::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop()
{
    // The inner action may not have been started, or may have ended already; a null target shows
    // that there is nothing to stop.
    if (_inner->getTarget()) _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t)
{
    // The ends are pinned: float curves land a hair off 0 and 1.
    if (t == 1.f || t == 0.f) _inner->update(t);
    else _inner->update(ease(t));
}

} // namespace eng
