#pragma once

#include "engine/scene/Node.h"
#include "engine/studio/ArmatureData.h"
#include "engine/studio/DisplayManager.h"

#include <memory>
#include <string>

namespace eng {

class Armature;

// A bone's place in its armature's space, read off its transform.
struct BoneWorldInfo {
    Vec2 position;
    float rotation = 0; // degrees clockwise, of the bone's x axis
    float scaleX = 1, scaleY = 1;
};

// One bone of an armature.
//
// A bone is a node: its position, rotation and scale are its pose relative to
// its parent bone (the armature for a root bone), set from the file's set-up
// pose when the armature is made and from the playing movement afterwards, so
// convertToWorldSpace() and getNodeToWorldTransform() are right at any time,
// also before the first frame. The bone's shown display is its child (so it is
// in the running tree: its actions and timers run without further ado); a
// display's own position, rotation and scale place it within the bone. To draw
// a display alone at its place in the armature (into a render texture, say),
// visit it with getNodeToArmatureTransform() as the parent transform.
//
// The armature draws the bones' displays ordered by the bones' z-order (local
// z, file order on ties), not by the tree. Opacity and colour set on a bone
// tint its displays only, not its child bones; a display's own opacity (as set
// by code that hides a bone's picture) is kept and combined with the bone's.
class Bone : public Node {
public:
    // The bone's set-up values from the armature file.
    const BoneData* getBoneData() const { return _data; }
    Armature* getArmature() const { return _armature; }
    Bone* getParentBone() const;

    // Displays (see DisplayManager).
    DisplayManager* getDisplayManager() { return &_displayManager; }
    const DisplayManager* getDisplayManager() const { return &_displayManager; }
    void addDisplay(Node* display, int index) { _displayManager.addDisplay(display, index); }
    void removeDisplay(int index) { _displayManager.removeDisplay(index); }
    void changeDisplayWithIndex(int index, bool force) { _displayManager.changeDisplayWithIndex(index, force); }
    Node* getDisplayRenderNode() const { return _displayManager.getDisplayRenderNode(); }
    int getCurrentDisplayIndex() const { return _displayManager.getCurrentDisplayIndex(); }
    // The shown display when it is an armature.
    Armature* getChildArmature() const;

    // Bone space to armature space.
    AffineTransform getNodeToArmatureTransform() const;
    BoneWorldInfo getWorldInfo() const;

    // Set on every display of the bone, and on displays added later.
    void setBlendFunc(const BlendFunc& blend) override;
    BlendFunc getBlendFunc() const override { return _blendFunc; }
    bool hasBlendFunc() const { return _hasBlendFunc; }

    void setLocalZOrder(int z) override;
    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t baseOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& baseColor) override;

    // Drawn alone (into a render texture, say), a bone draws its shown display.
    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags) override;

    ~Bone() override;

public:
    Bone();
    bool initWithData(Armature* armature, std::shared_ptr<const ArmatureData> data, const BoneData* boneData);

private:
    friend class Armature;
    friend class DisplayManager;

    // The display manager attaches and detaches the shown display through these.
    void attachDisplay(Node* display);
    void detachDisplay(Node* display, bool cleanup);
    void displayChanged();
    // Opacity and colour that reach a bone from above: the armature's, never a parent bone's.
    uint8_t baseOpacity() const;
    Color3B baseColor() const;

    Armature* _armature = nullptr; // not retained: the armature owns its bones
    std::shared_ptr<const ArmatureData> _armatureData;
    const BoneData* _data = nullptr;
    DisplayManager _displayManager{this};
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _hasBlendFunc = false;
    int _fileIndex = 0; // for draw order on equal z
};

} // namespace eng
