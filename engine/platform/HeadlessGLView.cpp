// EGL with no surface: one context for the process, drawing into an off-screen
// framebuffer of the frame size, its colour BGRA where the GL takes it. A twin
// framebuffer with the same colour buffer and a depth-stencil buffer takes
// over only while a stencil clip needs it: the software GL fills much faster
// without one (see Renderer::setStencilOnDemand).
#include "engine/base/Log.h"
#include "engine/platform/GLView.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace eng {

namespace {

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
    if (e.tried) return e.ok;
    e.tried = true;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) e.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (e.display == EGL_NO_DISPLAY) e.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (e.display == EGL_NO_DISPLAY || !eglInitialize(e.display, &major, &minor)) {
        logError("GLView: EGL does not start (error 0x%x)", eglGetError());
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    GLContextAttrs a = GLView::getGLContextAttrs();
    const EGLint configAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, a.redBits, EGL_GREEN_SIZE,
                                  a.greenBits, EGL_BLUE_SIZE, a.blueBits, EGL_ALPHA_SIZE, a.alphaBits,
                                  EGL_DEPTH_SIZE, a.depthBits, EGL_STENCIL_SIZE, a.stencilBits, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(e.display, configAttrs, &config, 1, &count);
    const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    e.context = eglCreateContext(e.display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttrs);
    if (e.context == EGL_NO_CONTEXT) {
        logError("GLView: no GL ES 2 context (error 0x%x)", eglGetError());
        return false;
    }
    if (!eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, e.context)) {
        logError("GLView: surfaceless context cannot be made current (error 0x%x)", eglGetError());
        return false;
    }
    e.ok = true;
    return true;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAKEOVER_HEADLESS_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(MAKEOVER_HEADLESS_UNDER_ASAN)
// LeakSanitizer's thread tracer (this compiler's, on this C library) crashes
// at exit now and then, reading the main thread's dynamic thread-local
// storage, once the software GL has drawn into a framebuffer without a
// depth-stencil buffer; no memory is at fault. The sanitizer build draws
// with the buffer attached, as the window does.
constexpr bool kStencilOnDemand = false;
#else
constexpr bool kStencilOnDemand = true;
#endif

class HeadlessGLView : public GLView {
public:
    bool start(const Size& frameSize)
    {
        if (!startEgl()) return false;
        _frameSize = frameSize;
        _designSize = frameSize;
        updateDesignResolution();
        int w = static_cast<int>(frameSize.width), h = static_cast<int>(frameSize.height);
        glGenFramebuffers(1, &_fbo);
        glGenRenderbuffers(1, &_depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        // BGRA colour where the GL takes it (its fastest fills are into BGRA): a
        // texture, as GL ES 2 has no BGRA renderbuffer.
        if (!(kStencilOnDemand && attachColorTexture(GL_BGRA_EXT, w, h)) && !attachColorRenderbuffer(w, h)) {
            logError("GLView: the off-screen framebuffer is incomplete");
            return false;
        }
        if (!kStencilOnDemand) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
            logError("GLView: the off-screen framebuffer is incomplete");
            return false;
        }
        // Its twin with the depth-stencil buffer, for frames with stencil clips.
        glGenFramebuffers(1, &_fboStencil);
        glBindFramebuffer(GL_FRAMEBUFFER, _fboStencil);
        if (_colorIsTexture) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color, 0);
        else glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            Renderer::setStencilOnDemand(_fbo, _fboStencil);
        } else {
            logWarn("GLView: the off-screen framebuffer takes no depth-stencil buffer; stencil clips will not clip");
            glDeleteFramebuffers(1, &_fboStencil);
            _fboStencil = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        return true;
    }

    ~HeadlessGLView() override
    {
        if (!egl().ok) return;
        Renderer::setStencilOnDemand(_fbo, 0);
        if (_fbo) glDeleteFramebuffers(1, &_fbo);
        if (_fboStencil) glDeleteFramebuffers(1, &_fboStencil);
        if (_color && _colorIsTexture) glDeleteTextures(1, &_color);
        else if (_color) glDeleteRenderbuffers(1, &_color);
        if (_depthStencil) glDeleteRenderbuffers(1, &_depthStencil);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    bool isOpenGLReady() const override { return _fbo != 0; }
    void makeCurrent() override { glBindFramebuffer(GL_FRAMEBUFFER, _fbo); }
    void swapBuffers() override { glFlush(); }
    unsigned getDefaultFramebuffer() const override { return _fbo; }
    Kind getKind() const override { return Kind::Headless; }

private:
    bool attachColorTexture(GLenum format, int w, int h)
    {
        while (glGetError() != GL_NO_ERROR) {
        }
        glGenTextures(1, &_color);
        glBindTexture(GL_TEXTURE_2D, _color);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color, 0);
        _colorIsTexture = true;
        if (glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            return true;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glDeleteTextures(1, &_color);
        _color = 0;
        _colorIsTexture = false;
        return false;
    }

    bool attachColorRenderbuffer(int w, int h)
    {
        glGenRenderbuffers(1, &_color);
        glBindRenderbuffer(GL_RENDERBUFFER, _color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _color);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    bool _colorIsTexture = false;
    GLuint _fbo = 0, _fboStencil = 0, _color = 0, _depthStencil = 0;
};

} // namespace

GLView* GLView::createHeadless(const Size& frameSize)
{
    limitSoftwareGLThreads();
    auto* v = new HeadlessGLView();
    if (!v->start(frameSize)) {
        v->release();
        return nullptr;
    }
    v->autorelease();
    return v;
}

} // namespace eng
