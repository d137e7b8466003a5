// An off-screen target to draw into: a colour texture (RGBA8888, premultiplied
// alpha) and, if asked, a depth 24 + stencil 8 buffer, which the framebuffer
// takes on demand (see Framebuffer): only a stencil clip drawn into the target
// pays for it.
//
// Captures make and drop targets of the same few sizes over and over; the
// framebuffer and depth-stencil buffer of a dropped target are kept (a few,
// see kSpares) and handed to the next target of that size, and so is its
// colour texture when nothing else holds it (cleared, so the new target still
// starts transparent). A texture that something still shows outlives its
// target and is never handed on. The texture cache's drops free the spares,
// and so does a quarter second without a capture of their size: a one-off
// capture (an album picture) gives its memory back soon.
//
// The same goes for the pixels a capture is read back into: when the picture
// made of them goes, they are kept for the next read-back of that size (a
// fresh picture of a screen's size costs the kernel's page faults for every
// page, several times the read itself), aged and freed with the spares.
#pragma once

#include "engine/base/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

class Framebuffer;
class Renderer;
class Texture2D;

class RenderTarget {
public:
    static constexpr int kSpares = 4;
    static constexpr int kSpareFrames = 15;
    static constexpr int kKeptPixels = 2;

    // Null, with a log line, for a size of 0 or beyond the GL limit, or an
    // incomplete framebuffer. The new texture is transparent.
    static RenderTarget* create(int width, int height, bool depthStencil);
    // Gives the target up (its buffers may serve the next one of the size).
    static void destroy(RenderTarget* target);
    // Frees every kept buffer. Whoever ends the GL context calls it first (the
    // director does when it resets, purges or goes).
    static void purgeSpares();
    static int spareCount();
    // Once a frame: frees the spares no capture took for kSpareFrames frames.
    static void ageSpares();
    // Off: targets free their buffers when they go (at the end of a program,
    // when what still holds render textures lets go after GL cleaning is done).
    static void setKeepingSpares(bool on);

    // Room for a read-back of `bytes` bytes: kept pixels of that size when
    // there are any (their contents are stale), else a new buffer.
    static std::vector<uint8_t> takePixels(size_t bytes);
    // Keeps the pixels of a picture that goes, for takePixels (kKeptPixels,
    // the oldest dropped first); any thread.
    static void keepPixels(std::vector<uint8_t>&& pixels);
    static int keptPixelsCount();

    Texture2D* getTexture() const { return _texture; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    bool hasDepthStencil() const;
    const Framebuffer& getFramebuffer() const { return *_fb; }

    // Makes this the target of the renderer's draws that follow, with a
    // viewport of its size; end() puts back the target and viewport that were
    // there. Begin and end pair up and may nest across targets.
    void begin(Renderer& renderer);
    void end(Renderer& renderer);
    // Between begin and end, with no scissor in force: clears what is asked.
    void clear(const Color4F* color, bool depthStencil, float depth, int stencil);

    // Premultiplied RGBA rows, bottom row first.
    bool readPixels(std::vector<uint8_t>& out) const;

private:
    RenderTarget() = default;
    ~RenderTarget();

    int _width = 0, _height = 0;
    std::unique_ptr<Framebuffer> _fb;
    Texture2D* _texture = nullptr;
    int _open = 0; // begins not yet ended
};

} // namespace eng
