/*
 * Maps canvas pixels to the screen through display, bone and armature. The inherited painting and
 * touch code inverts getCanvasToWorldTransform(), so overriding it here redirects every stroke.
 */
#include "kit/scribble/ScribbleArmatureNode.h"

#include "engine/studio/Armature.h"
#include "engine/studio/Bone.h"

using namespace eng;

ScribbleArmatureNode* ScribbleArmatureNode::create(const Size& size)
{
    return eng::createWith<ScribbleArmatureNode>(size);
}

void ScribbleArmatureNode::bindBone(Bone* bone)
{
    if (!bone) {
        _boneName.clear();
        _boneToArmature = AffineTransform();
        return;
    }
    _boneName = bone->getName();
    _boneToArmature = bone->getNodeToArmatureTransform();
}

Bone* ScribbleArmatureNode::getShowingBone() const { return dynamic_cast<Bone*>(getParent()); }

void ScribbleArmatureNode::setArmatureTransform(const AffineTransform& nodeToWorld)
{
    _armatureTransform = nodeToWorld;
    _hasArmatureTransform = true;
}

AffineTransform ScribbleArmatureNode::getCanvasToWorldTransform() const
{
    Bone* bone = getShowingBone();
    Armature* armature = bone ? bone->getArmature() : nullptr;
    // The parent bone wins over the bound snapshot, so bindBone() matters only while no bone shows
    // the canvas.
    AffineTransform boneToArmature = bone ? bone->getNodeToArmatureTransform() : _boneToArmature;
    AffineTransform armatureToWorld = _armatureTransform;
    // A running armature overrides the stored transform; a stopped one is asked only when none was
    // stored.
    if (armature && (armature->isRunning() || !_hasArmatureTransform))
        armatureToWorld = armature->getNodeToWorldTransform();
    else if (!armature && !_hasArmatureTransform)
        return getNodeToWorldTransform(); // neither bound nor placed: a plain canvas
    // Read right to left: canvas to bone, bone to armature, armature to world.
    return armatureToWorld * boneToArmature * getNodeToParentTransform();
}
