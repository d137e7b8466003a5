/*
 * Runs the way from one scene to the next through a loading scene. replaceScene and pushScene
 * clear the wait flags and start a timer that fires every quarter second; timeCheckSchedule turns
 * the elapsed time into flags, and checkGotoNext leaves the loading scene once all three it tests
 * hold. The factory from setNextScene is called at that point and then dropped, so it has to be
 * set before each change that needs a target.
 */
#include "Classes/manage/SceneController.h"

#include "Classes/scene/LoadingScene.h"

using namespace eng;

SceneController* SceneController::_instance = nullptr;

static const char* kTimeCheckKey = "timeCheckSchedule";
static const char* kPopKey = "popSceneSchedule";

SceneController* SceneController::getInstance()
{
    if (!_instance) _instance = new SceneController();
    return _instance;
}

SceneController::~SceneController() = default;

void SceneController::replaceLoaing(Node* layer)
{
    LoadingScene* loading = LoadingScene::create();
    if (!loading) return;
    loading->addLoadingLayer(layer);
    replaceScene(TransitionFade::create(0.5f, loading, Color3B::WHITE));
}

void SceneController::pushLoaing(Node* layer)
{
    LoadingScene* loading = LoadingScene::create();
    if (!loading) return;
    loading->addLoadingLayer(layer);
    pushScene(TransitionFade::create(0.5f, loading, Color3B::WHITE));
}

Scene* SceneController::getLoadingScene(Node* layer)
{
    LoadingScene* loading = LoadingScene::create();
    if (loading) loading->addLoadingLayer(layer);
    return loading;
}

void SceneController::startTimer()
{
    _startTime = WallClock::get()->now();
    Director::getInstance()->getScheduler()->schedule([this](float dt) { timeCheckSchedule(dt); }, this, 0.25f,
                                                      kRepeatForever, 0.f, false, kTimeCheckKey);
}

void SceneController::replaceScene(Scene* scene)
{
    // Cleared before the timer starts, so that these flags cannot carry over from the previous
    // loading scene.
    _minTimeReached = false;
    _adsShowing = false;
    _adClosed = false;
    Director::getInstance()->replaceScene(scene);
    startTimer();
}

void SceneController::pushScene(Scene* scene)
{
    Scene* running = Director::getInstance()->getRunningScene();
    // A push is refused while a transition or a loading scene is running, which keeps loading
    // scenes from stacking up.
    if (dynamic_cast<TransitionScene*>(running) || dynamic_cast<LoadingScene*>(running)) return;
    _minTimeReached = false;
    _adsShowing = false;
    _adClosed = false;
    Director::getInstance()->pushScene(scene);
    startTimer();
}

Scene* SceneController::getNextScene() { return _nextScene ? _nextScene() : nullptr; }

void SceneController::setNextScene(std::function<Scene*()> factory, std::vector<std::string> pictures)
{
    _nextScene = std::move(factory);
    _nextPictures = std::move(pictures);
}

void SceneController::timeCheckSchedule(float)
{
    // Whole seconds only: the loading scene is left once the second count has moved on by two.
    float elapsed = static_cast<float>(WallClock::get()->now().sec - _startTime.sec);
    // A start at 10.9 seconds counts as 2 at 12.0, after 1.1 seconds of real time.
    if (elapsed >= _loadingMinTime) _minTimeReached = true;
    // An ad on screen holds back the forced end, however long it shows.
    if (elapsed >= _loadingMaxTime && !_adsShowing) {
        _loadingComplete = true;
        _adClosed = true;
    }
    checkGotoNext();
}

void SceneController::checkGotoNext()
{
    if (_minTimeReached && _loadingComplete && _adClosed) {
        // False means a transition was still running; the timer stays and tries again a quarter
        // second later.
        if (gotoNextScene()) Director::getInstance()->getScheduler()->unschedule(kTimeCheckKey, this);
    }
}

bool SceneController::gotoNextScene()
{
    Director* director = Director::getInstance();
    Scene* running = director->getRunningScene();
    if (dynamic_cast<TransitionScene*>(running)) return false;
    exitLoading();
    if (dynamic_cast<LoadingScene*>(running)) {
        Scene* next = getNextScene();
        if (next) {
            director->replaceScene(next);
        } else {
            // Without a target the loading scene is popped one second later, back to the scene
            // beneath; popSceneSchedule unschedules itself first, so it runs once.
            director->getScheduler()->schedule([this](float dt) { popSceneSchedule(dt); }, this, 1.0f,
                                               kRepeatForever, 0.f, false, kPopKey);
        }
        _nextScene = nullptr;
        _nextPictures.clear();
    } else {
        director->popScene();
    }
    return true;
}

void SceneController::popSceneSchedule(float)
{
    Director::getInstance()->getScheduler()->unschedule(kPopKey, this);
    Director::getInstance()->popScene();
}
