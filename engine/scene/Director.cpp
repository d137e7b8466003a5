#include "engine/scene/Director.h"

#include "engine/action/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/GLView.h"
#include "engine/render/Framebuffer.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"
#include "engine/scheduler/Scheduler.h"

#include <algorithm>
#include <climits>

namespace eng {

static Director* s_director = nullptr;

Director* Director::getInstance()
{
    if (!s_director) s_director = new Director();
    return s_director;
}

Director* Director::getInstanceIfExists() { return s_director; }

Director::Director()
    : _scheduler(new Scheduler()),
      _actionManager(new ActionManager()),
      _eventDispatcher(new EventDispatcher()),
      _renderer(new Renderer()),
      _textureCache(new TextureCache(_scheduler.get()))
{
    s_director = this;
    _eventDispatcher->setDrawOrderRoot([this]() -> Node* { return _runningScene; });
    scheduleActionManager();
}

// Actions step first in every frame, before node updates and timers.
void Director::scheduleActionManager()
{
    ActionManager* am = _actionManager.get();
    _scheduler->scheduleUpdate(am, INT_MIN, false, [am](float dt) { am->update(dt); });
}

void Director::purgeAll()
{
    reset();
    _scheduler->unscheduleAll();
    _actionManager->removeAllActions();
    _eventDispatcher->removeAllEventListeners();
    _textureCache->removeAllTextures();
    AutoreleasePool::instance().clear();
    // Render textures just released keep their buffers for the next capture; free them while GL is there.
    RenderTarget::purgeSpares();
    scheduleActionManager();
    _totalFrames = 0;
}

Director::~Director()
{
    reset();
    _renderer->setScreen(nullptr);
    safeRelease(_glView);
    s_director = nullptr;
}

void Director::setOpenGLView(GLView* view)
{
    if (view == _glView) return;
    safeRetain(view);
    _renderer->setScreen(nullptr);
    safeRelease(_glView);
    _glView = view;
    if (_glView) _glView->setEventDispatcher(_eventDispatcher.get());
    if (_glView && _glView->isOpenGLReady()) {
        _glView->makeCurrent();
        _renderer->setScreen(_glView->getFramebuffer());
        _renderer->initGL();
    }
}

Size Director::getWinSize() const
{
    if (_glView) return _glView->getDesignResolutionSize();
    return GLView::getDefaultFrameSize();
}

Size Director::getVisibleSize() const
{
    if (_glView) return _glView->getVisibleSize();
    return GLView::getDefaultFrameSize();
}

Vec2 Director::getVisibleOrigin() const
{
    if (_glView) return _glView->getVisibleOrigin();
    return Vec2::ZERO;
}

void Director::runWithScene(Scene* scene)
{
    if (!scene) {
        logError("Director::runWithScene: scene is null");
        return;
    }
    if (_runningScene || !_stack.empty()) {
        logError("Director::runWithScene: a scene is already running; use replaceScene");
        return;
    }
    pushScene(scene);
}

void Director::replaceScene(Scene* scene)
{
    if (!scene) {
        logError("Director::replaceScene: scene is null");
        return;
    }
    if (_stack.empty()) {
        pushScene(scene);
        return;
    }
    if (scene == _nextScene) return;
    _sendCleanupToScene = true;
    scene->retain();
    _stack.back()->release();
    _stack.back() = scene;
    _nextScene = scene;
}

void Director::pushScene(Scene* scene)
{
    if (!scene) {
        logError("Director::pushScene: scene is null");
        return;
    }
    _sendCleanupToScene = false;
    scene->retain();
    _stack.push_back(scene);
    _nextScene = scene;
}

void Director::popScene()
{
    if (_stack.size() <= 1) {
        log("Director::popScene: the last scene stays; there is nothing to go back to");
        return;
    }
    _stack.back()->release();
    _stack.pop_back();
    _sendCleanupToScene = true;
    _nextScene = _stack.back();
}

void Director::stopAnimation() { _animating = false; }

void Director::startAnimation() { _animating = true; }

void Director::finishTransition(TransitionScene* transition)
{
    if (transition != _runningScene) return;
    Scene* in = transition->getInScene();
    if (!in) return;
    // The stack holds the transition where the new scene belongs.
    auto it = std::find(_stack.begin(), _stack.end(), transition);
    if (it != _stack.end()) {
        in->retain();
        (*it)->release();
        *it = in;
    }
    _nextScene = in;
}

void Director::setNextScene()
{
    Scene* next = _nextScene;
    _nextScene = nullptr;
    if (!next || next == _runningScene) return;
    _sceneChanged = true;
    auto* runningTransition = dynamic_cast<TransitionScene*>(_runningScene);
    auto* nextTransition = dynamic_cast<TransitionScene*>(next);

    if (runningTransition && next == runningTransition->getInScene()) {
        // A transition ends: the new scene is the running one before it hears so.
        Scene* out = runningTransition->getOutScene();
        if (out) out->retain();
        next->retain();
        _runningScene = next;
        runningTransition->onExit();
        runningTransition->cleanup();
        if (out) {
            out->onExit();
            if (runningTransition->sendsCleanupToOutScene()) out->cleanup();
        }
        runningTransition->release();
        _eventDispatcher->setEnabled(true);
        // The outgoing scene goes now, unless the stack still holds it (a push).
        if (out) out->release();
        next->onEnterTransitionDidFinish();
        return;
    }

    Scene* old = _runningScene;
    if (runningTransition) {
        // A new change while a transition runs: end the transition where it stands.
        // Its old scene leaves now; its new scene stays entered if the next transition starts from it.
        Scene* out = runningTransition->getOutScene();
        Scene* in = runningTransition->getInScene();
        runningTransition->onExit();
        runningTransition->cleanup();
        if (out && out != next) {
            out->onExit();
            if (runningTransition->sendsCleanupToOutScene()) out->cleanup();
        }
        _eventDispatcher->setEnabled(true);
        bool inContinues = nextTransition && nextTransition->getOutScene() == in;
        if (in && in != next && !inContinues) {
            in->onExitTransitionDidStart();
            in->onExit();
            if (_sendCleanupToScene) in->cleanup();
        }
        _runningScene = next;
        next->retain();
        if (next == in) next->onEnterTransitionDidFinish();
        else {
            next->onEnter();
            if (!nextTransition) next->onEnterTransitionDidFinish();
        }
        old->release();
        return;
    }
    if (nextTransition) {
        // The transition takes over the old scene; it exits when the transition ends.
        nextTransition->setSendCleanupToOutScene(_sendCleanupToScene);
        _runningScene = next;
        next->retain();
        next->onEnter();
        if (old) old->release();
        return;
    }
    if (old) {
        old->onExitTransitionDidStart();
        old->onExit();
        if (_sendCleanupToScene) old->cleanup();
    }
    _runningScene = next;
    next->retain();
    if (old) old->release();
    next->onEnter();
    next->onEnterTransitionDidFinish();
}

void Director::mainLoop(float dt)
{
    if (_animating) {
        ++_totalFrames;
        _scheduler->update(dt);
        if (_nextScene) setNextScene();
        if (_drawEnabled) drawScene();
    }
    AutoreleasePool::instance().clear();
    RenderTarget::ageSpares();
    if (_sceneChanged) {
        // A scene that went lets go of its nodes only now: what it alone showed leaves the cache with it.
        _sceneChanged = false;
        _textureCache->removeUnusedTextures();
        // The screen's depth-stencil buffer comes back at the next scene's first clip, if it has one.
        if (_glView && _glView->getFramebuffer()) _glView->getFramebuffer()->releaseDepthStencil();
        // What the old scene held is free now; without this, the next scene's
        // pictures land beside it and each road through the game ends higher.
        Renderer::giveBackFreedMemory();
    }
}

void Director::drawScene()
{
    if (!_glView || !_glView->isOpenGLReady() || !_renderer->isReady()) return;
    _glView->makeCurrent();
    _glView->applyViewport();
    Size design = _glView->getDesignResolutionSize();
    _renderer->pushProjection(Renderer::ortho(0, design.width, 0, design.height));
    if (_runningScene) _runningScene->visit(*_renderer, AffineTransform::IDENTITY, 0);
    if (!_screenPixels) {
        _renderer->discard();
        _renderer->popProjection();
        return;
    }
    // Letterbox bars keep the clear colour, so a layer can stand in for the clear
    // only where the viewport covers the whole frame.
    const Rect& vp = _glView->getViewPortRect();
    const Size& fs = _glView->getFrameSize();
    bool covers = vp.getMinX() <= 0 && vp.getMinY() <= 0 && vp.getMaxX() >= fs.width && vp.getMaxY() >= fs.height;
    _renderer->renderFrame(_clearColor, covers);
    _renderer->popProjection();
    _glView->swapBuffers();
}

void Director::reset()
{
    _nextScene = nullptr;
    if (_runningScene) {
        Scene* s = _runningScene;
        _runningScene = nullptr;
        if (auto* t = dynamic_cast<TransitionScene*>(s)) {
            t->onExit();
            t->cleanup();
            if (t->getOutScene()) {
                t->getOutScene()->onExit();
                t->getOutScene()->cleanup();
            }
        } else {
            s->onExitTransitionDidStart();
            s->onExit();
            s->cleanup();
        }
        s->release();
    }
    for (Scene* s : _stack) {
        if (s->isRunning()) s->onExit();
        s->cleanup();
        s->release();
    }
    _stack.clear();
    // No frame follows a reset to drain what the freed scenes queued in turn
    // (a destructor that autoreleases its children): drain until nothing is left.
    AutoreleasePool& pool = AutoreleasePool::instance();
    for (int round = 0; round < 64 && pool.size() > 0; ++round) pool.clear();
    RenderTarget::purgeSpares();
    _eventDispatcher->setEnabled(true);
    _animating = true;
    _ended = false;
}

} // namespace eng
