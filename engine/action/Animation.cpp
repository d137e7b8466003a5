/*
 * Holds lists of retained sprite frames with their delays and plays them on a sprite.
 * Animate::create() takes a private copy of the list and turns the delays into start fractions of
 * one loop; update() then maps the overall progress to a loop and a frame. The progress state is
 * reset in startWithTarget(), while the sprite's former picture is noted at the first update and
 * put back by stop() if the animation asks for it.
 */
#include "engine/action/Animation.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

#include <algorithm>

namespace eng {

Animation* Animation::create() { return autoreleased(new Animation()); }

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops)
{
    Animation* a = create();
    for (SpriteFrame* f : frames) a->addSpriteFrame(f);
    a->_delayPerUnit = delayPerUnit;
    a->_loops = loops;
    return a;
}

Animation::~Animation()
{
    for (Frame& f : _frames) f.frame->release();
}

void Animation::addSpriteFrame(SpriteFrame* frame, float delayUnits)
{
    if (!frame) {
        logWarn("Animation::addSpriteFrame: frame is null, skipped");
        return;
    }
    frame->retain();
    _frames.push_back({frame, delayUnits});
    // A running sum, which getDuration() and the splits in Animate::create() rely on; it has to
    // change whenever _frames does.
    _totalDelayUnits += delayUnits;
}

bool Animation::addSpriteFrameWithFile(const std::string& file, float delayUnits)
{
    // Decoded when first shown: a long animation does not decode all its pictures before its first frame.
    SpriteFrame* frame = FileUtils::getInstance()->isFileExist(file) ? SpriteFrame::createWhenUsed(file) : nullptr;
    if (!frame) {
        logError("cannot load frame '%s' : ERROR in Animation::addSpriteFrameWithFile", file.c_str());
        return false;
    }
    addSpriteFrame(frame, delayUnits);
    return true;
}

Animation* Animation::clone() const
{
    Animation* a = create();
    for (const Frame& f : _frames) a->addSpriteFrame(f.frame, f.delayUnits);
    a->_delayPerUnit = _delayPerUnit;
    a->_loops = _loops;
    a->_restoreOriginalFrame = _restoreOriginalFrame;
    return a;
}

// ---------------------------------------------------------------------------

Animate* Animate::create(Animation* animation)
{
    if (!animation) {
        logError("animation is null : ERROR in Animate::create");
        return nullptr;
    }
    auto* a = new Animate();
    // A copy: frames added to the animation later must not shift under a running Animate.
    a->_animation = animation->clone();
    a->_animation->retain();
    animation = a->_animation;
    // A loop count of 0 plays once; update() needs at least 1 so that `_loops - 1` does not wrap
    // round.
    a->_loops = std::max(1u, animation->getLoops());
    float total = animation->getTotalDelayUnits();
    float sum = 0;
    // Each split is the sum of the units before it over the total: units 1, 2, 1 give 0, 0.25,
    // 0.75. With a total of zero each split is 0, so the first update goes straight to the last
    // frame.
    for (size_t i = 0; i < animation->getFrameCount(); ++i) {
        a->_splits.push_back(total > 0 ? sum / total : 0.f);
        sum += animation->getFrameDelayUnits(i);
    }
    // Four units of 0.1 s in two loops last 0.8 s.
    a->initWithDuration(animation->getDuration() * static_cast<float>(a->_loops));
    return autoreleased(a);
}

Animate::~Animate()
{
    forgetOriginal();
    safeRelease(_animation);
}

// The flag is kept apart from the pointer because a null texture can also be a noted original.
void Animate::forgetOriginal()
{
    safeRelease(_originalTexture);
    _originalTexture = nullptr;
    _haveOriginal = false;
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _loopsDone = 0;
    _nextFrame = 0;
    _shownFrame = -1;
    forgetOriginal();
}

// Restores after an early stop as well, but not when no update came first, since nothing was noted
// then. The target is read before the base stop() runs.
void Animate::stop()
{
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (sprite && _haveOriginal && _animation->getRestoreOriginalFrame()) {
        sprite->setTexture(_originalTexture);
        sprite->setTextureRect(_originalRect);
    }
    forgetOriginal();
    ActionInterval::stop();
}

void Animate::show(Sprite* sprite, size_t frame)
{
    // Avoids setting the same frame again on each update; startWithTarget() resets the index, so a
    // new run sets its first frame anew.
    if (static_cast<int>(frame) == _shownFrame) return;
    _shownFrame = static_cast<int>(frame);
    sprite->setSpriteFrame(_animation->getFrame(frame));
}

void Animate::update(float t)
{
    if (!_target) return;
    auto* sprite = dynamic_cast<Sprite*>(_target);
    // Asked before the sprite check, so that the error is logged on the first update only.
    bool first = firstUpdate();
    if (!sprite) {
        if (first) logError("Animate runs only on a sprite : ERROR in Animate::update");
        return;
    }
    if (first && _animation->getRestoreOriginalFrame()) {
        _originalTexture = sprite->getTexture();
        safeRetain(_originalTexture);
        _originalRect = sprite->getTextureRect();
        _haveOriginal = true;
    }
    size_t n = _animation->getFrameCount();
    if (n == 0) return;
    // The end skips the split search, so rounding cannot leave an earlier frame on show.
    if (t >= 1.f) {
        show(sprite, n - 1);
        return;
    }
    // The slack keeps float time that lands a hair short of a split from showing a frame late.
    const float slack = 1e-5f * static_cast<float>(_loops);
    // With two loops and splits 0, 0.25, 0.75, a t of 0.625 gives 1.25: loop 1 begins, the search
    // restarts, and the remaining 0.25 shows frame 1.
    float local = std::max(0.f, t) * static_cast<float>(_loops);
    auto loop = std::min(_loops - 1, static_cast<unsigned>(local + slack));
    if (loop > _loopsDone) {
        _loopsDone = loop;
        _nextFrame = 0;
    }
    // The slack can begin a loop slightly early, which would make the remainder negative.
    local = std::max(0.f, local - static_cast<float>(loop));
    while (_nextFrame < n && _splits[_nextFrame] <= local + slack) ++_nextFrame;
    // _nextFrame has passed each split reached so far, so a long step over several splits shows
    // only the last of them.
    if (_nextFrame > 0) show(sprite, _nextFrame - 1);
}

Animate* Animate::clone() const { return create(_animation->clone()); }

Animate* Animate::reverse() const
{
    Animation* r = Animation::create();
    // The test comes before the decrement, so the unsigned index reaches 0 and stops without
    // wrapping. Each frame keeps its own delay: A for 1 unit, B for 3 becomes B for 3, A for 1.
    for (size_t i = _animation->getFrameCount(); i-- > 0;)
        r->addSpriteFrame(_animation->getFrame(i), _animation->getFrameDelayUnits(i));
    r->setDelayPerUnit(_animation->getDelayPerUnit());
    r->setLoops(_animation->getLoops());
    r->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(r);
}

} // namespace eng
