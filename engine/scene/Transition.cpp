/*
 * Acts as the running scene while one scene replaces another. Initialising retains both scenes,
 * entering starts the new one and the per-frame update, and the update adds up time until the
 * duration is reached and the Director is told to finish. Drawing shows the old scene in the first
 * half and the new one in the second, then calls an overlay hook. The fade fills that hook with a
 * colour quad that is opaque at the midpoint, which hides the switch.
 */
#include "engine/scene/Transition.h"

#include "engine/event/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

#include <algorithm>

namespace eng {

TransitionScene::~TransitionScene()
{
    safeRelease(_inScene);
    safeRelease(_outScene);
}

bool TransitionScene::initWithDuration(float duration, Scene* inScene)
{
    if (!Scene::init() || !inScene) return false;
    _duration = duration;
    assignRetained(_inScene, inScene);
    Scene* running = Director::getInstance()->getRunningScene();
    // Starting from a transition that has not ended means starting from its new scene.
    if (auto* t = dynamic_cast<TransitionScene*>(running)) running = t->getInScene();
    assignRetained(_outScene, running);
    // With the same scene on both sides, the second reference is given back and the pointer
    // cleared, so the destructor does not release it again and the new scene is shown throughout.
    if (_outScene == _inScene) safeRelease(_outScene), _outScene = nullptr;
    _cleanupOut = Director::getInstance()->isSendCleanupToScene();
    return true;
}

void TransitionScene::onEnter()
{
    Scene::onEnter();
    getEventDispatcher()->setEnabled(false);
    if (_outScene) _outScene->onExitTransitionDidStart();
    _inScene->onEnter();
    _elapsed = 0;
    _finished = false;
    scheduleUpdate();
}

void TransitionScene::update(float dt)
{
    if (_finished) return;
    _elapsed += dt;
    // The small tolerance absorbs float rounding: sixty steps of 1/60 may sum to just under 1 and
    // would otherwise cost an extra frame. A duration of 0 ends on the first update.
    if (_elapsed + 1e-6f >= _duration) {
        _finished = true;
        unscheduleUpdate();
        Director::getInstance()->finishTransition(this);
    }
}

void TransitionScene::onExit() { Scene::onExit(); }

void TransitionScene::cleanup() { Scene::cleanup(); }

bool TransitionScene::showsOutScene() const { return _outScene && progress() < 0.5f; }

// Node's own visit is not called, so children added to the transition itself are not drawn.
void TransitionScene::visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags)
{
    Scene* shown = showsOutScene() ? _outScene : _inScene;
    if (shown) shown->visit(renderer, parentTransform, parentFlags);
    drawOverlay(renderer);
}

TransitionFade* TransitionFade::create(float duration, Scene* scene)
{
    return create(duration, scene, Color3B::BLACK);
}

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color)
{
    return createWith<TransitionFade>(&TransitionFade::initWithDuration, duration, scene, color);
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color)
{
    if (!TransitionScene::initWithDuration(duration, scene)) return false;
    _color = color;
    return true;
}

void TransitionFade::drawOverlay(Renderer& renderer)
{
    float p = progress();
    // Rises to 1 at the midpoint and falls back: p = 0.25 gives 0.5 and alpha 128, p = 0.5 gives
    // 255, p = 0.75 gives 128 again. At either end alpha is 0 and no quad is queued.
    float a = p < 0.5f ? p * 2.f : (1.f - p) * 2.f;
    a = std::max(0.f, std::min(1.f, a));
    auto alpha = static_cast<uint8_t>(a * 255.f + 0.5f);
    if (alpha == 0) return;
    Size s = Director::getInstance()->getWinSize();
    Vec2 o = Director::getInstance()->getVisibleOrigin();
    Size v = Director::getInstance()->getVisibleSize();
    (void)s;
    // Above everything the scenes drew, whatever their global z.
    renderer.addColorQuad(AffineTransform::IDENTITY, Rect(o.x, o.y, v.width, v.height), Color4B(_color, alpha),
                          BlendFunc::ALPHA_NON_PREMULTIPLIED, 1e9f);
}

} // namespace eng
