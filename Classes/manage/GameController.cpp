/*
 * Turns each move between activities into a stored scene factory, a list of pictures to decode
 * ahead and a switch to the loading scene. Nothing of the target is built at the call:
 * SceneController runs the factory once it decides to leave the loading scene. The end of the
 * launch is the exception and fades directly into the home scene.
 */
#include "manage/GameController.h"

#include "manage/SceneController.h"
#include "scene/DressUpScene.h"
#include "scene/DressUpSceneDiva.h"
#include "scene/HomeScene.h"
#include "scene/LoadingLayerBase.h"
#include "scene/MakeUpScene.h"
#include "scene/MapScene.h"
#include "scene/NailPresetScene.h"
#include "scene/PhotoScene.h"
#include "util/CMAudioUtil.h"

#include <functional>

using namespace eng;

namespace {

// The factory sets the music first, then builds the scene and fades into it.
void enter(const char* music, std::function<Scene*()> build, const std::vector<std::string>& pictures)
{
    // The factory is stored before the loading scene goes up, so that scene can already find the
    // pictures. It captures music as a bare pointer, which stays valid because the callers pass
    // string literals.
    SceneController::getInstance()->setNextScene(
        [music, build]() -> Scene* {
            // A null name makes no music call at all.
            if (music) CMAudioUtil::playBackGroundMusic(music);
            Scene* scene = build();
            // A null result makes SceneController schedule a pop instead of a replacement.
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
