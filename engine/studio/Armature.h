// Armatures: skeletal pictures from the editor's ".ExportJson" files.
//
//   ArmatureDataManager::getInstance()->addArmatureFileInfo("animation/nail/nail.ExportJson");
//   Armature* hand = Armature::create("nail");
//   Bone* nail = hand->getBone("f_nail_1");
//   nail->changeDisplayWithIndex(1, true);
//   hand->getAnimation()->play("wave");
//
// An armature is a node whose origin is the origin of its bones' space (its
// anchor stays (0, 0)). Its bones (Bone) form a tree under it and hold their
// displays (skins from the file, or any node put there with Bone::addDisplay).
// It draws the bones' shown displays in the bones' z-order, then its other
// children by their local z-order among them (a child with z above every bone
// draws on top). Its content size is the size of the box around what the bones
// show; getBoundingBox() is that box in the parent's space. Its animation
// (ArmatureAnimation) plays the file's movements while the armature is running.
//
// Armature files, skeleton files and particle files are described for asset
// authors in docs/formats-animation.md.
#pragma once

#include "engine/scene/Node.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/ArmatureData.h"
#include "engine/studio/Bone.h"
#include "engine/studio/Skin.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Armature : public Node {
public:
    // Null, with a log line, when no loaded armature file defines the name.
    static Armature* create(const std::string& name);
    using Node::init;
    bool init(const std::string& name);

    const std::string& getArmatureName() const;
    std::shared_ptr<const ArmatureData> getArmatureData() const { return _data; }

    Bone* getBone(const std::string& name) const;
    // Bones by name.
    const std::map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    // Bones in file order, every parent before its children.
    const std::vector<Bone*>& getBones() const { return _bones; }

    ArmatureAnimation* getAnimation() const { return _animation.get(); }

    // The bone showing this armature as its display, if any.
    Bone* getParentBone() const;

    // The box around the bones' shown displays, in the armature's own space.
    Rect getBoxInArmatureSpace() const;
    Rect getBoundingBox() const override;

    // Sets the blend function of every bone.
    void setBlendFunc(const BlendFunc& blend) override;
    BlendFunc getBlendFunc() const override { return _blendFunc; }

    void onEnter() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags) override;

    ~Armature() override;

public:
    Armature();

private:
    friend class Bone;
    friend class ArmatureAnimation;
    void refreshContentSize();

    std::shared_ptr<const ArmatureData> _data;
    std::vector<Bone*> _bones; // retained
    std::map<std::string, Bone*> _boneDic;
    std::unique_ptr<ArmatureAnimation> _animation;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
};

} // namespace eng
