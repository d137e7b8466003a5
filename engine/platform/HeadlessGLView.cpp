// EGL with no surface: one context for the process, drawing into an off-screen
// framebuffer of the frame size that takes its depth-stencil buffer on demand
// (see Framebuffer).
#include "engine/base/Log.h"
#include "engine/platform/GLView.h"
#include "engine/render/Framebuffer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <memory>

namespace eng {

namespace {

// One display and context serve every headless view in the process, so they live outside the view
// and outlast it.
struct EglContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    bool tried = false;
    bool ok = false;
};

EglContext& egl()
{
    static EglContext ctx;
    return ctx;
}

bool startEgl()
{
    EglContext& e = egl();
    // EGL is started once. A failure is remembered too: later calls return false without another
    // attempt or log line, and context attributes changed after the first call have no effect.
    if (e.tried) return e.ok;
    e.tried = true;
    // An extension entry point has to be looked up at run time. When it is absent, or gives no
    // display, the default display is tried instead.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) e.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (e.display == EGL_NO_DISPLAY) e.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (e.display == EGL_NO_DISPLAY || !eglInitialize(e.display, &major, &minor)) {
        logError("GLView: EGL does not start (error 0x%x)", eglGetError());
        return false;
    }
    // eglCreateContext makes a context for the API bound on this thread, so the binding has to
    // come first.
    eglBindAPI(EGL_OPENGL_ES_API);
    GLContextAttrs a = GLView::getGLContextAttrs();
    const EGLint configAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, a.redBits, EGL_GREEN_SIZE,
                                  a.greenBits, EGL_BLUE_SIZE, a.blueBits, EGL_ALPHA_SIZE, a.alphaBits,
                                  EGL_DEPTH_SIZE, a.depthBits, EGL_STENCIL_SIZE, a.stencilBits, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(e.display, configAttrs, &config, 1, &count);
    const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // With no matching config, count stays 0 and the context is made without one. That is enough
    // here because no EGL surface is ever created and the framebuffer brings its own buffers.
    e.context = eglCreateContext(e.display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttrs);
    if (e.context == EGL_NO_CONTEXT) {
        logError("GLView: no GL ES 2 context (error 0x%x)", eglGetError());
        return false;
    }
    // The context becomes current on the calling thread only, so GL calls for the view belong on
    // that thread.
    if (!eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, e.context)) {
        logError("GLView: surfaceless context cannot be made current (error 0x%x)", eglGetError());
        return false;
    }
    e.ok = true;
    return true;
}

class HeadlessGLView : public GLView {
public:
    // EGL comes first because the framebuffer needs a current context. The design size starts
    // equal to the frame size, giving scale 1 until the game sets its own.
    bool start(const Size& frameSize)
    {
        if (!startEgl()) return false;
        _frameSize = frameSize;
        _designSize = frameSize;
        updateDesignResolution();
        _frame = Framebuffer::createWithOwnColor(static_cast<int>(frameSize.width), static_cast<int>(frameSize.height),
                                                 Framebuffer::DepthStencil::OnDemand);
        if (!_frame) {
            logError("GLView: the off-screen framebuffer is incomplete");
            return false;
        }
        _frame->bind();
        return true;
    }

    ~HeadlessGLView() override
    {
        // A fence exists only if throttle() found all three functions, so _destroySync is set
        // whenever _inFlight is. The framebuffer goes after this body, with the context still in
        // place.
        if (_inFlight != EGL_NO_SYNC_KHR) _destroySync(egl().display, _inFlight);
    }

    bool isOpenGLReady() const override { return _frame != nullptr; }
    void swapBuffers() override
    {
        // Submit before throttle(), so that the new fence stands behind this frame's commands.
        _frame->submit();
        throttle();
    }
    const Framebuffer* getFramebuffer() const override { return _frame.get(); }
    Kind getKind() const override { return Kind::Headless; }

private:
    // A window's swap keeps at most one frame queued behind the one on show;
    // with no swap the software GL would queue frame after frame, each holding
    // the memory of its draws until its workers get to it. So a frame waits
    // here for the one before it to be drawn.
    void throttle()
    {
        if (!_syncTried) {
            _syncTried = true;
            _createSync = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
            _waitSync = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
            _destroySync = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
        }
        // Without the fence functions frames simply run unthrottled.
        if (!_createSync || !_waitSync || !_destroySync) return;
        EGLDisplay display = egl().display;
        EGLSyncKHR previous = _inFlight;
        // The new fence is made before waiting on the old one. Frame 1 leaves fence A and returns
        // at once; frame 2 leaves B and waits for A; frame 3 leaves C and waits for B. Should
        // creation fail, the next swap finds no fence and skips its wait.
        _inFlight = _createSync(display, EGL_SYNC_FENCE_KHR, nullptr);
        if (previous == EGL_NO_SYNC_KHR) return;
        _waitSync(display, previous, 0, EGL_FOREVER_KHR);
        _destroySync(display, previous);
    }

    std::unique_ptr<Framebuffer> _frame;
    bool _syncTried = false;
    PFNEGLCREATESYNCKHRPROC _createSync = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC _waitSync = nullptr;
    PFNEGLDESTROYSYNCKHRPROC _destroySync = nullptr;
    EGLSyncKHR _inFlight = EGL_NO_SYNC_KHR;
};

} // namespace

GLView* GLView::createHeadless(const Size& frameSize)
{
    limitSoftwareGLThreads();
    auto* v = new HeadlessGLView();
    if (!v->start(frameSize)) {
        // Drops the only reference, which deletes the half-started view.
        v->release();
        return nullptr;
    }
    v->autorelease();
    return v;
}

} // namespace eng
