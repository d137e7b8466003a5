#pragma once

#include "engine/base/Types.h"
#include "engine/studio/ArmatureData.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Armature;
class Bone;

enum class MovementEventType { START = 0, COMPLETE = 1, LOOP_COMPLETE = 2 };

using MovementEventCallback = std::function<void(Armature* armature, MovementEventType type, const std::string& movementID)>;
// The bone is the one the event's key names, or null.
using FrameEventCallback = std::function<void(Bone* bone, const std::string& eventName, int originFrameIndex,
                                              int currentFrameIndex)>;

// Plays an armature's movements.
//
// Time runs in the file's frames (its frame rate) while the armature is in the
// running tree. A play starts the movement from its first frame; with a blend
// time (durationTo, in frames) the bones first move from where they are to the
// movement's first pose. A movement that does not loop stops on its last frame
// and reports COMPLETE; a looping one reports LOOP_COMPLETE at every wrap (at
// most once a frame) and never completes.
//
// Events are queued and delivered on the armature's next update, after the
// bones have been posed: START for every play, then frame events in frame
// order, then COMPLETE or LOOP_COMPLETE. A call-back may play another movement,
// clear or replace the call-backs (clearing stops the events still queued for
// that frame) or remove the armature; the armature lives until it returns.
class ArmatureAnimation {
public:
    explicit ArmatureAnimation(Armature* armature);
    ~ArmatureAnimation();
    ArmatureAnimation(const ArmatureAnimation&) = delete;
    ArmatureAnimation& operator=(const ArmatureAnimation&) = delete;

    // durationTo: blend frames, -1 for the movement's own; loop: -1 the movement's
    // own setting, 0 once, above 0 forever. An unknown name is logged and changes nothing.
    void play(const std::string& movement, int durationTo = -1, int loop = -1);
    void playWithIndex(int index, int durationTo = -1, int loop = -1);
    // Poses the bones at the frame of the current movement, playing on or held there.
    void gotoAndPlay(int frame);
    void gotoAndPause(int frame);
    void pause();
    void resume();
    // Stops where it is; the bones keep their pose.
    void stop();

    bool isPlaying() const { return _movement && _playing && !_paused; }
    bool isPause() const { return _paused; }
    bool isComplete() const { return _complete; }
    const std::string& getCurrentMovementID() const;
    int getCurrentFrameIndex() const;
    float getCurrentTime() const { return _time; } // frames into the movement

    int getMovementCount() const;
    std::vector<std::string> getMovementNames() const;

    void setSpeedScale(float scale) { _speedScale = scale; }
    float getSpeedScale() const { return _speedScale; }

    void setMovementEventCallFunc(MovementEventCallback callback) { _movementCallback = std::move(callback); }
    void setFrameEventCallFunc(FrameEventCallback callback) { _frameCallback = std::move(callback); }

    // Called by the armature every frame.
    void update(float dt);

private:
    struct Pose {
        float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    };
    struct Event {
        bool isFrameEvent = false;
        MovementEventType type = MovementEventType::START;
        std::string movement;
        std::string name; // frame event name
        std::string bone;
        int originFrame = 0, currentFrame = 0;
    };

    void start(const MovementData* movement, int durationTo, int loop);
    void applyPose(float time, float blend);
    void queueFrameEvents(float from, float to, bool includeFrom);
    void dispatch();

    Armature* _armature;
    const MovementData* _movement = nullptr; // inside the armature's data, which the armature keeps
    std::vector<int> _trackOfBone;           // per bone of the armature: index into _movement->bones or -1
    std::vector<int> _lastDisplay;           // per bone: display index the movement set last
    std::vector<Pose> _blendFrom;
    float _time = 0;
    float _blendFrames = 0, _blendElapsed = 0;
    bool _loop = false;
    bool _playing = false, _paused = false, _complete = false;
    bool _firstStep = false; // the first step of a movement also fires the events of its frame 0
    float _speedScale = 1;
    std::vector<Event> _events;
    MovementEventCallback _movementCallback;
    FrameEventCallback _frameCallback;
    std::string _emptyName;
};

} // namespace eng
