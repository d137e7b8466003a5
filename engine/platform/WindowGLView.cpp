// An SDL2 window with a GL ES 2 context. The mouse is the finger, Escape and
// Backspace are the back key, and losing focus sends the app to the background.
// A press with Ctrl held brings a second finger, mirrored about the point where
// the press began, so a Ctrl-drag pinches and twists.
#include "engine/base/Log.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/GLView.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace eng {

namespace {

// Turns SDL input into touches, back-key events and application calls. Finger 0 follows the mouse;
// finger 1 exists only between _mirrorDown being set and the button's release. Mouse positions are
// kept in frame pixels and converted to design points just before dispatch.
class WindowGLView : public GLView {
public:
    bool start(const std::string& title, const Size& frameSize)
    {
        _title = title;
        // On X11 the GL ES context only comes through EGL.
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        // SDL turns real touches into mouse events but not the reverse, so pollEvents() needs to
        // handle the mouse alone.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            logError("GLView: no display (%s)", SDL_GetError());
            return false;
        }
        GLContextAttrs a = getGLContextAttrs();
        // SDL applies these attributes when the window and context are created, so they all have
        // to be set before SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.redBits);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.greenBits);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blueBits);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alphaBits);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depthBits);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencilBits);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

        // The emulated screen, shrunk to fit the display if needed.
        int w = static_cast<int>(frameSize.width), h = static_cast<int>(frameSize.height);
        SDL_Rect bounds;
        if (SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
            // Shrinks but never enlarges, leaving 5% of the display free. A 640x960 frame on
            // 1366x728 usable pixels gets min(1, 2.03, 0.72) = 0.72, so the window opens at
            // 461x691.
            float fit = std::min(1.f, std::min(bounds.w * 0.95f / w, bounds.h * 0.95f / h));
            _windowScale = fit;
        }
        _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   static_cast<int>(w * _windowScale), static_cast<int>(h * _windowScale),
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (!_window) {
            logError("GLView: cannot open a window (%s)", SDL_GetError());
            return false;
        }
        _context = SDL_GL_CreateContext(_window);
        if (!_context) {
            logError("GLView: no GL ES 2 context (%s)", SDL_GetError());
            return false;
        }
        SDL_GL_SetSwapInterval(1);
        int dw = 0, dh = 0;
        // The frame size is what SDL really provides, not the size asked for: it differs when the
        // window was shrunk or when the display has more than one pixel per window unit.
        SDL_GL_GetDrawableSize(_window, &dw, &dh);
        _frameSize = Size(static_cast<float>(dw), static_cast<float>(dh));
        _designSize = _frameSize;
        updateDesignResolution();
        return true;
    }

    ~WindowGLView() override
    {
        // The context goes before the window it was created for. Both are null if start() stopped
        // early.
        if (_context) SDL_GL_DeleteContext(_context);
        if (_window) SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool isOpenGLReady() const override { return _context != nullptr; }
    void swapBuffers() override { SDL_GL_SwapWindow(_window); }
    Kind getKind() const override { return Kind::Window; }
    // Only marks the view closed, so the next pollEvents() returns false; the window itself stays
    // until the view is deleted.
    void end() override { _open = false; }

    bool pollEvents() override
    {
        SDL_Event e;
        EventDispatcher* d = _dispatcher;
        // Window coordinates are logical; the frame is in drawable pixels.
        int ww = 1, wh = 1;
        SDL_GetWindowSize(_window, &ww, &wh);
        // On a display with two pixels per unit, a 461-wide window has a 922-wide frame, so sx is
        // 2. Read again on each poll.
        float sx = _frameSize.width / static_cast<float>(ww), sy = _frameSize.height / static_cast<float>(wh);
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            // The loop goes on after a quit, so events already queued are still delivered before
            // false is returned.
            case SDL_QUIT: _open = false; break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    _mouseDown = true;
                    // Ctrl is sampled at the press only; pressing or letting go of it during the
                    // drag changes nothing.
                    _mirror = (SDL_GetModState() & KMOD_CTRL) != 0;
                    _mirrorDown = false;
                    _pressPoint = Vec2(e.button.x * sx, e.button.y * sy);
                    touch(d, EventTouch::EventCode::BEGAN, e.button.x * sx, e.button.y * sy);
                }
                break;
            case SDL_MOUSEMOTION:
                // Motion without a held button is hover and makes no touch.
                if (_mouseDown) moveFingers(d, Vec2(e.motion.x * sx, e.motion.y * sy));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && _mouseDown) {
                    _mouseDown = false;
                    const Vec2 p(e.button.x * sx, e.button.y * sy);
                    // Finger 1 lifts first, while _mirrorDown and the press point still describe
                    // it. If the drag never got far enough to bring it down, only finger 0 ends.
                    if (_mirrorDown) touch(d, EventTouch::EventCode::ENDED, mirrored(p), 1);
                    _mirror = _mirrorDown = false;
                    touch(d, EventTouch::EventCode::ENDED, p.x, p.y);
                }
                break;
            case SDL_KEYUP:
                // Acting on release gives one back event per press, since a held key repeats as
                // key-downs.
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE ||
                    e.key.keysym.sym == SDLK_AC_BACK) {
                    EventKeyboard ev(KeyCode::KEY_BACK, false);
                    if (d) d->dispatchEvent(&ev);
                }
                break;
            case SDL_WINDOWEVENT:
                // The flag keeps the calls paired: a second loss in a row is ignored, and so is a
                // focus gain with no loss before it, such as the one when the window first opens.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && !_background) {
                    _background = true;
                    if (Application* app = Application::getInstance()) app->applicationDidEnterBackground();
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && _background) {
                    _background = false;
                    if (Application* app = Application::getInstance()) app->applicationWillEnterForeground();
                }
                break;
            default: break;
            }
        }
        return _open;
    }

