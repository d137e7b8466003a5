/*
 * Records drawing into an off-screen target, shows the result as a textured quad and reads it back
 * as an image. Opening a pass starts a renderer group whose first command binds and clears the
 * target; content is then queued into that group, and end() adds the closing command and has the
 * group rendered. One flag marks the open pass: content is accepted only while it is set, and
 * showing or reading the picture only while it is not.
 */
#include "engine/scene/RenderTexture.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace eng {

namespace {

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

} // namespace

RenderTexture::RenderTexture() { _anchorPoint = Vec2(0.5f, 0.5f); }

RenderTexture::~RenderTexture()
{
    safeRelease(_sprite);
    safeRelease(_texture);
    RenderTarget::destroy(_target);
}

RenderTexture* RenderTexture::create(int width, int height, bool withDepthStencil)
{
    return createWith<RenderTexture>(&RenderTexture::initWithSize, width, height, withDepthStencil);
}

// The pixel format is accepted but ignored; the texture is the same as from the overload without
// it.
RenderTexture* RenderTexture::create(int width, int height, PixelFormat, bool withDepthStencil)
{
    return create(width, height, withDepthStencil);
}

bool RenderTexture::initWithSize(int width, int height, bool withDepthStencil)
{
    if (width <= 0 || height <= 0) {
        logError("RenderTexture: cannot make a %dx%d texture", width, height);
        return false;
    }
    if (!Director::getInstance()->getRenderer()->isReady()) {
        logError("RenderTexture: no GL context to draw a %dx%d texture in", width, height);
        return false;
    }
    _target = RenderTarget::create(width, height, withDepthStencil);
    if (!_target) return false;
    _texture = _target->getTexture();
    // The texture comes from the target, so this object takes a reference of its own, which the
    // destructor releases separately from the target.
    _texture->retain();
    _width = width;
    _height = height;

    _sprite = Sprite::createWithTexture(_texture);
    if (!_sprite) return false;
    _sprite->retain();
    // GL stores the bottom row first, so the sprite is flipped to show the picture upright.
    _sprite->setFlippedY(true);
    setContentSize(Size(static_cast<float>(width), static_cast<float>(height)));
    return true;
}

bool RenderTexture::hasDepthStencil() const { return _target && _target->hasDepthStencil(); }

void RenderTexture::begin() { open(false, Color4F(), false, 1.f, 0); }

void RenderTexture::beginWithClear(float r, float g, float b, float a) { open(true, Color4F(r, g, b, a), false, 1.f, 0); }

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil)
{
    open(true, Color4F(r, g, b, a), true, depth, stencil);
}

// Nothing is drawn here: the commands are only queued. The lambda copies the target and the sizes
// by value, because it runs later, when the group is rendered.
void RenderTexture::open(bool clearColor, const Color4F& color, bool clearDepthStencil, float depth, int stencil)
{
    if (_drawing) {
        logError("RenderTexture::begin: already drawing; end() first");
        return;
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    _drawing = true;
    renderer->pushGroup(_globalZOrder);
    RenderTarget* target = _target;
    int w = _width, h = _height;
    bool ds = clearDepthStencil;
    // end() may still change the colour: a first opaque layer over the whole texture becomes the clear.
    auto clearWith = clearColor ? std::make_shared<Color4F>(color) : nullptr;
    _clearWith = clearWith;
    // The lowest possible order value puts this before the group's contents whatever their z
    // order; end() uses the highest one for the closing command.
    renderer->addCustom(std::numeric_limits<float>::lowest(), [renderer, target, w, h, clearWith, ds, depth,
                                                                stencil] {
        // Clips on screen do not reach into the texture; clips inside it use its own stencil.
        target->begin(*renderer);
        target->clear(clearWith.get(), ds, depth, stencil);
        renderer->pushProjection(Renderer::ortho(0, static_cast<float>(w), 0, static_cast<float>(h)));
    });
}

void RenderTexture::end()
{
    if (!_drawing) {
        logError("RenderTexture::end: begin() was not called");
        return;
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    // Must happen before the group is rendered. The queued lambda shares this colour object, so a
    // change made here reaches the clear, and the reset below drops only this side's reference.
    if (_clearWith)
        renderer->foldIntoGroupClear(Rect(0, 0, static_cast<float>(_width), static_cast<float>(_height)), *_clearWith);
    _clearWith.reset();
    RenderTarget* target = _target;
    renderer->addCustom(std::numeric_limits<float>::max(), [renderer, target] {
        // Undone in the reverse of the order in which open() set things up.
        renderer->popProjection();
        target->end(*renderer);
    });
    _drawing = false;
    renderer->popGroupAndRender();
}

// The node is visited with an identity parent transform, so its own position is taken in the
// texture's coordinates, not in those of its real parent.
void RenderTexture::drawNode(Node* node)
{
    if (!node) return;
    if (!_drawing) {
        logError("RenderTexture::drawNode: begin() was not called");
        return;
    }
    node->visit(*Director::getInstance()->getRenderer(), AffineTransform::IDENTITY, 0);
}

void RenderTexture::clear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a);
    end();
}

