/*
 * Makes off-screen GL framebuffers with a colour texture and recycles the buffers of dropped ones.
 * A dropped target's framebuffer goes into a static list of spares, oldest first; the next request
 * with the same width, height and depth-stencil choice takes it out again and gets it cleared.
 * Ownership moves with the GL names: whoever gives one up sets its own field to zero, so a name is
 * freed once. Spares leave the list by reuse, by eviction when it is full, by ageing once a frame
 * or by a purge. Drawing goes between begin and end, which stack the previous framebuffer and
 * viewport.
 */
#include "engine/render/RenderTarget.h"

#include "engine/base/Log.h"
#include "engine/render/GL.h"
#include "engine/render/Texture2D.h"

#include <algorithm>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAKEOVER_ASAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define MAKEOVER_ASAN 1
#endif

#ifdef MAKEOVER_ASAN
// The software GL's compiler library keeps thread-locals in dynamic TLS; the
// leak checker misreads the size of such a block under this C library, scans
// a wild range at exit and either crashes or misses what the block holds.
// Options given in ASAN_OPTIONS still come on top of this.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace eng {

namespace {

// Buffers without a target. The list owns them and holds one reference on the texture if there is
// one.
struct Spare {
    int width, height;
    bool depthStencil;
    unsigned fbo, depthBuffer;
    Texture2D* texture; // null when something still showed the old picture
    // Starts at 0 and is raised by ageSpares, so it counts the calls since the target was dropped.
    int idleFrames;
};

bool s_keeping = true;

std::vector<Spare>& spares()
{
    static std::vector<Spare> list;
    return list;
}

// A zero name means there is nothing to free, as with the depth buffer of a target made without
// one.
void freeBuffers(unsigned fbo, unsigned depthBuffer)
{
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (depthBuffer) glDeleteRenderbuffers(1, &depthBuffer);
}

// Frees what the entry holds but leaves the entry in the list; the caller must erase it or clear
// the list, or the names would be freed twice.
void freeSpare(const Spare& s)
{
    freeBuffers(s.fbo, s.depthBuffer);
    if (s.texture) s.texture->release();
}

} // namespace

RenderTarget* RenderTarget::create(int width, int height, bool depthStencil)
{
    if (width <= 0 || height <= 0) {
        logError("RenderTexture: cannot make a %dx%d texture", width, height);
        return nullptr;
    }
    auto& list = spares();
    // The depth-stencil choice has to match as well as the size, because those attachments stay on
    // the kept framebuffer and are not set up again below.
    auto it = std::find_if(list.begin(), list.end(), [&](const Spare& s) {
        return s.width == width && s.height == height && s.depthStencil == depthStencil;
    });
    // A picture nobody kept is as good as a new texture once cleared below, and
    // skips the allocation and first touch of a new one.
    Texture2D* tex = it != list.end() ? it->texture : nullptr;
    if (tex) {
        // The spare's reference passes to the new target, so no retain is needed. Clearing the
        // field keeps the entry from claiming the same texture.
        it->texture = nullptr;
        // The last user may have changed these settings on the texture, so they go back to what a
        // fresh target has.
        tex->setPremultipliedAlpha(true);
        tex->setTexParameters({GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
        tex->setPath("");
    } else {
        tex = new Texture2D();
        // On failure a matching spare without a texture is still in the list, untouched, and can
        // serve a later request.
        if (!tex->initWithData(nullptr, width, height, true)) {
            logError("RenderTexture: cannot make a %dx%d texture", width, height);
            tex->release();
            return nullptr;
        }
    }
    auto* t = new RenderTarget();
    t->_width = width;
    t->_height = height;
    t->_texture = tex;

    GLint previous = 0;
    // Creating a target may happen in the middle of other drawing, so the framebuffer bound now is
    // put back before returning.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    if (it != list.end()) {
        t->_fbo = it->fbo;
        t->_depthStencil = it->depthBuffer;
        // The names have been copied out by now; erasing makes the iterator invalid, so nothing
        // below may use it.
        list.erase(it);
        glBindFramebuffer(GL_FRAMEBUFFER, t->_fbo);
    } else {
        glGenFramebuffers(1, &t->_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t->_fbo);
        if (depthStencil) {
            glGenRenderbuffers(1, &t->_depthStencil);
            glBindRenderbuffer(GL_RENDERBUFFER, t->_depthStencil);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
            // One packed buffer serves both attachment points: 24 bits of depth and 8 of stencil
            // per pixel.
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->_depthStencil);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t->_depthStencil);
        }
    }
    // Needed for a reused framebuffer too: its colour attachment may be a texture that stayed with
    // somebody else, while this target has a new one.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex->getName(), 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        // A new target is fully transparent. Its stencil needs no clearing: each
        // clip clears the bit it takes, and nothing tests depth.
        GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        // glClear obeys the scissor box and the colour mask, so with either in force parts of a
        // recycled picture would show through.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        if (scissor) glEnable(GL_SCISSOR_TEST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logError("RenderTexture: the %dx%d framebuffer is incomplete (0x%x)", width, height, status);
        // The destructor frees the framebuffer, the depth buffer and the texture reference, as the
        // target owns them by now.
        delete t;
        return nullptr;
    }
    return t;
}

