// EGL with no surface: one context for the process, drawing into an off-screen
// framebuffer of the frame size. Its colour is BGRA and its depth-stencil
// buffer is attached only while a stencil clip needs it: the software GL has
// fast paths for both (see Renderer::setStencilOnDemand).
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
        if (!attachColor(GL_BGRA_EXT, w, h) && !attachColor(GL_RGBA, w, h)) {
            logError("GLView: the off-screen framebuffer is incomplete");
            return false;
        }
        // Complete with the stencil too, or it stays attached for good.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
        bool withStencil = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (withStencil) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            Renderer::setStencilOnDemand(_fbo, _depthStencil);
        } else {
            logWarn("GLView: the off-screen framebuffer takes no depth-stencil buffer; stencil clips will not clip");
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        return true;
    }

    ~HeadlessGLView() override
    {
        if (!egl().ok) return;
        Renderer::setStencilOnDemand(_fbo, 0);
        if (_fbo) glDeleteFramebuffers(1, &_fbo);
        if (_color) glDeleteTextures(1, &_color);
        if (_depthStencil) glDeleteRenderbuffers(1, &_depthStencil);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    bool isOpenGLReady() const override { return _fbo != 0; }
    void makeCurrent() override { glBindFramebuffer(GL_FRAMEBUFFER, _fbo); }
    void swapBuffers() override { glFlush(); }
    unsigned getDefaultFramebuffer() const override { return _fbo; }
    Kind getKind() const override { return Kind::Headless; }

private:
    bool attachColor(GLenum format, int w, int h)
    {
        while (glGetError() != GL_NO_ERROR) {
        }
        if (!_color) glGenTextures(1, &_color);
        glBindTexture(GL_TEXTURE_2D, _color);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color, 0);
        return glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    GLuint _fbo = 0, _color = 0, _depthStencil = 0; // colour: a texture
};

} // namespace

GLView* GLView::createHeadless(const Size& frameSize)
{
    auto* v = new HeadlessGLView();
    if (!v->start(frameSize)) {
        v->release();
        return nullptr;
    }
    v->autorelease();
    return v;
}

} // namespace eng
