/*
 * Drives nodes under a target along keyframe tracks and reports the frame events passed.
 * startWithTarget finds the tracks' nodes by name, step advances a fractional frame, apply writes
 * the mixed values and fireEvents calls back. A callback may start another playback in the middle
 * of a step, so the goto methods raise _generation and the running code compares it before going
 * on.
 */
#include "engine/studio/Timeline.h"

#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "engine/studio/LayoutDescription.h"
#include "engine/ui/Helper.h"

#include <algorithm>
#include <cmath>

namespace eng {

Timeline::Timeline() = default;

Timeline::~Timeline() { releaseTargets(); }

Timeline* Timeline::create() { return create(nullptr, ""); }

Timeline* Timeline::create(std::shared_ptr<const layout::TimelineDesc> data, const std::string& fileName)
{
    auto* t = new Timeline();
    // Null data becomes an empty description, so the other methods can use _data unchecked.
    t->_data = data ? std::move(data) : std::make_shared<layout::TimelineDesc>();
    t->_fileName = fileName;
    t->autorelease();
    return t;
}

// Shares the description but copies no target, position or callbacks.
Timeline* Timeline::clone() const { return create(_data, _fileName); }

void Timeline::startWithTarget(Node* target)
{
    if (target != _target) releaseTargets();
    Action::startWithTarget(target);
    bindTargets();
    // A goto made before there was a target only recorded its frame, since apply does nothing
    // while unbound; it is shown now.
    if (_positioned) apply(_frame);
}

void Timeline::releaseTargets()
{
    for (Node* n : _trackTargets) safeRelease(n);
    _trackTargets.clear();
    _bound = false;
}

void Timeline::bindTargets()
{
    if (_bound || !_target) return;
    _bound = true;
    for (const layout::Track& track : _data->tracks) {
        Node* n = ui::Helper::findNodeByName(_target, track.node);
        if (!n)
            logWarn("Timeline '%s': no node '%s' under '%s' for a track; it is skipped", _fileName.c_str(),
                    track.node.c_str(), _target->getName().c_str());
        safeRetain(n);
        // Null is stored for a missing node too, because apply pairs tracks and targets by index.
        _trackTargets.push_back(n);
    }
}

// ---------------------------------------------------------------------------
// Playing

void Timeline::play(const std::string& animationName, bool loop)
{
    for (const layout::Animation& a : _data->animations) {
        if (a.name == animationName) {
            gotoFrameAndPlay(a.start, a.end, loop);
            return;
        }
    }
    logError("Timeline '%s': no animation '%s'", _fileName.c_str(), animationName.c_str());
}

void Timeline::gotoFrameAndPlay(int startFrame, int endFrame, bool loop)
{
    // The range is forced to be non-negative and not reversed: -5 to -10 becomes 0 to 0.
    startFrame = std::max(0, startFrame);
    _startFrame = startFrame;
    _endFrame = std::max(startFrame, endFrame);
    _loop = loop;
    _frame = static_cast<float>(startFrame);
    _playing = true;
    _positioned = true;
    ++_generation;
    apply(_frame);
    // fireEvents leaves out its lower bound, so starting half a frame early includes the start
    // frame: for 10, the range from 9.5 fires event 10 but not 9.
    fireEvents(_frame - 0.5f, _frame);
}

void Timeline::gotoFrameAndPlay(int startFrame, bool loop) { gotoFrameAndPlay(startFrame, getDuration(), loop); }

// Shows the frame without firing events and leaves the play range as it was.
void Timeline::gotoFrameAndPause(int frame)
{
    _frame = static_cast<float>(std::max(0, frame));
    _playing = false;
    _positioned = true;
    ++_generation;
    apply(_frame);
}

void Timeline::pause() { _playing = false; }

void Timeline::resume()
{
    // A finished animation that does not loop stays stopped, as does a timeline never positioned.
    if (_positioned && (_loop || _frame < static_cast<float>(_endFrame))) _playing = true;
}

void Timeline::step(float dt)
{
    if (!_playing || !_target) return;
    float end = static_cast<float>(_endFrame);
    float previous = _frame;
    // At 30 frames a second and speed 1, a dt of 0.1 moves 3 frames.
    float next = _frame + dt * _data->fps * _speed;
    if (next < end) {
        _frame = next;
        apply(_frame);
        fireEvents(previous, _frame);
        return;
    }
    unsigned generation = _generation;
    // Shows the end frame and fires the events up to it before wrapping, so a long step cannot
    // jump over them.
    apply(end);
    fireEvents(previous, end);
    if (generation != _generation) return; // an event handler played something else
    float length = end - static_cast<float>(_startFrame);
    if (_loop) {
        // Keeps the overshoot: in a range of 10 to 20, a next of 23 wraps to 13. A range of zero
        // length stays on its start, avoiding fmod by zero.
        _frame = length > 0 ? static_cast<float>(_startFrame) + std::fmod(next - static_cast<float>(_startFrame), length)
                            : static_cast<float>(_startFrame);
    } else {
        _frame = end;
        _playing = false;
    }
    // Runs once _frame and _playing are settled, so a playback started by the callback is not
    // overwritten.
    if (_lastFrameCallback) {
        auto callback = _lastFrameCallback; // it may replace or clear itself
        callback();
    }
    // Continues only if the callback neither moved nor paused the timeline. The half frame again
    // includes events on the start frame.
    if (generation == _generation && _loop && _playing) {
        apply(_frame);
        fireEvents(static_cast<float>(_startFrame) - 0.5f, _frame);
    }
}

// ---------------------------------------------------------------------------
// Frames

void Timeline::apply(float frame)
{
    if (!_bound) return;
    const auto& tracks = _data->tracks;
    for (size_t i = 0; i < tracks.size() && i < _trackTargets.size(); ++i) {
        Node* n = _trackTargets[i];
        const auto& keys = tracks[i].frames;
        if (!n || keys.empty()) continue;
        // The keyframes around the frame; past either end, the end keyframe.
        auto after = std::upper_bound(keys.begin(), keys.end(), frame,
                                      [](float f, const layout::Keyframe& k) { return f < static_cast<float>(k.frame); });
        // Keys must be sorted by frame. Past either end both references name the same keyframe and
        // t stays 0; between keys at 0 and 10, frame 4 gives t = 0.4.
        const layout::Keyframe& a = after == keys.begin() ? keys.front() : *(after - 1);
        const layout::Keyframe& b = after == keys.end() ? keys.back() : *after;
        float t = 0;
        if (&a != &b && b.frame > a.frame) {
            auto from = static_cast<float>(a.frame), to = static_cast<float>(b.frame);
            t = std::clamp((frame - from) / (to - from), 0.f, 1.f);
        }
        auto mix = [t](float x, float y) { return x + (y - x) * t; };
        switch (tracks[i].property) {
        case layout::Property::Position: n->setPosition(mix(a.x, b.x), mix(a.y, b.y)); break;
        case layout::Property::Scale: n->setScale(mix(a.x, b.x), mix(a.y, b.y)); break;
        case layout::Property::Rotation: n->setRotation(mix(a.value, b.value)); break;
        case layout::Property::Opacity:
            // Rounded and clamped before the cast, which would otherwise wrap values outside a
            // byte.
            n->setOpacity(static_cast<uint8_t>(std::clamp(std::lround(mix(a.value, b.value)), 0L, 255L)));
            break;
        // Visibility is not mixed; the earlier keyframe holds until the next is reached.
        case layout::Property::Visible: n->setVisible(a.value != 0); break;
        }
    }
}

// Covers frames after from up to and including to, so consecutive steps do not repeat an event on
// their shared border. The break relies on events sorted by frame.
void Timeline::fireEvents(float from, float to)
{
    if (!_frameEventCallback) return;
    unsigned generation = _generation;
    for (const layout::FrameEvent& e : _data->events) {
        auto f = static_cast<float>(e.frame);
        if (f <= from) continue;
        if (f > to) break;
        // Called through a copy, since the handler may replace or clear the member while it runs.
        auto callback = _frameEventCallback;
        callback(e.name, e.frame);
        if (generation != _generation || !_frameEventCallback) return;
    }
}

// ---------------------------------------------------------------------------
// Queries

bool Timeline::isAnimationInfoExists(const std::string& name) const
{
    for (const layout::Animation& a : _data->animations)
        if (a.name == name) return true;
    return false;
}

// The first match wins; an unknown name gives a default-constructed result.
Timeline::AnimationInfo Timeline::getAnimationInfo(const std::string& name) const
{
    for (const layout::Animation& a : _data->animations)
        if (a.name == name) return {a.name, a.start, a.end};
    return {};
}

std::vector<std::string> Timeline::getAnimationNames() const
{
    std::vector<std::string> names;
    for (const layout::Animation& a : _data->animations) names.push_back(a.name);
    return names;
}

int Timeline::getCurrentFrame() const
{
    // Frames come from ints, but a float near INT_MAX rounds past it.
    return static_cast<int>(std::clamp(std::floor(static_cast<double>(_frame)), 0.0, 2147483647.0));
}

int Timeline::getDuration() const { return _data->duration; }

float Timeline::getFrameRate() const { return _data->fps; }

} // namespace eng
