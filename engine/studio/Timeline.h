#pragma once

#include "engine/action/Action.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

namespace layout {
struct TimelineDesc;
}

// A layout's animation timeline. Run it on the layout's root node (it is an
// action that never ends); its tracks move, scale, turn, fade and show the
// nodes they name, found under that root by name (root first, depth first).
//
// Named animations are frame ranges. play(name, loop) jumps to the first
// frame and plays to the last; a looping play starts over from the first.
// Between keyframes values change linearly; visibility switches at its
// keyframes. Nothing moves until a play or a goto.
//
// One last-frame call-back at a time: setting one replaces the earlier one,
// and it stays until replaced or cleared. It runs each time a play reaches
// its last frame (for a looping play, every round), after isPlaying() turned
// false for a play that ends there; it may play again, set another
// call-back or remove the node.
class Timeline : public Action {
public:
    struct AnimationInfo {
        std::string name;
        int startFrame = 0, endFrame = 0;
    };
    using FrameEventCallback = std::function<void(const std::string& event, int frame)>;

    // An empty timeline: no frames, no animations.
    static Timeline* create();
    static Timeline* create(std::shared_ptr<const layout::TimelineDesc> data, const std::string& fileName);

    // Logs and does nothing for a name the timeline does not have.
    void play(const std::string& animationName, bool loop);
    void gotoFrameAndPlay(int startFrame, int endFrame, bool loop);
    void gotoFrameAndPlay(int startFrame, bool loop);
    // Shows the frame and stops there.
    void gotoFrameAndPause(int frame);
    void pause();
    void resume();
    bool isPlaying() const { return _playing; }

    bool isAnimationInfoExists(const std::string& name) const;
    AnimationInfo getAnimationInfo(const std::string& name) const;
    std::vector<std::string> getAnimationNames() const;

    int getCurrentFrame() const;
    int getStartFrame() const { return _startFrame; }
    int getEndFrame() const { return _endFrame; }
    int getDuration() const;
    float getFrameRate() const;
    // 1 is the file's speed.
    void setTimeSpeed(float speed) { _speed = speed > 0 ? speed : 0; }
    float getTimeSpeed() const { return _speed; }

    void setLastFrameCallFunc(std::function<void()> callback) { _lastFrameCallback = std::move(callback); }
    void clearLastFrameCallFunc() { _lastFrameCallback = nullptr; }
    // Frame events of the file, as the play passes their frames.
    void setFrameEventCallFunc(FrameEventCallback callback) { _frameEventCallback = std::move(callback); }
    void clearFrameEventCallFunc() { _frameEventCallback = nullptr; }

    const std::string& getFileName() const { return _fileName; }

    Timeline* clone() const override;
    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    ~Timeline() override;

private:
    Timeline();
    void bindTargets();
    void releaseTargets();
    void apply(float frame);
    void fireEvents(float from, float to);

    std::shared_ptr<const layout::TimelineDesc> _data;
    std::string _fileName;
    std::vector<Node*> _trackTargets; // retained; null where a track names no node
    bool _bound = false;
    bool _playing = false;
    bool _loop = false;
    bool _positioned = false; // a play or goto happened; apply it once there is a target
    int _startFrame = 0, _endFrame = 0;
    float _frame = 0;
    float _speed = 1;
    unsigned _generation = 0; // bumped by every play and goto
    std::function<void()> _lastFrameCallback;
    FrameEventCallback _frameEventCallback;
};

} // namespace eng
