#include "engine/render/RenderTarget.h"

#include "engine/base/Log.h"
#include "engine/render/Framebuffer.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <atomic>
#include <mutex>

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

struct Spare {
    int width, height;
    bool depthStencil;
    std::unique_ptr<Framebuffer> fb;
    Texture2D* texture; // null when something still showed the old picture
    // Starts at 0 and is raised by ageSpares, so it counts the calls since the target was dropped.
    int idleFrames;
};

std::atomic<bool> s_keeping{true};

std::vector<Spare>& spares()
{
    static std::vector<Spare> list;
    return list;
}

// Pictures may go on any thread; the read-backs and the ageing are the main thread's.
struct KeptPixels {
    std::mutex lock;
    struct Buffer {
        std::vector<uint8_t> pixels;
        int idleFrames;
    };
    std::vector<Buffer> buffers;
};

KeptPixels& keptPixels()
{
    // Never destroyed: a picture may still go while statics are torn down at exit.
    static auto* kept = new KeptPixels();
    return *kept;
}

void freeSpare(Spare& s)
{
    s.fb.reset();
    if (s.texture) s.texture->release();
    s.texture = nullptr;
}

} // namespace

RenderTarget* RenderTarget::create(int width, int height, bool depthStencil)
{
    if (width <= 0 || height <= 0) {
        logError("RenderTexture: cannot make a %dx%d texture", width, height);
        return nullptr;
    }
    auto& list = spares();
    auto it = std::find_if(list.begin(), list.end(), [&](const Spare& s) {
        return s.width == width && s.height == height && s.depthStencil == depthStencil;
    });
    // A picture nobody kept is as good as a new texture once cleared below, and
    // skips the allocation and first touch of a new one.
    Texture2D* tex = it != list.end() ? it->texture : nullptr;
    if (tex) {
        it->texture = nullptr;
        tex->setPremultipliedAlpha(true);
        tex->setTexParameters({GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
        tex->setPath("");
    } else {
        tex = new Texture2D();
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
    if (it != list.end()) {
        t->_fb = std::move(it->fb);
        list.erase(it);
        if (!t->_fb->setColorTexture(tex->getName())) t->_fb.reset();
    }
    if (!t->_fb) {
        t->_fb = Framebuffer::create(tex->getName(), width, height,
                                     depthStencil ? Framebuffer::DepthStencil::OnDemand : Framebuffer::DepthStencil::None);
    }
    if (!t->_fb) {
        logError("RenderTexture: the %dx%d framebuffer is incomplete", width, height);
        delete t;
        return nullptr;
    }
    // A new target is fully transparent. Its stencil needs no clearing: each
    // clip clears the bit it takes, and nothing tests depth.
    unsigned previous = Framebuffer::boundName();
    t->_fb->bind();
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
    return t;
}

RenderTarget::~RenderTarget()
{
    _fb.reset();
    if (_texture) _texture->release();
}

bool RenderTarget::hasDepthStencil() const { return _fb && _fb->hasDepthStencil(); }

void RenderTarget::destroy(RenderTarget* target)
{
    if (!target) return;
    if (s_keeping && target->_open == 0 && target->_fb) {
        auto& list = spares();
        if (static_cast<int>(list.size()) >= kSpares) {
            freeSpare(list.front());
            list.erase(list.begin());
        }
        // Only the target holds the picture: no sprite, skin or cache shows it, so the next capture may draw over it.
        Texture2D* tex = target->_texture;
        bool reusable = tex && tex->getReferenceCount() == 1 && !tex->hasMipmaps();
        list.push_back({target->_width, target->_height, target->_fb->hasDepthStencil(), std::move(target->_fb),
                        reusable ? tex : nullptr, 0});
        if (reusable) target->_texture = nullptr;
    }
    delete target;
}

void RenderTarget::purgeSpares()
{
    for (Spare& s : spares()) freeSpare(s);
    spares().clear();
    std::vector<KeptPixels::Buffer> gone;
    KeptPixels& kept = keptPixels();
    std::lock_guard<std::mutex> hold(kept.lock);
    gone.swap(kept.buffers);
}

int RenderTarget::spareCount() { return static_cast<int>(spares().size()); }

void RenderTarget::ageSpares()
{
    auto& list = spares();
    for (auto it = list.begin(); it != list.end();) {
        if (++it->idleFrames > kSpareFrames) {
            freeSpare(*it);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    KeptPixels& kept = keptPixels();
    std::lock_guard<std::mutex> hold(kept.lock);
    auto& buffers = kept.buffers;
    buffers.erase(std::remove_if(buffers.begin(), buffers.end(),
                                 [](KeptPixels::Buffer& b) { return ++b.idleFrames > kSpareFrames; }),
                  buffers.end());
}

std::vector<uint8_t> RenderTarget::takePixels(size_t bytes)
{
    std::vector<uint8_t> pixels;
    {
        KeptPixels& kept = keptPixels();
        std::lock_guard<std::mutex> hold(kept.lock);
        auto& buffers = kept.buffers;
        // The newest first: the one most likely still in the cache.
        auto it = std::find_if(buffers.rbegin(), buffers.rend(),
                               [bytes](const KeptPixels::Buffer& b) { return b.pixels.size() == bytes; });
        if (it != buffers.rend()) {
            pixels.swap(it->pixels);
            buffers.erase(std::next(it).base());
        }
    }
    if (pixels.size() != bytes) pixels.resize(bytes);
    return pixels;
}

void RenderTarget::keepPixels(std::vector<uint8_t>&& pixels)
{
    if (!s_keeping || pixels.empty()) return;
    std::vector<uint8_t> dropped;
    KeptPixels& kept = keptPixels();
    std::lock_guard<std::mutex> hold(kept.lock);
    auto& buffers = kept.buffers;
    if (static_cast<int>(buffers.size()) >= kKeptPixels) {
        dropped.swap(buffers.front().pixels);
        buffers.erase(buffers.begin());
    }
    buffers.push_back({std::move(pixels), 0});
}

int RenderTarget::keptPixelsCount()
{
    KeptPixels& kept = keptPixels();
    std::lock_guard<std::mutex> hold(kept.lock);
    return static_cast<int>(kept.buffers.size());
}

// Turning this off also empties the list at once, so no kept name outlives the switch.
void RenderTarget::setKeepingSpares(bool on)
{
    s_keeping = on;
    if (!on) purgeSpares();
}

void RenderTarget::begin(Renderer& renderer)
{
    renderer.beginTarget(*_fb);
    ++_open;
}

void RenderTarget::clear(const Color4F* clearColor, bool clearDepthStencil, float depth, int stencil)
{
    if (clearColor) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(clearColor->r, clearColor->g, clearColor->b, clearColor->a);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (!clearDepthStencil || !_fb->hasDepthStencil()) return;
    // The depth-stencil buffer is the twin's: clear it there, and draw on where we were.
    unsigned bound = Framebuffer::boundName();
    unsigned withStencil = _fb->getStencilName();
    if (bound != withStencil) glBindFramebuffer(GL_FRAMEBUFFER, withStencil);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearDepthf(depth);
    glClearStencil(stencil);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (bound != withStencil) glBindFramebuffer(GL_FRAMEBUFFER, bound);
}

void RenderTarget::end(Renderer& renderer)
{
    if (_open == 0) return;
    --_open;
    renderer.endTarget();
}

bool RenderTarget::readPixels(std::vector<uint8_t>& out) const { return _fb->readPixels(out); }

} // namespace eng