namespace {

// A row of premultiplied pixels to straight alpha, in place. Opaque and clear
// pixels (most of a picture) stay as they are; runs of four opaque or four
// clear ones are passed over in one test.
void unpremultiplyRow(uint8_t* row, int width)
{
    constexpr uint64_t kAlphas = 0xFF000000FF000000ull;
    int x = 0;
    while (x < width) {
        if (x + 4 <= width) {
            // Copying with memcpy avoids unaligned reads. The mask picks the alpha bytes of two
            // pixels per word: ANDed words show that all four are opaque, ORed words that all four
            // are clear.
            uint64_t w[2];
            std::memcpy(w, row, sizeof w);
            if ((w[0] & w[1] & kAlphas) == kAlphas || ((w[0] | w[1]) & kAlphas) == 0) {
                x += 4;
                row += 16;
                continue;
            }
        }
        unsigned a = row[3];
        if (a != 255 && a != 0) {
            for (int c = 0; c < 3; ++c) {
                // Adding a / 2 rounds to nearest: a colour of 64 at alpha 128 gives (16320 + 64) /
                // 128 = 128. A colour above its alpha would pass 255, as 200 at alpha 100 gives
                // 510, hence the cap.
                unsigned v = (row[c] * 255u + a / 2) / a;
                row[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
        }
        ++x;
        row += 4;
    }
}

// GL's rows come bottom first: one pass swaps each row with its mirror (when
// flipping) and unpremultiplies both, so the picture is gone over once.
void toStraightRows(std::vector<uint8_t>& px, int width, int height, bool flip)
{
    size_t stride = static_cast<size_t>(width) * 4;
    if (!flip) {
        for (int y = 0; y < height; ++y) unpremultiplyRow(px.data() + y * stride, width);
        return;
    }
    std::vector<uint8_t> spare(stride);
    for (int y = 0, z = height - 1; y <= z; ++y, --z) {
        uint8_t* a = px.data() + y * stride;
        uint8_t* b = px.data() + z * stride;
        unpremultiplyRow(a, width);
        // With an odd height the two ends meet in the middle row, which must be converted once
        // only. For height 3, rows 0 and 2 are swapped, then row 1 meets itself and the loop ends.
        if (a == b) break;
        unpremultiplyRow(b, width);
        std::memcpy(spare.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, spare.data(), stride);
    }
}

} // namespace

bool RenderTexture::readImage(Image& out, bool flipImage)
{
    if (_drawing) {
        logError("RenderTexture: cannot read the picture between begin() and end()");
        return false;
    }
    if (!_target) return false;
    Image::Decoded picture;
    // The cast comes first so that the whole product is computed in size_t. The buffer is borrowed
    // from RenderTarget: a failed read hands it back at once, and on success the image is given
    // the function that returns it.
    picture.pixels = RenderTarget::takePixels(static_cast<size_t>(_width) * _height * 4);
    if (!_target->readPixels(picture.pixels)) {
        RenderTarget::keepPixels(std::move(picture.pixels));
        return false;
    }
    picture.width = _width;
    picture.height = _height;
    toStraightRows(picture.pixels, _width, _height, flipImage);
    if (!out.initWithDecoded(std::move(picture))) return false;
    out.givePixelsBackTo(&RenderTarget::keepPixels);
    return true;
}

// The caller owns the returned image and has to release it, as it is not autoreleased. Null means
// the pixels could not be read.
Image* RenderTexture::newImage(bool flipImage)
{
    auto* img = new Image();
    if (!readImage(*img, flipImage)) {
        logError("RenderTexture: the %dx%d picture cannot be read back", _width, _height);
        img->release();
        return nullptr;
    }
    return img;
}

bool RenderTexture::saveToFile(const std::string& path)
{
    if (path.empty()) {
        logError("RenderTexture::saveToFile: no file name");
        return false;
    }
    std::string full = path;
    if (!isAbsolute(path)) {
        // Relative names are placed under the writable folder, so "shot.png" becomes that folder
        // plus "/shot.png". If no folder is known, the name is used as given.
        const std::string& dir = FileUtils::getInstance()->getWritablePath();
        full = dir.empty() ? path : dir + "/" + path;
    }
    Image img;
    if (!readImage(img)) return false;
    if (!img.saveToFile(full)) {
        logError("RenderTexture: cannot save '%s'", full.c_str());
        return false;
    }
    return true;
}

// The sprite holds the only copy of the blend function, and draw() reads it from there through
// getBlendFunc().
void RenderTexture::setBlendFunc(const BlendFunc& b)
{
    if (_sprite) _sprite->setBlendFunc(b);
}

BlendFunc RenderTexture::getBlendFunc() const
{
    return _sprite ? _sprite->getBlendFunc() : BlendFunc::ALPHA_PREMULTIPLIED;
}

void RenderTexture::draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags)
{
    // While a pass is open the texture is being drawn into, so it is not shown as well. The quad
    // is queued directly here, without visiting the sprite.
    if (!_texture || _displayedOpacity == 0 || _drawing) return;
    Rect r(0, 0, static_cast<float>(_width), static_cast<float>(_height));
    renderer.addTextureQuad(transform, r, _texture, r, false, true, Color4B(_displayedColor, _displayedOpacity),
                            getBlendFunc(), _glProgram, _globalZOrder);
}

} // namespace eng
