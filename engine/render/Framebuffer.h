// A framebuffer: a colour buffer and, if asked, a depth 24 + stencil 8 buffer.
// Render targets draw into one over their texture; the headless view's frame
// is one with a colour buffer of its own.
//
// The software GL fills a framebuffer without a depth-stencil buffer two to
// three times faster, even with both tests off. So one that only may need the
// buffer (a stencil clip) takes it on demand: the plain framebuffer holds the
// colour alone, and a twin framebuffer holds the same colour with the
// depth-stencil buffer. The renderer switches to the twin at the first stencil
// clip drawn into it and back when the frame, or the drawing into the target,
// ends (Renderer::needStencil).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

class Framebuffer {
public:
    enum class DepthStencil { None, Always, OnDemand };

    // Draws into `colorTexture` (w x h), which stays its owner's. Null, with a
    // log line, when the GL finds the framebuffer incomplete.
    static std::unique_ptr<Framebuffer> create(unsigned colorTexture, int width, int height, DepthStencil ds);
    // With a colour buffer of its own: BGRA where the GL draws into it (its
    // fastest fills), RGBA otherwise.
    static std::unique_ptr<Framebuffer> createWithOwnColor(int width, int height, DepthStencil ds);
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    // Points both framebuffers at another texture of the same size; false
    // (and nothing changed that the GL would draw into) when it is refused.
    bool setColorTexture(unsigned texture);

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    // The framebuffer without the depth-stencil buffer (the only one when
    // there is no twin).
    unsigned getName() const { return _plain; }
    // The one with the depth-stencil buffer; 0 when there is none.
    unsigned getStencilName() const;
    bool hasDepthStencil() const { return _depthStencil != 0; }
    bool hasStencilTwin() const { return _twin != 0; }
    // The twin's depth-stencil storage can go while nothing clips (the
    // screen's between scenes: 2.4 MB at 640x960) and comes back, cleared,
    // before the twin is drawn into again. Both leave the bound framebuffer.
    void releaseDepthStencil() const;
    void holdDepthStencil() const;
    bool holdsDepthStencil() const { return _twin != 0 && !_storageReleased; }

    void bind() const;
    // Hands what was drawn to the GL to finish (an off-screen frame has no swap).
    void submit() const;
    // The colour, RGBA rows bottom first (premultiplied, as drawn). `out` is
    // resized; a buffer of the right size is filled in place.
    bool readPixels(std::vector<uint8_t>& out) const;

    // The window's own framebuffer (name 0).
    static void bindWindow();
    static bool readWindowPixels(int width, int height, std::vector<uint8_t>& out);
    static unsigned boundName();

private:
    Framebuffer() = default;
    bool build(DepthStencil ds);
    bool attachOwnColor();

    int _width = 0, _height = 0;
    unsigned _plain = 0, _twin = 0, _depthStencil = 0;
    unsigned _color = 0; // the texture or renderbuffer drawn into
    bool _colorIsTexture = true;
    bool _ownsColor = false;
    mutable bool _storageReleased = false;
};

} // namespace eng
