/*
 * Turns elapsed time into bone poses and queued events. play() and playWithIndex() find a movement
 * and hand it to start(), which matches its tracks to the armature's bones, remembers the current
 * pose and queues START. update() then spends time first on the blend and after that on the
 * movement itself, queues the events it passes, poses the bones through applyPose() and finally
 * lets dispatch() run the call-backs. Tracks, last displays and blend poses are lists that run
 * parallel to the armature's bone list.
 */
#include "engine/studio/ArmatureAnimation.h"

#include "engine/base/Log.h"
#include "engine/studio/Armature.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace eng {

namespace {

// The defaults are neutral, offset 0 and scale 1, so a bone without a track takes its rest pose in
// applyPose(). Colours and opacity are floats so that rounding happens once, after interpolation.
struct Sample {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float opacity = 255;
    float r = 255, g = 255, b = 255;
    int zOrder = 0;
    int displayIndex = 0;
};

Sample valuesOf(const FrameData& f)
{
    Sample s;
    s.x = f.x;
    s.y = f.y;
    s.rotation = f.rotation;
    s.scaleX = f.scaleX;
    s.scaleY = f.scaleY;
    s.opacity = f.opacity;
    s.r = f.color.r;
    s.g = f.color.g;
    s.b = f.color.b;
    s.zOrder = f.zOrder;
    s.displayIndex = f.displayIndex;
    return s;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Needs at least one key, with keys sorted and no two on one frame, as the parser leaves them.
// Outside the keys the nearest end is held. With linear easing, x 0 at frame 0 and x 20 at frame
// 10, time 2.5 gives p = 0.25 and x = 5.
Sample sampleTrack(const MovementBoneData& track, float time)
{
    const auto& frames = track.frames;
    if (time <= static_cast<float>(frames.front().frame)) return valuesOf(frames.front());
    if (time >= static_cast<float>(frames.back().frame)) return valuesOf(frames.back());
    // Finds the first key after the time. The two returns above rule out the first key and the end
    // of the list, so the key before it exists as well.
    auto next = std::upper_bound(frames.begin(), frames.end(), time,
                                 [](float t, const FrameData& f) { return t < static_cast<float>(f.frame); });
    const FrameData& k1 = *next;
    const FrameData& k0 = *(next - 1);
    // Z-order and display index stay those of the earlier key: they step at keys and are never
    // interpolated.
    Sample s = valuesOf(k0);
    if (!k0.tween || k1.frame == k0.frame) return s;
    float p = applyEasing(k0.easing, (time - static_cast<float>(k0.frame)) / static_cast<float>(k1.frame - k0.frame));
    Sample e = valuesOf(k1);
    s.x = lerp(s.x, e.x, p);
    s.y = lerp(s.y, e.y, p);
    // Plain interpolation, not the short way round: keys at 0 and 720 degrees make two full turns.
    s.rotation = lerp(s.rotation, e.rotation, p);
    s.scaleX = lerp(s.scaleX, e.scaleX, p);
    s.scaleY = lerp(s.scaleY, e.scaleY, p);
    s.opacity = lerp(s.opacity, e.opacity, p);
    s.r = lerp(s.r, e.r, p);
    s.g = lerp(s.g, e.g, p);
    s.b = lerp(s.b, e.b, p);
    return s;
}

// Rounds before clamping: 127.5 becomes 128, -3 becomes 0 and 300 becomes 255.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

} // namespace

ArmatureAnimation::ArmatureAnimation(Armature* armature) : _armature(armature) {}

ArmatureAnimation::~ArmatureAnimation() = default;

const std::string& ArmatureAnimation::getCurrentMovementID() const { return _movement ? _movement->name : _emptyName; }

int ArmatureAnimation::getCurrentFrameIndex() const { return static_cast<int>(std::floor(_time)); }

int ArmatureAnimation::getMovementCount() const
{
    auto data = _armature->getArmatureData();
    return data ? static_cast<int>(data->movements.size()) : 0;
}

std::vector<std::string> ArmatureAnimation::getMovementNames() const
{
    std::vector<std::string> names;
    if (auto data = _armature->getArmatureData())
        for (const MovementData& m : data->movements) names.push_back(m.name);
    return names;
}

void ArmatureAnimation::play(const std::string& movement, int durationTo, int loop)
{
    auto data = _armature->getArmatureData();
    const MovementData* m = data ? data->getMovement(movement) : nullptr;
    if (!m) {
        logError("Armature '%s': no movement '%s' to play", _armature->getArmatureName().c_str(), movement.c_str());
        return;
    }
    start(m, durationTo, loop);
}

void ArmatureAnimation::playWithIndex(int index, int durationTo, int loop)
{
    auto data = _armature->getArmatureData();
    if (!data || index < 0 || index >= static_cast<int>(data->movements.size())) {
        logError("Armature '%s': no movement number %d to play", _armature->getArmatureName().c_str(), index);
        return;
    }
    start(&data->movements[static_cast<size_t>(index)], durationTo, loop);
}

// Replaces whatever was playing and poses the bones at once, without waiting for the next update.
// Events still queued from the previous movement stay in the queue ahead of the new START.
void ArmatureAnimation::start(const MovementData* movement, int durationTo, int loop)
{
    const auto& bones = _armature->getBones();
    auto data = _armature->getArmatureData();
    _movement = movement;
    _loop = loop < 0 ? movement->loop : loop > 0;
    _trackOfBone.assign(bones.size(), -1);
    for (size_t t = 0; t < movement->bones.size(); ++t) {
        auto it = data->boneIndex.find(movement->bones[t].boneName);
        // The data's bone index also fits the armature's bone list, since init() makes the bones
        // in data order.
        if (it != data->boneIndex.end() && it->second < bones.size()) _trackOfBone[it->second] = static_cast<int>(t);
    }
    // INT_MIN equals no display index, not even -1, so the first pose always applies the track's
    // display.
    _lastDisplay.assign(bones.size(), INT_MIN);
    _time = 0;
    _playing = true;
    _paused = false;
    _complete = false;
    _firstStep = true;
    _blendFrames = static_cast<float>(durationTo < 0 ? movement->durationTo : durationTo);
    _blendElapsed = 0;
    _blendFrom.resize(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        const Bone* b = bones[i];
        // Must be read before applyPose() below overwrites the bones.
        _blendFrom[i] = {b->getPositionX(), b->getPositionY(), b->getRotation(), b->getScaleX(), b->getScaleY()};
    }
    Event e;
    e.type = MovementEventType::START;
    e.movement = movement->name;
    _events.push_back(std::move(e));
    // With a blend the bones stay where they are at first; without one they jump to the first
    // pose.
    applyPose(0, _blendFrames > 0 ? 0.f : 1.f);
}

// Skips any blend and queues no START. In a movement of 30 frames, 45 goes to 30 and -5 to 0.
// Events on the target frame itself do not fire, because the next step excludes its starting
// frame.
void ArmatureAnimation::gotoAndPlay(int frame)
{
    if (!_movement) return;
    _time = static_cast<float>(std::clamp(frame, 0, _movement->duration));
    _blendElapsed = _blendFrames;
    _playing = true;
    _paused = false;
    _complete = false;
    _firstStep = false;
    applyPose(_time, 1);
}

void ArmatureAnimation::gotoAndPause(int frame)
{
    gotoAndPlay(frame);
    // Comes after the call, which clears the flag.
    _paused = true;
}

void ArmatureAnimation::pause() { _paused = true; }

void ArmatureAnimation::resume() { _paused = false; }

void ArmatureAnimation::stop()
{
    // resume() only clears the pause, so it does not restart a stopped movement; play() or
    // gotoAndPlay() does.
    _playing = false;
    _paused = false;
}

// Takes events after from, up to and including to, so consecutive steps fire an event once. With
// steps 0 to 2.4 and 2.4 to 4.8, an event on frame 2 falls in the first and one on frame 4 in the
// second.
void ArmatureAnimation::queueFrameEvents(float from, float to, bool includeFrom)
{
    for (const FrameEventData& fe : _movement->events) {
        float f = static_cast<float>(fe.frame);
        // Relies on the events being sorted by frame.
        if (f > to) break;
        if (f < from || (f == from && !includeFrom)) continue;
        Event e;
        e.isFrameEvent = true;
        e.movement = _movement->name;
        e.name = fe.name;
        e.bone = fe.boneName;
        e.originFrame = fe.frame;
        e.currentFrame = static_cast<int>(std::floor(to));
        _events.push_back(std::move(e));
    }
}

void ArmatureAnimation::update(float dt)
{
    if (_movement && _playing && !_paused) {
        // Seconds become frames: 0.05 s at 24 frames per second and speed 1 is 1.2 frames. A
        // negative speed holds the movement still rather than reversing it.
        float frames = std::max(0.f, dt * _armature->getArmatureData()->frameRate * _speedScale);
        bool posed = false;
        if (_blendElapsed < _blendFrames) {
            _blendElapsed += frames;
            if (_blendElapsed < _blendFrames) {
                applyPose(0, _blendElapsed / _blendFrames);
                posed = true;
            } else {
                // What the blend doesn't use goes to the movement: with 4.5 of 5 blend frames
                // done, a step of 1.2 leaves 0.7.
                frames = _blendElapsed - _blendFrames;
                _blendElapsed = _blendFrames;
            }
        }
        if (!posed) {
            float duration = static_cast<float>(_movement->duration);
            float from = _time, to = _time + frames;
            bool first = _firstStep;
            _firstStep = false;
            if (to >= duration) {
                queueFrameEvents(from, duration, first);
                Event e;
                e.movement = _movement->name;
                if (_loop) {
                    // With a duration of 20, going from 19 to 21.5 fires events up to 20, reports
                    // the loop, then fires those from 0 to 1.5. A step reaching 65 lands on 5 and
                    // still reports one loop. The parser keeps the duration at 1 or more, so the
                    // divisor is not zero.
                    to = std::fmod(to, duration);
                    e.type = MovementEventType::LOOP_COMPLETE;
                    _events.push_back(e);
                    queueFrameEvents(0, to, true);
                } else {
                    to = duration;
                    _playing = false;
                    _complete = true;
                    e.type = MovementEventType::COMPLETE;
                    _events.push_back(e);
                }
            } else {
                queueFrameEvents(from, to, first);
            }
            _time = to;
            applyPose(_time, 1);
        }
    }
    // Runs even while paused or stopped, so that a START or other queued event still arrives.
    dispatch();
}

// Poses every bone at a time of the movement; blend runs from 0, the remembered pose, to 1, the
// movement's own. Only position, rotation and scale blend; z-order, opacity, colour and display
// take the movement's value at once.
void ArmatureAnimation::applyPose(float time, float blend)
{
    const auto& bones = _armature->getBones();
    for (size_t i = 0; i < bones.size(); ++i) {
        Bone* bone = bones[i];
        const BoneData* bd = bone->getBoneData();
        if (!bd) continue;
        int t = i < _trackOfBone.size() ? _trackOfBone[i] : -1;
        const MovementBoneData* track = t >= 0 ? &_movement->bones[static_cast<size_t>(t)] : nullptr;
        Sample s;
        if (track) s = sampleTrack(*track, time);
        // Keys are relative to the bone's rest pose: rest x 10 with key x 5 gives 15, and rest
        // scale 2 with key scale 0.5 gives 1.
        Pose p{bd->x + s.x, bd->y + s.y, bd->rotation + s.rotation, bd->scaleX * s.scaleX, bd->scaleY * s.scaleY};
        if (blend < 1 && i < _blendFrom.size()) {
            const Pose& f = _blendFrom[i];
            // Turn the short way round when blending in from another pose.
            float turn = std::remainder(p.rotation - f.rotation, 360.f);
            // Going from 350 to 10 degrees, the turn is 20 rather than -340, so halfway the bone
            // is at 360.
            p = {lerp(f.x, p.x, blend), lerp(f.y, p.y, blend), f.rotation + turn * blend, lerp(f.scaleX, p.scaleX, blend),
                 lerp(f.scaleY, p.scaleY, blend)};
        }
        bone->setPosition(p.x, p.y);
        bone->setRotation(p.rotation);
        bone->setScale(p.scaleX, p.scaleY);
        if (!track) continue;
        // Fields that no key of the track names are left alone, so values set elsewhere on the
        // bone survive the movement.
        if (track->hasZ && bone->getLocalZOrder() != s.zOrder) bone->setLocalZOrder(s.zOrder);
        if (track->hasOpacity && bone->getOpacity() != toByte(s.opacity)) bone->setOpacity(toByte(s.opacity));
        if (track->hasColor) {
            Color3B c(toByte(s.r), toByte(s.g), toByte(s.b));
            if (bone->getColor() != c) bone->setColor(c);
        }
        // Acts only when the track's index changes, so a display chosen by other means stays until
        // the next change.
        if (track->hasDisplay && _lastDisplay[i] != s.displayIndex) {
            _lastDisplay[i] = s.displayIndex;
            bone->getDisplayManager()->changeDisplayFromAnimation(s.displayIndex);
        }
    }
    _armature->refreshContentSize();
}

void ArmatureAnimation::dispatch()
{
    if (_events.empty()) return;
    std::vector<Event> events;
    // The queue is emptied before any call-back runs. A call-back that plays another movement adds
    // its START to the fresh queue, for the next update, without disturbing this loop.
    events.swap(_events);
    // A call-back may remove the armature; it stays alive until the frame ends.
    _armature->retain();
    for (const Event& e : events) {
        if (e.isFrameEvent) {
            if (!_frameCallback) continue;
            // Calls a copy, because the call-back may replace the stored one while it is still
            // running.
            FrameEventCallback cb = _frameCallback;
            cb(e.bone.empty() ? nullptr : _armature->getBone(e.bone), e.name, e.originFrame, e.currentFrame);
        } else {
            if (!_movementCallback) continue;
            MovementEventCallback cb = _movementCallback;
            cb(_armature, e.type, e.movement);
        }
    }
    // The armature owns this object, so an immediate release could destroy it inside its own
    // method.
    _armature->autorelease();
}

} // namespace eng
