/*
 * Builds GL framebuffers over a given texture or a colour buffer of their own, and manages the
 * optional depth-stencil buffer and the twin that carries it. The factories fill in the fields and
 * leave the assembly to build; when that fails, the destructor frees whatever names exist by then.
 * Methods that bind a framebuffer for their own work put the previous one back, while bind and
 * bindWindow change the binding for the caller. Everything here, the destructor included, needs
 * the GL context to be current.
 */
#include "engine/render/Framebuffer.h"

#include "engine/base/Log.h"
#include "engine/render/GL.h"

namespace eng {

namespace {

bool complete() { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

void attachColor(unsigned color, bool isTexture)
{
    if (isTexture) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    else glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
}

// GL ES 2 has no joint depth-stencil attachment point, so the one packed buffer is attached at
// both.
void attachDepthStencil(unsigned buffer)
{
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffer);
}

// Reads from the bottom left corner and leaves the caller's binding as it was. An empty size
// returns false before `out` is touched.
bool readBound(unsigned framebuffer, int width, int height, std::vector<uint8_t>& out)
{
    if (width <= 0 || height <= 0) return false;
    out.resize(static_cast<size_t>(width) * height * 4);
    unsigned previous = Framebuffer::boundName();
    if (previous != framebuffer) glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // RGBA rows are a multiple of 4 bytes long, so this alignment adds no padding and the rows
    // fill `out` without gaps.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    if (previous != framebuffer) glBindFramebuffer(GL_FRAMEBUFFER, previous);
    return true;
}

} // namespace

unsigned Framebuffer::boundName()
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return static_cast<unsigned>(bound);
}

// _ownsColor stays false here, so the destructor leaves the caller's texture alone.
std::unique_ptr<Framebuffer> Framebuffer::create(unsigned colorTexture, int width, int height, DepthStencil ds)
{
    std::unique_ptr<Framebuffer> fb(new Framebuffer());
    fb->_width = width;
    fb->_height = height;
    fb->_color = colorTexture;
    fb->_colorIsTexture = true;
    if (!fb->build(ds)) return nullptr;
    return fb;
}

std::unique_ptr<Framebuffer> Framebuffer::createWithOwnColor(int width, int height, DepthStencil ds)
{
    std::unique_ptr<Framebuffer> fb(new Framebuffer());
    fb->_width = width;
    fb->_height = height;
    // Set before the colour buffer exists, so an early return below still frees the buffer made by
    // then.
    fb->_ownsColor = true;
    unsigned previous = boundName();
    // attachOwnColor needs a bound framebuffer to attach to and test. build later finds _plain set
    // and uses it again instead of making another.
    glGenFramebuffers(1, &fb->_plain);
    glBindFramebuffer(GL_FRAMEBUFFER, fb->_plain);
    bool ok = fb->attachOwnColor();
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
    if (!ok) {
        logError("Framebuffer: a %dx%d framebuffer takes no colour buffer", width, height);
        return nullptr;
    }
    if (!fb->build(ds)) return nullptr;
    return fb;
}

