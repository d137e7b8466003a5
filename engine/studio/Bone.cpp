/*
 * Places a bone within its armature and passes opacity and colour on to what it shows. Transforms
 * are built by climbing from bone to parent bone until a parent is not a bone. Tint goes the other
 * way: the armature's value is handed unchanged from bone to child bone, while each bone's display
 * gets that value combined with the bone's own. The display manager decides which display is shown
 * and calls back here to attach it, detach it and report the change.
 */
#include "engine/studio/Bone.h"

#include "engine/render/Renderer.h"
#include "engine/studio/Armature.h"

#include <cmath>

namespace eng {

Bone::Bone()
{
    // Displays follow the bone's opacity and colour.
    _cascadeOpacity = true;
    _cascadeColor = true;
}

Bone::~Bone() = default;

bool Bone::initWithData(Armature* armature, std::shared_ptr<const ArmatureData> data, const BoneData* boneData)
{
    if (!boneData) return false;
    _armature = armature;
    // _data is a plain pointer into this record, so the bone holds a share of it to keep the
    // pointer valid after the file is removed.
    _armatureData = std::move(data);
    _data = boneData;
    setName(boneData->name);
    setPosition(boneData->x, boneData->y);
    setRotation(boneData->rotation);
    setScale(boneData->scaleX, boneData->scaleY);
    _localZOrder = boneData->zOrder;
    return true;
}

// The cast gives null for a root bone, whose parent is no bone; this is what ends the climb below.
Bone* Bone::getParentBone() const { return dynamic_cast<Bone*>(getParent()); }

Armature* Bone::getChildArmature() const { return dynamic_cast<Armature*>(getDisplayRenderNode()); }

AffineTransform Bone::getNodeToArmatureTransform() const
{
    AffineTransform t = getNodeToParentTransform();
    // Each parent multiplies from the left, so a hand ends up as arm * forearm * hand. The
    // armature's own transform is left out.
    for (const Bone* p = getParentBone(); p; p = p->getParentBone()) t = p->getNodeToParentTransform() * t;
    return t;
}

BoneWorldInfo Bone::getWorldInfo() const
{
    AffineTransform t = getNodeToArmatureTransform();
    BoneWorldInfo info;
    info.position = Vec2(t.tx, t.ty);
    info.scaleX = std::sqrt(t.a * t.a + t.b * t.b);
    info.scaleY = std::sqrt(t.c * t.c + t.d * t.d);
    // A negative determinant means the axes are mirrored. The mirroring is always put on y, so a
    // bone scaled (-1, 1) reads back as scale (1, -1) with a rotation of -180.
    if (t.a * t.d - t.b * t.c < 0) info.scaleY = -info.scaleY;
    info.rotation = -radiansToDegrees(std::atan2(t.b, t.a));
    return info;
}

void Bone::setBlendFunc(const BlendFunc& blend)
{
    _blendFunc = blend;
    _hasBlendFunc = true;
    _displayManager.applyBlendFunc(blend);
}

void Bone::setLocalZOrder(int z)
{
    // The armature sorts its bones itself when it draws; the tree order does not matter.
    _localZOrder = z;
}

uint8_t Bone::baseOpacity() const
{
    // 255 is the neutral value: it leaves the bone's own opacity unchanged in the product below.
    return _armature && _armature->isCascadeOpacityEnabled() ? _armature->getDisplayedOpacity() : 255;
}

Color3B Bone::baseColor() const
{
    return _armature && _armature->isCascadeColorEnabled() ? _armature->getDisplayedColor() : Color3B::WHITE;
}

void Bone::setOpacity(uint8_t opacity)
{
    _realOpacity = opacity;
    updateDisplayedOpacity(baseOpacity());
}

void Bone::updateDisplayedOpacity(uint8_t base)
{
    // Multiplying before dividing keeps the precision, and the result is rounded down: 128 on a
    // base of 128 gives 16384 / 255 = 64.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * base / 255);
    for (Node* c : _children) {
        // Child bones take the armature's opacity, not this bone's.
        if (dynamic_cast<Bone*>(c)) c->updateDisplayedOpacity(base);
        else if (_cascadeOpacity) c->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Bone::setColor(const Color3B& color)
{
    _realColor = color;
    updateDisplayedColor(baseColor());
}

void Bone::updateDisplayedColor(const Color3B& base)
{
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * base.r / 255);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * base.g / 255);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * base.b / 255);
    for (Node* c : _children) {
        if (dynamic_cast<Bone*>(c)) c->updateDisplayedColor(base);
        else if (_cascadeColor) c->updateDisplayedColor(_displayedColor);
    }
}

void Bone::attachDisplay(Node* display)
{
    Node::addChild(display, 0);
    // The setters only reach displays that are children at that moment, so one attached later has
    // to be given the bone's current tint here.
    display->updateDisplayedOpacity(_displayedOpacity);
    display->updateDisplayedColor(_displayedColor);
}

void Bone::detachDisplay(Node* display, bool cleanup) { Node::removeChild(display, cleanup); }

void Bone::displayChanged()
{
    if (_armature) _armature->refreshContentSize();
}

void Bone::visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags)
{
    if (!_visible) return;
    Node* display = getDisplayRenderNode();
    // The current display may belong to another parent, in which case the display manager refused
    // to attach it and it must not be drawn here.
    if (display && display->getParent() == this)
        display->visit(renderer, parentTransform * getNodeToParentTransform(), parentFlags);
}

} // namespace eng
