// Interval actions: changes spread over a duration, and the containers that
// combine actions in time.
//
// Sequence and Spawn split their time by their children's durations; every
// child gets update(1) exactly once, in order, however large the frame step.
// A container that is stopped while a child runs (a call-back that removes its
// node, or stops the running action) runs nothing after that child.
#pragma once

#include "engine/action/Action.h"
#include "engine/base/Types.h"

#include <vector>

namespace eng {

// Runs its actions one after another. Null entries are skipped, so a trailing
// null is harmless.
class Sequence : public ActionInterval {
public:
    template <typename... More>
    static Sequence* create(FiniteTimeAction* first, More... more)
    {
        return create(std::vector<FiniteTimeAction*>{first, more...});
    }
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    ~Sequence() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Sequence* clone() const override;
    Sequence* reverse() const override;

    const std::vector<FiniteTimeAction*>& getActions() const { return _actions; }

private:
    std::vector<FiniteTimeAction*> _actions;
    std::vector<float> _ends; // end of each child as a fraction of the whole
    int _current = -1;        // started and not finished
    size_t _next = 0;         // first child not finished
};

// Runs its actions together; it lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    template <typename... More>
    static Spawn* create(FiniteTimeAction* first, More... more)
    {
        return create(std::vector<FiniteTimeAction*>{first, more...});
    }
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    ~Spawn() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Spawn* clone() const override;
    Spawn* reverse() const override;

private:
    std::vector<FiniteTimeAction*> _actions;
    std::vector<char> _finished;
};

// Runs an action a number of times, restarting it from the target's state at each round.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;
    Repeat* clone() const override;
    Repeat* reverse() const override;

    FiniteTimeAction* getInnerAction() const { return _inner; }
    unsigned getTimes() const { return _times; }

private:
    FiniteTimeAction* _inner = nullptr;
    unsigned _times = 0;
    unsigned _loopsDone = 0;
    bool _stepping = false;
};

// Runs an action again and again until stopped; time left over at the end of a
// round goes into the next. It cannot be part of a sequence, spawn or repeat.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;

    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override {}
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;

    ActionInterval* getInnerAction() const { return _inner; }

private:
    ActionInterval* _inner = nullptr;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    DelayTime* reverse() const override;
};

// Runs an action on another node, as part of this node's actions.
class TargetedAction : public ActionInterval {
public:
    static TargetedAction* create(Node* target, FiniteTimeAction* action);
    ~TargetedAction() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;

    Node* getForcedTarget() const { return _forced; }

private:
    Node* _forced = nullptr;
    FiniteTimeAction* _inner = nullptr;
};

// Moves by a distance from where the node is when the move begins.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    void update(float t) override;
    MoveBy* clone() const override;
    MoveBy* reverse() const override;

protected:
    virtual void begin();
    virtual Vec2 endPosition() const { return _start + _delta; }
    Vec2 _delta;
    Vec2 _start;    // moved along with changes made by others
    Vec2 _previous; // where this action last put the node
};

class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    MoveTo* clone() const override;
    MoveTo* reverse() const override { return nullptr; }

protected:
    void begin() override;
    Vec2 endPosition() const override { return _end + (_start - _origin); }
    Vec2 _end;
    Vec2 _origin;
};

// Hops `jumps` times of `height` (negative hops go down) while moving by a distance.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
    void update(float t) override;
    JumpBy* clone() const override;
    JumpBy* reverse() const override;

protected:
    virtual void begin();
    virtual Vec2 endPosition() const { return _start + _delta; }
    Vec2 _delta;
    float _height = 0;
    int _jumps = 1;
    Vec2 _start;
    Vec2 _previous;
};

class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
    JumpTo* clone() const override;
    JumpTo* reverse() const override { return nullptr; }

protected:
    void begin() override;
    Vec2 endPosition() const override { return _end + (_start - _origin); }
    Vec2 _end;
    Vec2 _origin;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    void update(float t) override;
    ScaleTo* clone() const override;
    ScaleTo* reverse() const override { return nullptr; }

protected:
    virtual void begin();
    float _toX = 1, _toY = 1;
    float _fromX = 1, _fromY = 1;
};

// Multiplies the scale the node has when the action begins.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float factor);
    static ScaleBy* create(float duration, float factorX, float factorY);
    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;

protected:
    void begin() override;
    float _byX = 1, _byY = 1;
};

// Turns to an angle (degrees, clockwise) the short way round; ends on exactly that angle.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float angle);
    void update(float t) override;
    RotateTo* clone() const override;
    RotateTo* reverse() const override { return nullptr; }

private:
    float _to = 0;
    float _from = 0;
    float _diff = 0;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float angle);
    void update(float t) override;
    RotateBy* clone() const override;
    RotateBy* reverse() const override;

private:
    float _angle = 0;
    float _from = 0;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    void update(float t) override;
    FadeTo* clone() const override;
    FadeTo* reverse() const override { return nullptr; }

protected:
    uint8_t _to = 255;
    float _from = 255;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, const Color3B& color);
    static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b) { return create(duration, Color3B(r, g, b)); }
    void update(float t) override;
    TintTo* clone() const override;
    TintTo* reverse() const override { return nullptr; }

private:
    Color3B _to;
    Color3B _from;
};

// Adds to each colour channel (clamped to 0..255).
class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, int16_t dr, int16_t dg, int16_t db);
    void update(float t) override;
    TintBy* clone() const override;
    TintBy* reverse() const override;

private:
    int16_t _dr = 0, _dg = 0, _db = 0;
    Color3B _from;
};

} // namespace eng
