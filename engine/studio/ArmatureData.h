// What an armature file (".ExportJson") holds, once read: armatures with their
// bones, each bone's set-up pose and display list, and the armature's
// movements. The records are read-only after loading and shared: an armature
// made from them keeps them alive after its file has been removed from the
// data manager. docs/formats-animation.md describes the file.
#pragma once

#include "engine/base/Types.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// One entry of a bone's display list.
struct DisplayData {
    enum class Type { Image, Armature };
    Type type = Type::Image;
    // Image: the file name as written; Armature: the name of the armature shown.
    std::string name;
    // Image: the file the display loads (found through the search paths, or next
    // to the armature file); empty when it was found nowhere.
    std::string resolvedPath;
    // Armature: the movement it plays when made ("" none).
    std::string movement;
    // The display's place in its bone's space.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    Vec2 anchor{0.5f, 0.5f};
};

// A bone's set-up values, as exported.
struct BoneData {
    std::string name;
    std::string parentName; // empty for a bone of the armature's root
    // Relative to the parent bone (or the armature's origin); degrees clockwise.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    int zOrder = 0;
    std::vector<DisplayData> displays;
    int displayIndex = -1; // shown at creation; -1 none
};

enum class TweenEasing { Linear, QuadIn, QuadOut, QuadInOut, SineIn, SineOut, SineInOut };

float applyEasing(TweenEasing easing, float t);

// A key of one bone in one movement. Transform values are offsets from the
// set-up pose: x, y and rotation are added, the scales multiplied.
struct FrameData {
    int frame = 0;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    // The fields below are filled on every key of a track that names them at
    // least once (carried over from the key before where a key leaves them out).
    int displayIndex = 0;
    int zOrder = 0;
    uint8_t opacity = 255;
    Color3B color;
    bool tween = true; // false: the values hold until the next key
    TweenEasing easing = TweenEasing::Linear;
};

struct MovementBoneData {
    std::string boneName;
    std::vector<FrameData> frames; // sorted by frame, at least one
    bool hasDisplay = false, hasZ = false, hasOpacity = false, hasColor = false;
};

struct FrameEventData {
    int frame = 0;
    std::string name;
    std::string boneName; // may be empty
};

struct MovementData {
    std::string name;
    int duration = 1;   // frames, at least 1
    bool loop = false;
    int durationTo = 0; // frames of blending in from the pose before, when a play asks for the file's value
    bool tween = true;  // false: every key holds until the next
    std::vector<MovementBoneData> bones;
    std::vector<FrameEventData> events; // sorted by frame

    const MovementBoneData* getBoneTrack(const std::string& bone) const;
};

struct ArmatureData {
    std::string name;
    std::string sourceFile; // for log lines
    float frameRate = 24;
    std::vector<BoneData> bones; // every parent stands before its children
    std::map<std::string, size_t> boneIndex;
    std::vector<MovementData> movements;

    const BoneData* getBoneData(const std::string& bone) const;
    const MovementData* getMovement(const std::string& movement) const;
    int getMovementIndex(const std::string& movement) const;
};

struct ArmatureFileData {
    std::string file;
    std::vector<std::shared_ptr<ArmatureData>> armatures;
};

// Reads the text of an armature file. Problems are logged with fileName; a
// file that cannot be used at all (bad JSON, wrong layout, no armature) gives
// null, a bad entry inside a usable file is skipped.
std::shared_ptr<ArmatureFileData> parseArmatureFile(const std::string& text, const std::string& fileName);

} // namespace eng
