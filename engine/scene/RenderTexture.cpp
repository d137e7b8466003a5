#include "engine/scene/RenderTexture.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/GL.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

#include <limits>
#include <memory>
#include <vector>

namespace eng {

namespace {

// What drawing into a texture changes and gives back when it ends.
struct SavedTarget {
    GLint fbo = 0;
    GLint viewport[4] = {0, 0, 0, 0};
};

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

} // namespace

RenderTexture::RenderTexture() { _anchorPoint = Vec2(0.5f, 0.5f); }

RenderTexture::~RenderTexture()
{
    if (_fbo) glDeleteFramebuffers(1, &_fbo);
    if (_depthStencil) glDeleteRenderbuffers(1, &_depthStencil);
    safeRelease(_sprite);
    safeRelease(_texture);
}

RenderTexture* RenderTexture::create(int width, int height, bool withDepthStencil)
{
    auto* rt = new (std::nothrow) RenderTexture();
    if (rt && rt->initWithSize(width, height, withDepthStencil)) return static_cast<RenderTexture*>(rt->autorelease());
    delete rt;
    return nullptr;
}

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
    auto* tex = new Texture2D();
    if (!tex->initWithData(nullptr, width, height, true)) {
        logError("RenderTexture: cannot make a %dx%d texture", width, height);
        tex->release();
        return false;
    }
    _texture = tex;
    _width = width;
    _height = height;

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    if (withDepthStencil) {
        glGenRenderbuffers(1, &_depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        // A new render texture is fully transparent.
        GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        GLbitfield bits = GL_COLOR_BUFFER_BIT;
        if (withDepthStencil) {
            glDepthMask(GL_TRUE);
            glStencilMask(0xFF);
            glClearDepthf(1.f);
            glClearStencil(0);
            bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        }
        glClear(bits);
        if (scissor) glEnable(GL_SCISSOR_TEST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logError("RenderTexture: the %dx%d framebuffer is incomplete (0x%x)", width, height, status);
        return false;
    }

    _sprite = Sprite::createWithTexture(_texture);
    if (!_sprite) return false;
    _sprite->retain();
    _sprite->setFlippedY(true);
    setContentSize(Size(static_cast<float>(width), static_cast<float>(height)));
    return true;
}

void RenderTexture::begin() { open(false, Color4F(), false, 1.f, 0); }

void RenderTexture::beginWithClear(float r, float g, float b, float a) { open(true, Color4F(r, g, b, a), false, 1.f, 0); }

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil)
{
    open(true, Color4F(r, g, b, a), true, depth, stencil);
}

void RenderTexture::open(bool clearColor, const Color4F& color, bool clearDepthStencil, float depth, int stencil)
{
    if (_drawing) {
        logError("RenderTexture::begin: already drawing; end() first");
        return;
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    _drawing = true;
    renderer->pushGroup(_globalZOrder);
    auto saved = std::make_shared<SavedTarget>();
    GLuint fbo = _fbo;
    int w = _width, h = _height;
    bool ds = clearDepthStencil && _depthStencil != 0;
    renderer->addCustom(std::numeric_limits<float>::lowest(), [renderer, saved, fbo, w, h, clearColor, color, ds, depth,
                                                                stencil] {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved->fbo);
        glGetIntegerv(GL_VIEWPORT, saved->viewport);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, w, h);
        // Clips on screen do not reach into the texture; clips inside it use its own stencil.
        renderer->clips().pushTarget();
        renderer->pushProjection(Renderer::ortho(0, static_cast<float>(w), 0, static_cast<float>(h)));
        if (clearColor || ds) {
            GLbitfield bits = 0;
            if (clearColor) {
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glClearColor(color.r, color.g, color.b, color.a);
                bits |= GL_COLOR_BUFFER_BIT;
            }
            if (ds) {
                glDepthMask(GL_TRUE);
                glStencilMask(0xFF);
                glClearDepthf(depth);
                glClearStencil(stencil);
                bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
            }
            glClear(bits);
        }
    });
    // end() finds the state to give back here.
    _saved = saved;
}

void RenderTexture::end()
{
    if (!_drawing) {
        logError("RenderTexture::end: begin() was not called");
        return;
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    std::shared_ptr<SavedTarget> saved = std::static_pointer_cast<SavedTarget>(_saved);
    _saved.reset();
    renderer->addCustom(std::numeric_limits<float>::max(), [renderer, saved] {
        renderer->popProjection();
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved->fbo));
        glViewport(saved->viewport[0], saved->viewport[1], saved->viewport[2], saved->viewport[3]);
        renderer->clips().popTarget();
    });
    _drawing = false;
    renderer->popGroupAndRender();
}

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

bool RenderTexture::readImage(Image& out, bool flipImage)
{
    if (_drawing) {
        logError("RenderTexture: cannot read the picture between begin() and end()");
        return false;
    }
    std::vector<uint8_t> px(static_cast<size_t>(_width) * _height * 4);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!out.initWithRawData(px.data(), _width, _height, true)) return false;
    if (flipImage) out.flipVertical();
    out.unpremultiplyAlpha();
    return true;
}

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
    if (!_texture || _displayedOpacity == 0 || _drawing) return;
    Rect r(0, 0, static_cast<float>(_width), static_cast<float>(_height));
    renderer.addTextureQuad(transform, r, _texture, r, false, true, Color4B(_displayedColor, _displayedOpacity),
                            getBlendFunc(), _glProgram, _globalZOrder);
}

} // namespace eng
