/*
 * Moves the game from one activity to another. Each enter operation gives enter() a builder and
 * the pictures of its target; enter() stores them with SceneController and then shows the loading
 * scene, so the target is built later, when SceneController asks for it. launchEnded goes round
 * this path and fades into the home scene at once.
 */
#include "Classes/manage/GameController.h"

#include "Classes/manage/SceneController.h"
#include "Classes/scene/DressUpScene.h"
#include "Classes/scene/DressUpSceneDiva.h"
#include "Classes/scene/HomeScene.h"
#include "Classes/scene/LoadingLayerBase.h"
#include "Classes/scene/MakeUpScene.h"
#include "Classes/scene/MapScene.h"
#include "Classes/scene/NailPresetScene.h"
#include "Classes/scene/PhotoScene.h"
#include "kit/util/CMAudioUtil.h"

#include <functional>

using namespace eng;

namespace {

// The factory sets the music first, then builds the scene and fades into it.
void enter(const char* music, std::function<Scene*()> build, const std::vector<std::string>& pictures)
{
    // The factory outlives this call: it holds its own copy of the builder, and the music pointer
    // stays valid because the callers pass string literals or null.
    SceneController::getInstance()->setNextScene(
        [music, build]() -> Scene* {
            if (music) CMAudioUtil::playBackGroundMusic(music);
            Scene* scene = build();
            // A builder that returns null makes the factory return null, which gotoNextScene
            // answers by popping the loading scene.
            return scene ? TransitionFade::create(0.5f, scene, Color3B::WHITE) : nullptr;
        },
        pictures);
    SceneController::getInstance()->replaceLoaing(LoadingLayerBase::_adInstance);
}

} // namespace

void GameController::launchEnded()
{
    Director::getInstance()->replaceScene(TransitionFade::create(0.5f, HomeScene::scene(), Color3B::WHITE));
}

void GameController::enterMainScene()
{
    enter(nullptr, [] { return HomeScene::scene(); }, HomeScene::pictures());
}

void GameController::enterMapScene()
{
    enter(nullptr, [] { return MapScene::scene(); }, MapScene::pictures());
}

void GameController::enterMakeUpScene()
{
    enter("sound/bg/make.mp3", [] { return MakeUpScene::scene(); }, MakeUpScene::pictures());
}

void GameController::enterDressupScene()
{
    enter("", [] { return DressUpScene::scene(); }, DressUpScene::pictures());
}

void GameController::enterDressupDivaScene()
{
    enter(nullptr, [] { return DressUpSceneDiva::scene(); }, DressUpSceneDiva::pictures());
}

void GameController::enterNailPresetScene()
{
    enter("sound/bg/necklace.mp3", [] { return NailPresetScene::scene(); }, NailPresetScene::pictures());
}

void GameController::enterPhotoScene()
{
    enter("sound/bg/necklace.mp3", [] { return PhotoScene::scene(); }, PhotoScene::pictures());
}
