#include "engine/ui/Panel.h"

#include "engine/base/Log.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace eng::ui {

namespace {

struct PixelRect {
    int x, y, w, h;
};

// Nested clipping panels intersect their rectangles; the stack lives only
// while the frame's commands execute.
std::vector<PixelRect>& scissorStack()
{
    static std::vector<PixelRect> stack;
    return stack;
}

PixelRect toPixels(const Renderer& renderer, const Rect& world)
{
    const Mat4& m = renderer.getProjection();
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    auto toWindow = [&](float x, float y) {
        float nx = m[0] * x + m[4] * y + m[12];
        float ny = m[1] * x + m[5] * y + m[13];
        return Vec2(vp[0] + (nx + 1.f) * 0.5f * static_cast<float>(vp[2]),
                    vp[1] + (ny + 1.f) * 0.5f * static_cast<float>(vp[3]));
    };
    Vec2 a = toWindow(world.getMinX(), world.getMinY());
    Vec2 b = toWindow(world.getMaxX(), world.getMaxY());
    // Far off-screen rectangles still convert to ints safely.
    auto limit = [](float v) { return std::isfinite(v) ? std::clamp(v, -1e8f, 1e8f) : 0.f; };
    float x0 = limit(std::min(a.x, b.x)), x1 = limit(std::max(a.x, b.x));
    float y0 = limit(std::min(a.y, b.y)), y1 = limit(std::max(a.y, b.y));
    int ix = static_cast<int>(std::floor(x0 + 0.5f));
    int iy = static_cast<int>(std::floor(y0 + 0.5f));
    int iw = std::max(0, static_cast<int>(std::floor(x1 + 0.5f)) - ix);
    int ih = std::max(0, static_cast<int>(std::floor(y1 + 0.5f)) - iy);
    return {ix, iy, iw, ih};
}

void pushScissor(const Renderer& renderer, const Rect& world)
{
    PixelRect r = toPixels(renderer, world);
    auto& stack = scissorStack();
    if (!stack.empty()) {
        const PixelRect& o = stack.back();
        int x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
        int x1 = std::min(r.x + r.w, o.x + o.w), y1 = std::min(r.y + r.h, o.y + o.h);
        r = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    stack.push_back(r);
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.x, r.y, r.w, r.h);
}

void popScissor()
{
    auto& stack = scissorStack();
    if (!stack.empty()) stack.pop_back();
    if (stack.empty()) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        const PixelRect& r = stack.back();
        glScissor(r.x, r.y, r.w, r.h);
    }
}

} // namespace

Panel::Panel() { _anchorPoint = Vec2::ZERO; }

Panel::~Panel() = default;

Panel* Panel::create() { return createWith<Panel>(); }

bool Panel::init() { return Widget::init(); }

void Panel::setBackGroundImage(const std::string& file, TextureResType)
{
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
    if (!_visible) return;
    if (!_clipping) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    AffineTransform model = parentTransform * getNodeToParentTransform();
    Rect world = model.applyToRect(Rect(0, 0, _contentSize.width, _contentSize.height));
    Renderer* r = &renderer;
    renderer.addCustom(_globalZOrder, [r, world] { pushScissor(*r, world); });
    Widget::visit(renderer, parentTransform, parentFlags);
    renderer.addCustom(_globalZOrder, [] { popScissor(); });
}

} // namespace eng::ui
