// A canvas shown as a bone's display: the make-up painted on the face.
//
//   ScribbleArmatureNode* canvas = ScribbleArmatureNode::create(size);
//   canvas->bindBone(bone);
//   canvas->setArmatureTransform(armature->getNodeToWorldTransform());
//   bone->addDisplay(canvas, 0);
//   bone->changeDisplayWithIndex(0, true);
//
// Screen points reach the canvas through the armature, the bone and the
// display's own place in the bone. While the canvas is shown on its bone and
// the armature is on the stage, all of it is read live, so a face that zooms
// after the canvas was made still paints where the finger is. Off the stage the
// armature transform given here stands in for the armature's place on screen,
// and when the canvas is not shown on a bone, the bone's place at binding time does.
//
// A display sits at its bone's origin, centred, so a stroke of one point at
// the armature's position lays a canvas-sized brush over the whole canvas when
// the bone and its display sit at the armature's origin (the face's layers).
#pragma once

#include "kit/scribble/ScribbleNode.h"

#include <string>

namespace eng {
class Bone;
}

class ScribbleArmatureNode : public ScribbleNode {
public:
    static ScribbleArmatureNode* create(const eng::Size& size);

    // Remembers the bone's name and its place in the armature; the canvas keeps
    // no pointer to the bone (it lives and dies with the armature, not with it).
    void bindBone(eng::Bone* bone);
    const std::string& getBoneName() const { return _boneName; }
    // The bone that shows this canvas now, or null.
    eng::Bone* getShowingBone() const;

    void setArmatureTransform(const eng::AffineTransform& nodeToWorld);
    const eng::AffineTransform& getArmatureTransform() const { return _armatureTransform; }
    bool hasArmatureTransform() const { return _hasArmatureTransform; }

    eng::AffineTransform getCanvasToWorldTransform() const override;

public:
    ScribbleArmatureNode() = default;

private:
    std::string _boneName;
    eng::AffineTransform _boneToArmature; // at binding time
    eng::AffineTransform _armatureTransform;
    bool _hasArmatureTransform = false;
};