RenderTarget::~RenderTarget()
{
    freeBuffers(_fbo, _depthStencil);
    if (_texture) _texture->release();
}

// Moves the buffers into the spare list where possible, then deletes the object. A target whose
// begin has no matching end yet is not kept: its buffers are freed with it.
void RenderTarget::destroy(RenderTarget* target)
{
    if (!target) return;
    if (s_keeping && target->_saved.empty() && target->_fbo) {
        auto& list = spares();
        // The front is the oldest entry. With four spares kept, the first goes before the new one
        // is added, so the list stays at four.
        if (static_cast<int>(list.size()) >= kSpares) {
            freeSpare(list.front());
            list.erase(list.begin());
        }
        // Only the target holds the picture: no sprite, skin or cache shows it, so the next capture may draw over it.
        Texture2D* tex = target->_texture;
        // Mipmaps rule a texture out because drawing into its base level would leave the old
        // picture in the smaller levels.
        bool reusable = tex && tex->getReferenceCount() == 1 && !tex->hasMipmaps();
        list.push_back({target->_width, target->_height, target->_depthStencil != 0, target->_fbo,
                        target->_depthStencil, reusable ? tex : nullptr, 0});
        // These fields are emptied so that the destructor does not free what the list now owns. A
        // texture that is not reusable stays here and is released by it.
        if (reusable) target->_texture = nullptr;
        target->_fbo = 0;
        target->_depthStencil = 0;
    }
    delete target;
}

void RenderTarget::purgeSpares()
{
    for (const Spare& s : spares()) freeSpare(s);
    spares().clear();
}

int RenderTarget::spareCount() { return static_cast<int>(spares().size()); }

void RenderTarget::ageSpares()
{
    auto& list = spares();
    for (auto it = list.begin(); it != list.end();) {
        // A spare dropped with a count of 0 survives 15 calls and is freed on the 16th, when the
        // count passes kSpareFrames.
        if (++it->idleFrames > kSpareFrames) {
            freeSpare(*it);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

// Turning this off also empties the list at once, so no kept name outlives the switch.
void RenderTarget::setKeepingSpares(bool on)
{
    s_keeping = on;
    if (!on) purgeSpares();
}

void RenderTarget::begin()
{
    // The state is stacked per target, so the same target can be begun again before its first end.
    Saved s;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.fbo);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    _saved.push_back(s);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glViewport(0, 0, _width, _height);
}

void RenderTarget::clear(const Color4F* clearColor, bool clearDepthStencil, float depth, int stencil)
{
    // Asking for a depth-stencil clear on a target without that buffer is ignored; if no colour is
    // asked for either, no GL state changes.
    bool ds = clearDepthStencil && _depthStencil != 0;
    if (!clearColor && !ds) return;
    GLbitfield bits = 0;
    if (clearColor) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(clearColor->r, clearColor->g, clearColor->b, clearColor->a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (ds) {
        // glClear writes through these masks, so they are opened first or part of the buffer would
        // keep its old values.
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearDepthf(depth);
        glClearStencil(stencil);
        bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    glClear(bits);
}

void RenderTarget::end()
{
    // An end without a begin does nothing.
    if (_saved.empty()) return;
    Saved s = _saved.back();
    _saved.pop_back();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(s.fbo));
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
}

bool RenderTarget::readPixels(std::vector<uint8_t>& out) const
{
    // Widening before the multiplication keeps large sizes from overflowing int. A 3x2 target
    // gives 3 * 2 * 4 = 24 bytes, and rows of 4-byte pixels need no padding at a pack alignment of
    // 4.
    out.resize(static_cast<size_t>(_width) * _height * 4);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return true;
}

} // namespace eng