bool Framebuffer::attachOwnColor()
{
    // BGRA colour where the GL takes it: a texture, as GL ES 2 has no BGRA renderbuffer.
    while (glGetError() != GL_NO_ERROR) {
    }
    // First try: a BGRA texture. The error flags were emptied above, so an error found after the
    // attachment belongs to this try.
    glGenTextures(1, &_color);
    glBindTexture(GL_TEXTURE_2D, _color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, _width, _height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter wants mipmaps, which this one-level texture does not have.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    attachColor(_color, true);
    _colorIsTexture = true;
    if (glGetError() == GL_NO_ERROR && complete()) return true;
    // The texture was refused: detach and delete it, then fall back on an RGBA renderbuffer.
    // _colorIsTexture has to follow the change, as it picks the attach call in build and the
    // delete call in the destructor.
    attachColor(0, true);
    glDeleteTextures(1, &_color);
    glGenRenderbuffers(1, &_color);
    glBindRenderbuffer(GL_RENDERBUFFER, _color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, _width, _height);
    _colorIsTexture = false;
    attachColor(_color, false);
    return complete();
}

// With None there is just the plain framebuffer; Always puts the depth-stencil buffer on the plain
// one; OnDemand puts it on a twin that shares the colour. A refused twin is not fatal: the buffer
// is dropped, getStencilName gives 0 and the plain framebuffer still works.
bool Framebuffer::build(DepthStencil ds)
{
    unsigned previous = boundName();
    if (!_plain) glGenFramebuffers(1, &_plain);
    glBindFramebuffer(GL_FRAMEBUFFER, _plain);
    attachColor(_color, _colorIsTexture);
    if (ds != DepthStencil::None) {
        glGenRenderbuffers(1, &_depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, _width, _height);
    }
    if (ds == DepthStencil::Always) attachDepthStencil(_depthStencil);
    // Taken while the plain framebuffer is bound, since the check looks at the bound one. The twin
    // may be bound by the time the result decides what is returned.
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE && ds == DepthStencil::OnDemand) {
        glGenFramebuffers(1, &_twin);
        glBindFramebuffer(GL_FRAMEBUFFER, _twin);
        attachColor(_color, _colorIsTexture);
        attachDepthStencil(_depthStencil);
        if (!complete()) {
            logWarn("Framebuffer: a %dx%d framebuffer takes no depth-stencil buffer; stencil clips will not clip",
                    _width, _height);
            glDeleteFramebuffers(1, &_twin);
            glDeleteRenderbuffers(1, &_depthStencil);
            _twin = _depthStencil = 0;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logError("Framebuffer: the %dx%d framebuffer is incomplete (0x%x)", _width, _height, status);
        return false;
    }
    return true;
}

Framebuffer::~Framebuffer()
{
    unsigned bound = boundName();
    // The test for non-zero matters because _twin is 0 when there is no twin, which would
    // otherwise match the window's framebuffer.
    if (bound && (bound == _plain || bound == _twin)) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (_plain) glDeleteFramebuffers(1, &_plain);
    if (_twin) glDeleteFramebuffers(1, &_twin);
    if (_depthStencil) glDeleteRenderbuffers(1, &_depthStencil);
    if (_ownsColor && _color) {
        if (_colorIsTexture) glDeleteTextures(1, &_color);
        else glDeleteRenderbuffers(1, &_color);
    }
}

// Tries the new texture on the plain framebuffer, then on the twin, and keeps it only if both are
// complete. A framebuffer with its own colour refuses: it would lose the name of its buffer and
// later delete the caller's texture.
bool Framebuffer::setColorTexture(unsigned texture)
{
    if (_ownsColor || !_colorIsTexture) return false;
    if (texture == _color) return true;
    unsigned previous = boundName();
    glBindFramebuffer(GL_FRAMEBUFFER, _plain);
    attachColor(texture, true);
    bool ok = complete();
    if (ok && _twin) {
        glBindFramebuffer(GL_FRAMEBUFFER, _twin);
        attachColor(texture, true);
        ok = complete();
        if (!ok) {
            attachColor(_color, true);
            // Rebound so that the restoring line below acts on the plain framebuffer, whichever of
            // the two refused.
            glBindFramebuffer(GL_FRAMEBUFFER, _plain);
        }
    }
    if (!ok) attachColor(_color, true);
    else _color = texture;
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
    return ok;
}

unsigned Framebuffer::getStencilName() const
{
    if (_twin) return _twin;
    return _depthStencil ? _plain : 0;
}

// Storage of 0 x 0 gives up the memory but keeps the name and its attachment, so holdDepthStencil
// need only size it again. Until then the twin is incomplete and must not be drawn into. Nothing
// happens while the twin is bound.
void Framebuffer::releaseDepthStencil() const
{
    if (!_twin || _storageReleased || boundName() == _twin) return;
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, 0, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    _storageReleased = true;
}

void Framebuffer::holdDepthStencil() const
{
    if (!_storageReleased) return;
    _storageReleased = false;
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, _width, _height);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    // New storage holds anything: start it as a new buffer would be.
    unsigned bound = boundName();
    glBindFramebuffer(GL_FRAMEBUFFER, _twin);
    GLboolean depthMask = GL_TRUE;
    GLint stencilMask = 0xFF;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    // glClear obeys the scissor and the write masks, so they are opened for the clear and put back
    // afterwards. ClipStack remembers the scissor state it set and would not notice a change left
    // behind here.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearDepthf(1.f);
    glClearStencil(0);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDepthMask(depthMask);
    glStencilMask(static_cast<GLuint>(stencilMask));
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, bound);
}

void Framebuffer::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, _plain); }

// Reading the plain framebuffer also gives what was drawn through the twin, as both share the
// colour buffer.
bool Framebuffer::readPixels(std::vector<uint8_t>& out) const { return readBound(_plain, _width, _height, out); }

// glFlush starts the work without waiting for it to end; reading pixels does wait.
void Framebuffer::submit() const { glFlush(); }

void Framebuffer::bindWindow() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

bool Framebuffer::readWindowPixels(int width, int height, std::vector<uint8_t>& out)
{
    return readBound(0, width, height, out);
}

} // namespace eng
