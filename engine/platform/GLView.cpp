/*
 * Works out how a design-sized scene maps onto the frame and reads finished frames back as images.
 * Host settings sit in file-level statics, so they must be set before create(), which reads them
 * to pick a window or a headless view. Each later change of design size goes through
 * updateDesignResolution(), which derives the scale and viewport that applyViewport(),
 * frameToDesign() and the visible-area getters rely on.
 */
#include "engine/platform/GLView.h"

#include "engine/base/Log.h"
#include "engine/render/Framebuffer.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace eng {

namespace {
GLView::Kind s_kind = GLView::Kind::Headless;
Size s_frameSize(640, 960);
GLContextAttrs s_attrs;
} // namespace

void GLView::setDefaultKind(Kind kind, const Size& frameSize)
{
    s_kind = kind;
    s_frameSize = frameSize;
}

GLView::Kind GLView::getDefaultKind() { return s_kind; }
Size GLView::getDefaultFrameSize() { return s_frameSize; }
void GLView::setGLContextAttrs(const GLContextAttrs& attrs) { s_attrs = attrs; }
GLContextAttrs GLView::getGLContextAttrs() { return s_attrs; }

void GLView::limitSoftwareGLThreads()
{
    // An explicit setting (the tests' 0, a person's experiment) stays.
    setenv("LP_NUM_THREADS", std::to_string(kSoftwareGLThreads).c_str(), 0);
}

// The title is set here for a headless view because createHeadless() takes none; a window stores
// it during its own start. The result is autoreleased, so a caller that keeps it past the frame
// must retain it.
GLView* GLView::create(const std::string& title)
{
    if (s_kind == Kind::Window) return createWindow(title, s_frameSize);
    GLView* v = createHeadless(s_frameSize);
    if (v) v->_title = title;
    return v;
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    // A size that is not positive changes nothing: the earlier design size and policy stay, and
    // the divisions below never see a zero.
    if (width <= 0 || height <= 0) return;
    _designSize = Size(width, height);
    _policy = policy;
    updateDesignResolution();
}

void GLView::updateDesignResolution()
{
    if (_designSize.width <= 0 || _designSize.height <= 0) {
        _designSize = _frameSize;
    }
    _scaleX = _frameSize.width / _designSize.width;
    _scaleY = _frameSize.height / _designSize.height;
    // With a 640x960 frame and a 320x568 design, the raw scales are 2 and 1.69. NO_BORDER takes 2
    // for both, which gives a 640x1136 viewport at y = -88, cropping top and bottom.
    switch (_policy) {
    case ResolutionPolicy::NO_BORDER: _scaleX = _scaleY = std::max(_scaleX, _scaleY); break;
    case ResolutionPolicy::SHOW_ALL: _scaleX = _scaleY = std::min(_scaleX, _scaleY); break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // Rounded up so that the design still covers the frame: a 640x960 frame with design height
        // 320 has scale 3 and width 214, not 213.33.
        _designSize.width = std::ceil(_frameSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designSize.height = std::ceil(_frameSize.height / _scaleY);
        break;
    case ResolutionPolicy::EXACT_FIT: break;
    }
    float vw = _designSize.width * _scaleX, vh = _designSize.height * _scaleY;
    _viewport = Rect((_frameSize.width - vw) / 2, (_frameSize.height - vh) / 2, vw, vh);
}

Size GLView::getVisibleSize() const
{
    // Only NO_BORDER pushes part of the design off the frame. In the 320x568 example the visible
    // size is 320x480 and the origin (0, 44).
    if (_policy == ResolutionPolicy::NO_BORDER)
        return Size(_frameSize.width / _scaleX, _frameSize.height / _scaleY);
    return _designSize;
}

Vec2 GLView::getVisibleOrigin() const
{
    if (_policy == ResolutionPolicy::NO_BORDER) {
        Size v = getVisibleSize();
        return Vec2((_designSize.width - v.width) / 2, (_designSize.height - v.height) / 2);
    }
    return Vec2::ZERO;
}

void GLView::applyViewport() const
{
    Renderer::setViewport(static_cast<int>(_viewport.origin.x), static_cast<int>(_viewport.origin.y),
                          static_cast<int>(_viewport.size.width), static_cast<int>(_viewport.size.height));
}

void GLView::makeCurrent()
{
    if (const Framebuffer* fb = getFramebuffer()) fb->bind();
    else Framebuffer::bindWindow();
}

Vec2 GLView::frameToDesign(float px, float py) const
{
    // Flips y first, since the viewport is measured from the lower left.
    float fy = _frameSize.height - py;
    return Vec2((px - _viewport.origin.x) / _scaleX, (fy - _viewport.origin.y) / _scaleY);
}

bool GLView::readFrame(Image& out) const
{
    int w = static_cast<int>(_frameSize.width), h = static_cast<int>(_frameSize.height);
    if (w <= 0 || h <= 0) return false;
    std::vector<uint8_t> px;
    const Framebuffer* fb = getFramebuffer();
    if (!(fb ? fb->readPixels(px) : Framebuffer::readWindowPixels(w, h, px))) return false;
    // The frame is opaque on screen whatever alpha the scene left behind.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    if (!out.initWithRawData(px.data(), w, h, false)) return false;
    // GL returns rows bottom first, while images start at the top.
    out.flipVertical();
    return true;
}

bool GLView::saveFrame(const std::string& pngPath) const
{
    Image img;
    if (!readFrame(img)) return false;
    return img.saveToFile(pngPath);
}

} // namespace eng
