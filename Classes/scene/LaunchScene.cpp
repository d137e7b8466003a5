/*
 * Plays a numbered picture sequence over a white background, holds its last picture for a while
 * and then calls the function given at creation. Set-up stores that function, builds the animation
 * and starts it straight away, while a repeating timer asks the texture cache for the coming
 * frames. The count of frames asked for so far is shared by the set-up and the timer.
 */
#include "Classes/scene/LaunchScene.h"

#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/action/Animation.h"

#include <string>
#include <vector>

using namespace eng;

namespace {

constexpr int kFrames = 49;
constexpr float kFrameSeconds = 0.1f;
// Frames decoded on the worker ahead of the animation: a second's worth, topped
// up twice a second, so that few decoded frames wait at once.
constexpr int kFramesAhead = 10;
constexpr float kPrefetchSeconds = 0.5f;

} // namespace

Scene* LaunchScene::sceneWithCallBack(const std::function<void()>& callback)
{
    Scene* scene = Scene::create();
    if (LaunchScene* layer = createWithCallBack(callback)) scene->addChild(layer);
    return scene;
}

LaunchScene* LaunchScene::createWithCallBack(const std::function<void()>& callback)
{
    return eng::createWith<LaunchScene>(&LaunchScene::initWithCallBack, callback);
}

bool LaunchScene::initWithCallBack(const std::function<void()>& callback)
{
    if (!Layer::init()) return false;
    setEndCallBack(callback);
    Size v = Director::getInstance()->getVisibleSize();
    LayerColor* white = LayerColor::create(Color4B(255, 255, 255, 255), v.width, v.height);
    white->setAnchorPoint(Vec2::ZERO);
    white->setPosition(Vec2::ZERO);
    addChild(white);

    Animation* animation = Animation::create();
    animation->setDelayPerUnit(kFrameSeconds);
    animation->setRestoreOriginalFrame(false);
    for (int i = 1; i <= kFrames; ++i) animation->addSpriteFrameWithFile(formatString("content/launcher/%d.png", i));
    _animate = Animate::create(animation);
    _animate->retain();
    playAnimation();
    prefetchFramesUpTo(1 + kFramesAhead);
    schedule(
        [this](float) {
            // Each tick asks for 5 more frames (0.5 s at 0.1 s a frame), as many as play
            // meanwhile, so the lead stays the same. Adding 0.5 rounds the quotient, which the
            // cast alone would cut down.
            prefetchFramesUpTo(_framesPrefetched + static_cast<int>(kPrefetchSeconds / kFrameSeconds + 0.5f));
            if (_framesPrefetched >= kFrames) unschedule("prefetch_frames");
        },
        kPrefetchSeconds, "prefetch_frames");
    return true;
}

void LaunchScene::prefetchFramesUpTo(int last)
{
    std::vector<std::string> files;
    // The count is also the number of the last frame asked for: the first call, with last = 11,
    // lists 2.png to 11.png, and past frame 49 nothing is added.
    for (; _framesPrefetched < last && _framesPrefetched < kFrames; ++_framesPrefetched)
        files.push_back(formatString("content/launcher/%d.png", _framesPrefetched + 1));
    Director::getInstance()->getTextureCache()->prefetch(files);
}

void LaunchScene::playAnimation()
{
    Sprite* sprite = Sprite::create("content/launcher/1.png");
    if (!sprite) {
        // The launch still ends on time: the frames that loaded play in an empty sprite.
        logError("LaunchScene: the first launcher frame 'content/launcher/1.png' does not load; the launch goes on without it");
        sprite = Sprite::create();
    }
    Size v = Director::getInstance()->getVisibleSize();
    sprite->setPosition(v.width / 2, v.height / 2 + 100);
    addChild(sprite);
    // Missing frames shorten the animation; the launch keeps the length of all of them.
    auto* animation = static_cast<FiniteTimeAction*>(_animate);
    // Spawn lasts as long as its longer part, 49 * 0.1 = 4.9 s, so the call-back comes 8.4 s after
    // the start.
    sprite->runAction(Sequence::create(Spawn::create(animation, DelayTime::create(kFrames * kFrameSeconds), nullptr),
                                       DelayTime::create(3.5f), CallFunc::create([this] {
                                           if (_endCallBack) _endCallBack();
                                       }),
                                       nullptr));
}

LaunchScene::~LaunchScene()
{
    safeRelease(_animate);
    // The sprite must let go of its textures before the cache is asked to drop the unused ones.
    removeAllChildren();
    Director::getInstance()->getTextureCache()->removeUnusedTextures();
}
