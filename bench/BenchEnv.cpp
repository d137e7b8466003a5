/*
 * Gives the benchmarks a common footing: one headless engine view started on first use, its GL
 * context moved on and off the calling thread, and sprites whose pixels and motion repeat exactly.
 * useEngineContext() must have succeeded before engine textures are made, and must be called again
 * after another path has taken the thread's context. The scratch folder, the clock and the context
 * record are created on first use and shared by the whole program.
 */
#include "bench/BenchEnv.h"

#include "tests/support/ScratchFolder.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

namespace bench {

namespace {

struct EngineGL {
    bool tried = false;
    bool ok = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

EngineGL& engineGL()
{
    static EngineGL gl;
    return gl;
}

} // namespace

const std::string& scratchDir()
{
    static ScratchFolder folder("makeover-bench");
    return folder.path();
}

eng::TestClock& clock()
{
    static eng::TestClock c(1700000000, 0);
    return c;
}

bool useEngineContext()
{
    EngineGL& gl = engineGL();
    if (!gl.tried) {
        // Set before the attempt, so a failed start is remembered and later calls return false
        // without trying again.
        gl.tried = true;
        eng::FileUtils::getInstance()->setWritablePath(scratchDir() + "/writable");
        eng::WallClock::set(&clock());
        eng::Director* d = eng::Director::getInstance();
        eng::Size frame(kFrameWidth, kFrameHeight);
        if (d->getOpenGLView()) {
            // Another benchmark made the view; it runs on the one headless context.
            d->getOpenGLView()->makeCurrent();
        } else {
            eng::GLView::setDefaultKind(eng::GLView::Kind::Headless, frame);
            eng::GLView* view = eng::GLView::createHeadless(frame);
            if (!view) return false;
            view->setDesignResolutionSize(frame.width, frame.height, eng::ResolutionPolicy::NO_BORDER);
            d->setOpenGLView(view);
        }
        // Remembers the context that is current now, whichever branch provided it; later calls
        // bind exactly this one again.
        gl.display = eglGetCurrentDisplay();
        gl.context = eglGetCurrentContext();
        gl.ok = gl.context != EGL_NO_CONTEXT && d->getRenderer()->isReady();
        return gl.ok;
    }
    if (!gl.ok) return false;
    // Binds without any surface, so drawing needs a framebuffer object of its own.
    return eglMakeCurrent(gl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, gl.context) == EGL_TRUE;
}

void releaseCurrentContext()
{
    EGLDisplay display = eglGetCurrentDisplay();
    // Without a current display there is no context to let go of, and eglMakeCurrent needs a valid
    // display.
    if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

double litFraction()
{
    std::vector<uint8_t> px(static_cast<size_t>(kFrameWidth) * kFrameHeight * 4);
    // A row is 640 * 4 = 2560 bytes, a multiple of 4, so rows arrive without padding and fit the
    // buffer exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, kFrameWidth, kFrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    size_t lit = 0;
    // Alpha is ignored: an opaque black pixel counts as unlit.
    for (size_t i = 0; i < px.size(); i += 4)
        if (px[i] | px[i + 1] | px[i + 2]) ++lit;
    return static_cast<double>(lit) / (static_cast<double>(kFrameWidth) * kFrameHeight);
}

std::vector<uint8_t> spritePixels(int size)
{
    std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // At size 4 the rim takes 12 of the 16 pixels and the fill the inner 4.
            bool rim = x == 0 || y == 0 || x == size - 1 || y == size - 1;
            uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = rim ? 255 : 250;
            p[1] = rim ? 255 : 180;
            p[2] = rim ? 255 : 60;
            p[3] = 255;
        }
    return px;
}

eng::Texture2D* makeTexture(int size)
{
    std::vector<uint8_t> px = spritePixels(size);
    eng::Image img;
    img.initWithRawData(px.data(), size, size);
    auto* tex = new eng::Texture2D();
    tex->initWithImage(&img);
    tex->autorelease();
    return tex;
}

SpriteField::SpriteField(int count, int spriteSize) : _size(spriteSize)
{
    // A fixed LCG keeps every path and every run on the same paths.
    uint32_t seed = 12345u;
    auto next = [&seed] {
        // Unsigned overflow wraps by definition, so the sequence is the same on every platform.
        // The upper 24 bits fit a float exactly, which keeps the result in [0, 1).
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    auto n = static_cast<size_t>(count);
    _x.resize(n);
    _y.resize(n);
    _vx.resize(n);
    _vy.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // The order of these four draws is part of the sequence; swapping them changes every path.
        // Speeds run from -200 up to just under 200 pixels a second.
        _x[i] = next() * kFrameWidth;
        _y[i] = next() * kFrameHeight;
        _vx[i] = (next() - 0.5f) * 400.f;
        _vy[i] = (next() - 0.5f) * 400.f;
    }
}

void SpriteField::step(float dt)
{
    const float w = kFrameWidth, h = kFrameHeight;
    for (size_t i = 0; i < _x.size(); ++i) {
        float x = _x[i] + _vx[i] * dt, y = _y[i] + _vy[i] * dt;
        // One correction is enough while a step is shorter than the frame: at 1/60 s a sprite
        // moves at most about 3.3 pixels. From 639, a move of 3 gives 642, which wraps to 2.
        if (x < 0) x += w;
        else if (x >= w) x -= w;
        if (y < 0) y += h;
        else if (y >= h) y -= h;
        _x[i] = x;
        _y[i] = y;
    }
}

} // namespace bench
