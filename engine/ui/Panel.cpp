/*
 * A container that can paint a colour, carry a stretched background image and clip what is drawn
 * inside it. The image is a renderer kept at the panel's size, while the colour is sent as a quad
 * from draw(). With clipping on, visit() brackets the whole inherited visit with a clip start and
 * a clip end.
 */
#include "engine/ui/Panel.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace eng::ui {

Panel::Panel() { _anchorPoint = Vec2::ZERO; }

Panel::~Panel() = default;

Panel* Panel::create() { return createWith<Panel>(); }

bool Panel::init() { return Widget::init(); }

void Panel::setBackGroundImage(const std::string& file, TextureResType)
{
    // The old image goes first, so an empty name or a failed load leaves the panel with no image
    // and an empty file name.
    removeBackGroundImage();
    if (file.empty()) return;
    Sprite* s = Sprite::create(file);
    if (!s) {
        logError("Panel '%s': background image '%s' not loaded", _name.c_str(), file.c_str());
        return;
    }
    _backGroundImage = s;
    _backGroundImageFile = file;
    s->setAnchorPoint(Vec2::ZERO);
    // The image takes the panel's size here, unlike a button, which takes its size from its
    // picture.
    s->setContentSize(_contentSize);
    addRenderer(s);
}

void Panel::removeBackGroundImage()
{
    if (_backGroundImage) removeRenderer(_backGroundImage);
    _backGroundImage = nullptr;
    _backGroundImageFile.clear();
}

void Panel::onSizeChanged()
{
    if (_backGroundImage) _backGroundImage->setContentSize(_contentSize);
    Widget::onSizeChanged();
}

Rect Panel::getClippingRect() const
{
    return getNodeToWorldTransform().applyToRect(Rect(0, 0, _contentSize.width, _contentSize.height));
}

void Panel::draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags)
{
    if (_colorType == BackGroundColorType::SOLID) {
        // Both opacities multiply: 128 and 128 give 128 * 128 / 255, cut to 64. At 0 no quad is
        // sent.
        auto alpha = static_cast<uint8_t>(_backGroundOpacity * _displayedOpacity / 255);
        if (alpha > 0) {
            Color4B c(_displayedColor.r * _backGroundColor.r / 255, _displayedColor.g * _backGroundColor.g / 255,
                      _displayedColor.b * _backGroundColor.b / 255, alpha);
            renderer.addColorQuad(transform, Rect(0, 0, _contentSize.width, _contentSize.height), c,
                                  BlendFunc::ALPHA_NON_PREMULTIPLIED, _globalZOrder);
        }
    }
    Widget::draw(renderer, transform, flags);
}

void Panel::visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags)
{
    // Leaves before a clip is opened, so a hidden panel adds neither half of the pair.
    if (!_visible) return;
    if (!_clipping) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The clip needs the panel's own transform, while Widget::visit below is still handed the
    // parent's.
    AffineTransform model = parentTransform * getNodeToParentTransform();
    renderer.addClipRect(_globalZOrder, model, Rect(0, 0, _contentSize.width, _contentSize.height));
    Widget::visit(renderer, parentTransform, parentFlags);
    // Must follow every addClipRect, with the same global z order, or the clip would stay open for
    // later drawing.
    renderer.addClipEnd(_globalZOrder);
}

} // namespace eng::ui
