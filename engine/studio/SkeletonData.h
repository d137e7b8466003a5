// What a skeleton ".json" file holds, once read: bones, slots drawn in list
// order, region attachments per slot and named animations. Read-only and
// shared by every skeleton made from it. docs/formats-animation.md describes
// the file.
#pragma once

#include "engine/base/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {

struct SkeletonBoneData {
    std::string name;
    int parent = -1; // index of a bone before this one, -1 for a root bone
    // Relative to the parent bone; degrees clockwise.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

// A picture from the atlas, placed in its bone's space (centred on x, y).
struct RegionAttachmentData {
    std::string name;
    std::string region; // atlas region name
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float width = -1, height = -1; // -1: the region's own size
};

struct SkeletonSlotData {
    std::string name;
    int bone = 0;
    std::string attachment; // shown at set-up; "" none
    Color4B color{255, 255, 255, 255};
    bool additive = false;
    std::vector<RegionAttachmentData> attachments;

    int findAttachment(const std::string& name) const;
};

struct SkeletonKey {
    float time = 0;         // seconds
    float a = 0, b = 0;     // angle; or x and y
    bool stepped = false;   // hold until the next key
};

struct SkeletonColorKey {
    float time = 0;
    Color4B color;
    bool stepped = false;
};

struct SkeletonAttachmentKey {
    float time = 0;
    std::string name; // "" hides the slot's attachment
};

// Offsets from the set-up pose: rotation and translation add, scale multiplies.
struct SkeletonBoneTimeline {
    int bone = 0;
    std::vector<SkeletonKey> rotate, translate, scale;
};

struct SkeletonSlotTimeline {
    int slot = 0;
    std::vector<SkeletonAttachmentKey> attachment;
    std::vector<SkeletonColorKey> color;
};

struct SkeletonAnimationData {
    std::string name;
    float duration = 0; // seconds: the last key's time unless the file says otherwise
    std::vector<SkeletonBoneTimeline> bones;
    std::vector<SkeletonSlotTimeline> slots;
};

struct SkeletonData {
    std::string file;
    std::vector<SkeletonBoneData> bones; // parents first
    std::vector<SkeletonSlotData> slots; // in draw order
    std::vector<SkeletonAnimationData> animations;

    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
    const SkeletonAnimationData* findAnimation(const std::string& name) const;
};

// Reads a skeleton file; lengths (positions, attachment sizes) are multiplied
// by scale. Null (logged with fileName) when the file is unusable; bad entries
// are logged and skipped.
std::shared_ptr<SkeletonData> parseSkeletonData(const std::string& text, const std::string& fileName, float scale);

} // namespace eng
