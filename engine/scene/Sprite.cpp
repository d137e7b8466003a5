/*
 * Turns image files and textures into frames (a texture plus a rectangle of it) and into sprites
 * that draw such a rectangle as one quad. The sprite initialisers that take a file, a texture or a
 * frame all end in initWithTexture(texture, rect), which takes a reference, matches the blend
 * function to the texture and sizes the node. Frames and sprites hold separate references to the
 * texture, so either may outlive the other. A frame made for later use holds only a file name
 * until its texture or rectangle is first asked for.
 */
#include "engine/scene/Sprite.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/SpriteFrame.h"

namespace eng {

SpriteFrame* SpriteFrame::create(const std::string& file)
{
    Texture2D* tex = Director::getInstance()->getTextureCache()->addImage(file);
    if (!tex) return nullptr;
    return createWithTexture(tex, Rect(Vec2::ZERO, tex->getContentSize()));
}

// The frame is returned autoreleased, so a caller that keeps it must retain it; the frame's own
// texture reference is dropped in its destructor.
SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect)
{
    if (!texture) return nullptr;
    auto* f = new SpriteFrame();
    texture->retain();
    f->_texture = texture;
    f->_rect = rect;
    f->autorelease();
    return f;
}

SpriteFrame* SpriteFrame::createWhenUsed(const std::string& file)
{
    auto* f = new SpriteFrame();
    f->_file = file;
    f->autorelease();
    return f;
}

// Runs from const getters, hence the mutable fields. An empty _file means there is nothing left to
// do, either because the frame was made from a texture or because the one attempt has been made.
void SpriteFrame::load() const
{
    if (_file.empty()) return;
    std::string file;
    // Emptying _file before decoding makes a failure final: later calls return at once, with a
    // null texture and the rectangle untouched, and log nothing more.
    file.swap(_file);
    _texture = Director::getInstance()->getTextureCache()->addImage(file);
    if (!_texture) {
        logError("cannot load frame '%s' : ERROR in SpriteFrame::getTexture", file.c_str());
        return;
    }
    _texture->retain();
    _rect = Rect(Vec2::ZERO, _texture->getContentSize());
}

Texture2D* SpriteFrame::getTexture() const
{
    load();
    return _texture;
}

const Rect& SpriteFrame::getRect() const
{
    // Asking for the rectangle alone, even through getOriginalSize(), decodes a pending picture,
    // since its size is unknown until then.
    load();
    return _rect;
}

SpriteFrame::~SpriteFrame() { safeRelease(_texture); }

Sprite::Sprite() { _anchorPoint = Vec2(0.5f, 0.5f); }

Sprite::~Sprite() { safeRelease(_texture); }

Sprite* Sprite::create() { return createWith<Sprite>(); }

Sprite* Sprite::create(const std::string& file)
{
    return createWith<Sprite>(&Sprite::initWithFile, file);
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    using Init = bool (Sprite::*)(Texture2D*);
    return createWith<Sprite>(static_cast<Init>(&Sprite::initWithTexture), texture);
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect)
{
    using Init = bool (Sprite::*)(Texture2D*, const Rect&);
    return createWith<Sprite>(static_cast<Init>(&Sprite::initWithTexture), texture, rect);
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    return createWith<Sprite>(&Sprite::initWithSpriteFrame, frame);
}

bool Sprite::init()
{
    _rect = Rect::ZERO;
    setContentSize(Size::ZERO);
    return true;
}

bool Sprite::initWithFile(const std::string& file)
{
    if (file.empty()) {
        logError("Sprite: empty file name");
        return false;
    }
    Texture2D* tex = Director::getInstance()->getTextureCache()->addImage(file);
    if (!tex) {
        logError("Sprite: cannot load '%s'", file.c_str());
        return false;
    }
    return initWithTexture(tex);
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    if (!texture) return false;
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    if (!texture) return false;
    assignRetained(_texture, texture);
    updateBlendFromTexture();
    setTextureRect(rect);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame)
{
    if (!frame) return false;
    // The arguments may be evaluated in either order: both getters trigger the load, and getRect()
    // returns a reference to the member that load fills. A frame that failed to load passes a null
    // texture, so init returns false.
    return initWithTexture(frame->getTexture(), frame->getRect());
}

bool Sprite::setTexture(const std::string& file)
{
    Texture2D* tex = Director::getInstance()->getTextureCache()->addImage(file);
    if (!tex) {
        logError("Sprite: cannot load '%s'", file.c_str());
        return false;
    }
    setTexture(tex);
    // Swapping the texture leaves the old rectangle in place, so it is reset here. Going from a
    // 64x64 image to a 128x32 one makes the content size 128x32.
    setTextureRect(Rect(Vec2::ZERO, tex->getContentSize()));
    return true;
}

void Sprite::setTexture(Texture2D* texture)
{
    assignRetained(_texture, texture);
    updateBlendFromTexture();
}

// Switches only between the two standard alpha modes; any other blend function, such as an
// additive one, is kept. A sprite without a texture counts as premultiplied.
void Sprite::updateBlendFromTexture()
{
    bool premultiplied = !_texture || _texture->hasPremultipliedAlpha();
    if (premultiplied && _blendFunc == BlendFunc::ALPHA_NON_PREMULTIPLIED) _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    else if (!premultiplied && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

void Sprite::setTextureRect(const Rect& rect)
{
    _rect = rect;
    // draw() takes the quad's size from the content size and the source area from _rect, so a
    // content size changed after this call stretches the picture.
    setContentSize(rect.size);
}

void Sprite::setSpriteFrame(SpriteFrame* frame)
{
    // A frame whose picture failed to load leaves the sprite as it was.
    if (!frame || !frame->getTexture()) return;
    setTexture(frame->getTexture());
    setTextureRect(frame->getRect());
}

// Gives null when the sprite has no texture. The frame is a snapshot: later changes to the sprite
// do not reach it.
SpriteFrame* Sprite::getSpriteFrame() const { return SpriteFrame::createWithTexture(_texture, _rect); }

void Sprite::draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags)
{
    if (!_texture || _displayedOpacity == 0) return;
    renderer.addTextureQuad(transform, Rect(0, 0, _contentSize.width, _contentSize.height), _texture, _rect, _flippedX,
                            _flippedY, Color4B(_displayedColor, _displayedOpacity), _blendFunc, _glProgram,
                            _globalZOrder);
}

} // namespace eng
