// The GL view: the surface the director draws into, and the frame-to-design mapping.
//
// Two kinds: a window (SDL2, GL ES 2 through EGL) and a headless view (EGL with
// no surface, drawing into an off-screen framebuffer of the frame size). The
// host picks the kind and frame size before the game asks for its view.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <string>

namespace eng {

class EventDispatcher;
class Framebuffer;
class Image;

enum class ResolutionPolicy { EXACT_FIT, NO_BORDER, SHOW_ALL, FIXED_HEIGHT, FIXED_WIDTH };

struct GLContextAttrs {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8, depthBits = 24, stencilBits = 8;
};

class GLView : public Ref {
public:
    enum class Kind { Headless, Window };

    // What create() makes: set by the host before the application launches.
    static void setDefaultKind(Kind kind, const Size& frameSize);
    static Kind getDefaultKind();
    static Size getDefaultFrameSize();
    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    // The platform's view for this run; null (logged) when GL cannot start.
    static GLView* create(const std::string& title);
    static GLView* createHeadless(const Size& frameSize);
    static GLView* createWindow(const std::string& title, const Size& frameSize);

    virtual bool isOpenGLReady() const = 0;
    // Makes the view's frame the one drawn into.
    virtual void makeCurrent();
    virtual void swapBuffers() = 0;
    // The frame's framebuffer when it is off-screen (headless); null for the window's own.
    virtual const Framebuffer* getFramebuffer() const { return nullptr; }
    virtual Kind getKind() const = 0;
    // Window only: pumps events into the director; returns false once the window closed.
    virtual bool pollEvents() { return true; }
    // Where a window's input goes (the director's dispatcher, set when the view is given to it).
    void setEventDispatcher(EventDispatcher* dispatcher) { _dispatcher = dispatcher; }
    virtual void end() {}

    const Size& getFrameSize() const { return _frameSize; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return _designSize; }
    ResolutionPolicy getResolutionPolicy() const { return _policy; }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // Viewport in frame pixels, origin lower left.
    const Rect& getViewPortRect() const { return _viewport; }
    void applyViewport() const;

    // Frame pixels (origin top left) to design points (origin lower left).
    Vec2 frameToDesign(float px, float py) const;

    // Reads the last drawn frame (upright, straight alpha).
    bool readFrame(Image& out) const;
    bool saveFrame(const std::string& pngPath) const;

    const std::string& getTitle() const { return _title; }

    // The software GL's worker threads, unless the environment names a number:
    // it fills as fast with four as with one a core, on much less CPU.
    static constexpr int kSoftwareGLThreads = 4;

protected:
    GLView() = default;
    // Called before the GL starts (it reads its environment once).
    static void limitSoftwareGLThreads();
    void updateDesignResolution();

    std::string _title;
    Size _frameSize;
    Size _designSize;
    ResolutionPolicy _policy = ResolutionPolicy::NO_BORDER;
    float _scaleX = 1, _scaleY = 1;
    Rect _viewport;
    EventDispatcher* _dispatcher = nullptr;
};

} // namespace eng
