#pragma once

#include "engine/scene/Node.h"
#include "engine/studio/SkeletonAtlas.h"
#include "engine/studio/SkeletonData.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Texture2D;

// One slot of a skeleton as it stands now.
struct SkeletonSlot {
    std::string name;
    int bone = 0;
    int attachment = -1; // index into the slot's attachments, -1 none
    Color4B color;
    // The four corners of the slot's region as last drawn: x1, y1 (bottom left),
    // x2, y2 (top left), x3, y3 (top right), x4, y4 (bottom right) of the
    // picture, in the skeleton node's own space with the node's position
    // added (its scale and rotation not applied). All zero until the slot is
    // first drawn as a region; kept when it later shows nothing.
    std::array<float, 8> corners{};
};

// A skeleton from a ".json" and an ".atlas" file (the map's buildings and
// glows): bones, slots with region attachments, and animations on tracks.
//
// Animations advance while the node is in the running tree; a looping one
// starts over at its end, another holds its last pose. Later tracks are
// applied over earlier ones. The node is drawn slot by slot in list order;
// its opacity and colour tint every slot.
class SkeletonNode : public Node {
public:
    // Null, with a log line naming the file, when either file is missing or unusable.
    static SkeletonNode* createWithFile(const std::string& jsonFile, const std::string& atlasFile, float scale = 1.0f);
    using Node::init;
    bool init(const std::string& jsonFile, const std::string& atlasFile, float scale);

    // False (logged) for an unknown name; the track then keeps what it had.
    bool setAnimation(int trackIndex, const std::string& name, bool loop);
    void clearTrack(int trackIndex);
    void clearTracks();
    // "" when the track plays nothing.
    std::string getCurrentAnimationName(int trackIndex) const;
    float getTrackTime(int trackIndex) const;
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }

    const std::shared_ptr<const SkeletonData>& getSkeletonData() const { return _data; }
    size_t getSlotCount() const { return _slots.size(); }
    const SkeletonSlot& getSlot(size_t index) const { return _slots[index]; }
    const std::vector<SkeletonSlot>& getSlots() const { return _slots; }
    // Null for an unknown name.
    const SkeletonSlot* findSlot(const std::string& name) const;
    // Shows the named attachment on the slot ("" for none); false for unknown names.
    bool setAttachment(const std::string& slot, const std::string& attachment);
    // A bone's transform into the node's space, as of the last update.
    AffineTransform getBoneTransform(const std::string& bone) const;

    // The box around the slots' corners as last drawn, in the parent's space.
    Rect getBoundingBox() const override;
    void setBlendFunc(const BlendFunc& blend) override { _blendFunc = blend; }
    BlendFunc getBlendFunc() const override { return _blendFunc; }

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;

    ~SkeletonNode() override;

public:
    SkeletonNode();

private:
    struct Track {
        const SkeletonAnimationData* animation = nullptr;
        float time = 0;
        bool loop = false;
    };
    struct BoundAttachment {
        const RegionAttachmentData* data = nullptr;
        const AtlasRegion* region = nullptr;
        Texture2D* texture = nullptr; // not retained: _pages holds it
        float width = 0, height = 0;
    };

    void applyPose();
    void computeWorld();

    std::shared_ptr<const SkeletonData> _data;
    std::shared_ptr<const SkeletonAtlas> _atlas;
    std::vector<Texture2D*> _pages; // retained, null for a page that did not load
    std::vector<std::vector<BoundAttachment>> _bound; // per slot, per attachment
    std::vector<SkeletonSlot> _slots;
    struct BonePose {
        float x, y, rotation, scaleX, scaleY;
    };
    std::vector<BonePose> _pose;
    std::vector<AffineTransform> _world; // bone to node space
    std::vector<Track> _tracks;
    float _timeScale = 1;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
};

} // namespace eng
