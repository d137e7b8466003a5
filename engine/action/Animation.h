// Frame animation: an Animation is a list of sprite frames shown one after
// another, each for its delay units times the delay per unit, repeated `loops`
// times. Animate plays one on a sprite; at the end the sprite keeps the last
// frame, or gets back the frame it had before when restore-original is set.
//
//   Animation* anim = Animation::create();
//   anim->setDelayPerUnit(0.1f);
//   for (int i = 1; i <= 49; ++i) anim->addSpriteFrameWithFile(formatString("content/launcher/%d.png", i));
//   sprite->runAction(Animate::create(anim));
#pragma once

#include "engine/action/Action.h"
#include "engine/base/Types.h"

#include <string>
#include <vector>

namespace eng {

class Sprite;
class SpriteFrame;
class Texture2D;

class Animation : public Ref {
public:
    static Animation* create();
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit = 0.f,
                                             unsigned loops = 1);
    ~Animation() override;

    void addSpriteFrame(SpriteFrame* frame, float delayUnits = 1.f);
    // The image is decoded through the texture cache when the frame is first shown;
    // a file that does not exist is logged and skipped.
    bool addSpriteFrameWithFile(const std::string& file, float delayUnits = 1.f);

    size_t getFrameCount() const { return _frames.size(); }
    SpriteFrame* getFrame(size_t i) const { return i < _frames.size() ? _frames[i].frame : nullptr; }
    float getFrameDelayUnits(size_t i) const { return i < _frames.size() ? _frames[i].delayUnits : 0.f; }
    float getTotalDelayUnits() const { return _totalDelayUnits; }

    void setDelayPerUnit(float seconds) { _delayPerUnit = seconds; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    // One pass through the frames.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }
    void setLoops(unsigned loops) { _loops = loops; }
    unsigned getLoops() const { return _loops; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }

    Animation* clone() const;

private:
    Animation() = default;
    struct Frame {
        SpriteFrame* frame;
        float delayUnits;
    };
    std::vector<Frame> _frames;
    float _totalDelayUnits = 0;
    float _delayPerUnit = 0;
    unsigned _loops = 1;
    bool _restoreOriginalFrame = false;
};

class Animate : public ActionInterval {
public:
    // Plays the animation as it is now (later changes to it do not count).
    // Null, with a log line, without an animation.
    static Animate* create(Animation* animation);
    ~Animate() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Animate* clone() const override;
    Animate* reverse() const override;

    Animation* getAnimation() const { return _animation; }
    // The frame shown last, -1 before the first.
    int getCurrentFrameIndex() const { return _shownFrame; }

private:
    void show(Sprite* sprite, size_t frame);
    void forgetOriginal();

    Animation* _animation = nullptr;
    std::vector<float> _splits; // start of each frame as a fraction of one loop
    unsigned _loops = 1;
    unsigned _loopsDone = 0;
    size_t _nextFrame = 0;
    int _shownFrame = -1;
    Texture2D* _originalTexture = nullptr;
    Rect _originalRect;
    bool _haveOriginal = false;
};

} // namespace eng
