// Easings: an eased action runs an interval action with its time bent by a
// curve. Every curve maps 0 to 0 and 1 to 1 exactly; back and elastic curves
// overshoot in between. Reversing an ease-in gives the ease-out of the
// reversed action, and so on.
//
//   node->runAction(EaseBackOut::create(ScaleTo::create(0.2f, 1.1f)));
//   node->runAction(EaseOut::create(ScaleTo::create(0.5f, 0.9f), 2.f));
#pragma once

#include "engine/action/Action.h"

namespace eng {

// The curves, for actions and for anything else that glides.
namespace tween {
float easeIn(float t, float rate);    // t^rate
float easeOut(float t, float rate);   // t^(1/rate)
float easeInOut(float t, float rate); // ease-in to the middle, ease-out after
float sineEaseIn(float t);
float sineEaseOut(float t);
float sineEaseInOut(float t);
float backEaseIn(float t);
float backEaseOut(float t);
float backEaseInOut(float t);
float exponentialEaseIn(float t);
float exponentialEaseOut(float t);
float exponentialEaseInOut(float t);
float elasticEaseIn(float t, float period);
float elasticEaseOut(float t, float period);
float elasticEaseInOut(float t, float period);
float bounceEaseIn(float t);
float bounceEaseOut(float t);
float bounceEaseInOut(float t);
} // namespace tween

class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionEase* clone() const override = 0;
    ActionEase* reverse() const override = 0;

    ActionInterval* getInnerAction() const { return _inner; }

protected:
    // False, with a log line, for a missing or endless action.
    bool initWithAction(ActionInterval* action);
    virtual float ease(float t) const = 0;
    ActionInterval* _inner = nullptr;
};

// A curve of time alone; Rev is the curve of the reversed action.
template <float (*Fn)(float), float (*Rev)(float)>
class SimpleEase : public ActionEase {
public:
    static SimpleEase* create(ActionInterval* action)
    {
        auto* e = new SimpleEase();
        if (!e->initWithAction(action)) {
            delete e;
            return nullptr;
        }
        return autoreleased(e);
    }
    SimpleEase* clone() const override { return create(_inner->clone()); }
    ActionEase* reverse() const override
    {
        ActionInterval* r = _inner->reverse();
        return r ? SimpleEase<Rev, Fn>::create(r) : nullptr;
    }

protected:
    float ease(float t) const override { return Fn(t); }
};

// A power curve with its rate.
template <float (*Fn)(float, float), float (*Rev)(float, float)>
class ParamEase : public ActionEase {
public:
    static ParamEase* create(ActionInterval* action, float param)
    {
        auto* e = new ParamEase();
        if (!e->initWithAction(action)) {
            delete e;
            return nullptr;
        }
        e->_param = param;
        return autoreleased(e);
    }
    ParamEase* clone() const override { return create(_inner->clone(), _param); }
    ActionEase* reverse() const override
    {
        ActionInterval* r = _inner->reverse();
        return r ? ParamEase<Rev, Fn>::create(r, _param) : nullptr;
    }
    float getRate() const { return _param; }

protected:
    float ease(float t) const override { return Fn(t, _param); }
    float _param = 1;
};

// The elastic curves, with their usual period as the default.
template <float (*Fn)(float, float), float (*Rev)(float, float)>
class ElasticEase : public ActionEase {
public:
    static ElasticEase* create(ActionInterval* action, float period = 0.3f)
    {
        auto* e = new ElasticEase();
        if (!e->initWithAction(action)) {
            delete e;
            return nullptr;
        }
        e->_period = period;
        return autoreleased(e);
    }
    ElasticEase* clone() const override { return create(_inner->clone(), _period); }
    ActionEase* reverse() const override
    {
        ActionInterval* r = _inner->reverse();
        return r ? ElasticEase<Rev, Fn>::create(r, _period) : nullptr;
    }
    float getPeriod() const { return _period; }

protected:
    float ease(float t) const override { return Fn(t, _period); }
    float _period = 0.3f;
};

using EaseIn = ParamEase<tween::easeIn, tween::easeOut>;
using EaseOut = ParamEase<tween::easeOut, tween::easeIn>;
using EaseInOut = ParamEase<tween::easeInOut, tween::easeInOut>;
using EaseSineIn = SimpleEase<tween::sineEaseIn, tween::sineEaseOut>;
using EaseSineOut = SimpleEase<tween::sineEaseOut, tween::sineEaseIn>;
using EaseSineInOut = SimpleEase<tween::sineEaseInOut, tween::sineEaseInOut>;
using EaseBackIn = SimpleEase<tween::backEaseIn, tween::backEaseOut>;
using EaseBackOut = SimpleEase<tween::backEaseOut, tween::backEaseIn>;
using EaseBackInOut = SimpleEase<tween::backEaseInOut, tween::backEaseInOut>;
using EaseExponentialIn = SimpleEase<tween::exponentialEaseIn, tween::exponentialEaseOut>;
using EaseExponentialOut = SimpleEase<tween::exponentialEaseOut, tween::exponentialEaseIn>;
using EaseExponentialInOut = SimpleEase<tween::exponentialEaseInOut, tween::exponentialEaseInOut>;
using EaseElasticIn = ElasticEase<tween::elasticEaseIn, tween::elasticEaseOut>;
using EaseElasticOut = ElasticEase<tween::elasticEaseOut, tween::elasticEaseIn>;
using EaseElasticInOut = ElasticEase<tween::elasticEaseInOut, tween::elasticEaseInOut>;
using EaseBounceIn = SimpleEase<tween::bounceEaseIn, tween::bounceEaseOut>;
using EaseBounceOut = SimpleEase<tween::bounceEaseOut, tween::bounceEaseIn>;
using EaseBounceInOut = SimpleEase<tween::bounceEaseInOut, tween::bounceEaseInOut>;

} // namespace eng
