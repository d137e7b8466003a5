// The director: the scene stack, the frame loop and the engine's singletons.
//
// A scene change asked for during a frame (from a touch handler, a timer, an
// action) takes effect in the director's next mainLoop, after the scheduler ran
// and before drawing. Popping the last scene is refused with a log line.
#pragma once

#include "engine/base/Types.h"

#include <memory>
#include <vector>

namespace eng {

class ActionManager;
class EventDispatcher;
class GLView;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;
class TransitionScene;

class Director {
public:
    static Director* getInstance();
    static Director* getInstanceIfExists();

    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return _glView; }

    // Design resolution; without a view, the default frame size.
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    Scene* getRunningScene() const { return _runningScene; }
    size_t getSceneStackSize() const { return _stack.size(); }
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }

    // Stops / restarts the frame loop: nothing moves or draws while stopped.
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return _animating; }

    // One frame of dt seconds.
    void mainLoop(float dt);
    void drawScene();
    void setDrawEnabled(bool on) { _drawEnabled = on; }
    // Off: each frame is still visited (everything a visit does happens, render
    // textures still draw) but the screen is not drawn. For runs that read no
    // screen pixels, such as most tests: the GL's rasterising is most of a frame.
    void setScreenPixels(bool on) { _screenPixels = on; }
    bool hasScreenPixels() const { return _screenPixels; }
    unsigned getTotalFrames() const { return _totalFrames; }
    void setClearColor(const Color4F& c) { _clearColor = c; }

    // Asks the host to quit after this frame.
    void end() { _ended = true; }
    bool isEnded() const { return _ended; }

    // Ends every scene (at exit).
    void reset();
    // reset(), then drops every timer, action, listener and cached texture (between tests).
    void purgeAll();

    Scheduler* getScheduler() const { return _scheduler.get(); }
    ActionManager* getActionManager() const { return _actionManager.get(); }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher.get(); }
    Renderer* getRenderer() const { return _renderer.get(); }
    TextureCache* getTextureCache() const { return _textureCache.get(); }

    // Called by a finished transition.
    void finishTransition(TransitionScene* transition);

    ~Director();

private:
    Director();
    void setNextScene();
    void scheduleActionManager();

    GLView* _glView = nullptr;
    std::unique_ptr<Scheduler> _scheduler;
    std::unique_ptr<ActionManager> _actionManager;
    std::unique_ptr<EventDispatcher> _eventDispatcher;
    std::unique_ptr<Renderer> _renderer;
    std::unique_ptr<TextureCache> _textureCache;

    std::vector<Scene*> _stack; // retained
    Scene* _runningScene = nullptr; // retained
    Scene* _nextScene = nullptr;    // not retained; it is in the stack or held by a transition
    bool _sendCleanupToScene = false;
    bool _sceneChanged = false; // drop the pictures only the cache still holds once this frame's releases are done
    bool _animating = true;
    bool _drawEnabled = true;
    bool _screenPixels = true;
    bool _ended = false;
    unsigned _totalFrames = 0;
    Color4F _clearColor{0, 0, 0, 1};
};

} // namespace eng