private:
    // Mouse-finger shorthand with id 0. The listener side gets both forms of the position: design
    // points, and the frame pixels they came from.
    void touch(EventDispatcher* d, EventTouch::EventCode code, float px, float py)
    {
        if (d) d->dispatchTouch(code, 0, frameToDesign(px, py), Vec2(px, py));
    }
    void touch(EventDispatcher* d, EventTouch::EventCode code, const Vec2& frame, int id)
    {
        d->dispatchTouch(code, id, frameToDesign(frame.x, frame.y), frame);
    }
    // Reflects through the press point, which stays the midpoint of the two fingers: pressed at
    // (100, 100) with the mouse at (130, 110), the second finger is at (70, 90).
    Vec2 mirrored(const Vec2& frame) const { return _pressPoint * 2 - frame; }

    // The mirrored finger comes down once the mouse is a little away from the
    // press point, so the two fingers never start at one point; the mouse's
    // finger has moved there first, so the pinch starts from what it shows.
    void moveFingers(EventDispatcher* d, const Vec2& frame)
    {
        if (_mirror && !_mirrorDown) {
            // Measured in design points, so the threshold feels the same at any scale; at scale 2
            // it is 48 frame pixels. Motion below it is dropped and finger 0 stays where it was
            // pressed, so a Ctrl-click with a slight wobble remains a plain tap. Once passed, the
            // fingers start at least 48 design points apart.
            if (frameToDesign(frame.x, frame.y).distance(frameToDesign(_pressPoint.x, _pressPoint.y)) < kMirrorStart) return;
            touch(d, EventTouch::EventCode::MOVED, frame, 0);
            touch(d, EventTouch::EventCode::BEGAN, mirrored(frame), 1);
            _mirrorDown = true;
            // Both fingers are already at this position, so a further MOVED would repeat it.
            return;
        }
        touch(d, EventTouch::EventCode::MOVED, frame, 0);
        if (_mirrorDown) touch(d, EventTouch::EventCode::MOVED, mirrored(frame), 1);
    }

    static constexpr float kMirrorStart = 24; // design points

    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    float _windowScale = 1.f;
    bool _open = true;
    bool _mouseDown = false;
    bool _mirror = false;     // this press brings a second finger
    bool _mirrorDown = false; // it is down
    Vec2 _pressPoint;         // frame pixels
    bool _background = false;
};

} // namespace

GLView* GLView::createWindow(const std::string& title, const Size& frameSize)
{
    limitSoftwareGLThreads();
    auto* v = new WindowGLView();
    if (!v->start(title, frameSize)) {
        // Deletes the view, and its destructor undoes whatever start() had managed to open.
        v->release();
        return nullptr;
    }
    v->autorelease();
    return v;
}

} // namespace eng
