/*
 * Shows the title screen: a logo and a play button that each run an "in" animation once and then
 * loop "standby", over a background with an armature. The logo starts during init, the play
 * button's timeline only after the enter transition. Tapping play or confirming the exit dialog
 * sets _clicked, which then blocks further play taps and the back key.
 */
#include "Classes/scene/HomeScene.h"

#include "Classes/manage/CMActionManager.h"
#include "Classes/manage/GameController.h"
#include "Classes/util/Dialog.h"
#include "engine/Engine.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "kit/bridges/Analytics.h"
#include "kit/bridges/QrnInternalLibManager.h"
#include "kit/bridges/QrnMoreGameButton.h"
#include "kit/bridges/QrnMoreGameManager.h"
#include "kit/util/CMAudioUtil.h"
#include "kit/util/CMVisibleRect.h"

using namespace eng;

namespace {
const char* const kPlayArmatureFile = "animation/home/PLAY_Animation.ExportJson";
}

Scene* HomeScene::scene()
{
    Scene* scene = Scene::create();
    if (scene) scene->addChild(HomeScene::create());
    return scene;
}

const std::vector<std::string>& HomeScene::pictures()
{
    static const std::vector<std::string> list = {
        "studio/ui/home/btn_play.png",
        "studio/ui/home/btn_play_down.png",
        "studio/ui/home/logo.png",
        "content/bg/home/bg.png",
        "studio/animation/home/play_ring.png",
        "studio/animation/home/play_sparkle.png",
    };
    return list;
}

HomeScene* HomeScene::create() { return createWith<HomeScene>(); }

bool HomeScene::init()
{
    StudioLayer::initWithCSBFile("studio/home_play.csb");
    setName("HomeScene");

    if (Node* logo = LayoutReader::createNode("studio/home_logo.csb")) {
        // The root takes the visible size before doLayout, so its children are arranged for the
        // actual screen rather than the size stored in the layout.
        logo->setContentSize(Director::getInstance()->getVisibleSize());
        ui::Helper::doLayout(logo);
        addToUILayer(logo, 100, 0);
        _logoTimeline = LayoutReader::createTimeline("studio/home_logo.csb");
        // A timeline advances only while it runs as an action on its node; play() below merely
        // picks the animation.
        if (_logoTimeline) logo->runAction(_logoTimeline);
    }

    CMAudioUtil::playEffect("sound/home/logo.mp3");

    if (_logoTimeline) {
        _logoTimeline->play("in", false);
        _logoTimeline->setLastFrameCallFunc([this] {
            // Unhooked before the loop starts, so the end of a "standby" pass doesn't come back
            // here.
            _logoTimeline->clearLastFrameCallFunc();
            _logoTimeline->play("standby", true);
        });
    }

    setBackground("content/bg/home/bg.png");

    // Read afresh, so the armature follows the file on disk.
    ArmatureDataManager* armatures = ArmatureDataManager::getInstance();
    armatures->removeArmatureFileInfo(kPlayArmatureFile);
    armatures->addArmatureFileInfo(kPlayArmatureFile);
    // Looked up by armature name, not by path, so the file's data has to be registered first.
    _playArmature = Armature::create("PLAY_Animation");
    if (_playArmature) {
        CMVisibleRect::setPosition(_playArmature, 320, 480);
        addToContentLayer(_playArmature, 0);
        _playArmature->getAnimation()->play("Animation1");
    } else {
        logError("==== PLAY_Animation is NULL : ERROR in HomeScene::init ====");
    }

    initUI();

    CMAudioUtil::playBackGroundMusic("sound/bg/homemapphoto_bg.mp3");
    return true;
}

void HomeScene::initUI()
{
    if (QrnMoreGameButton* more = QrnMoreGameButton::create()) {
        more->showOnLayer(this);
        more->setClickCallback([this] { clickedMoreGameButton(); });
    }
    // The play button waits on its first frame for the enter transition.
    if (_timeline) _timeline->gotoFrameAndPause(0);
}

void HomeScene::onEnter()
{
    StudioLayer::onEnter();
    Analytics::sendScreenEvent("marvix2.0_cover");
}

void HomeScene::onEnterTransitionDidFinish()
{
    StudioLayer::onEnterTransitionDidFinish();
    // The engine can call this again when the scene returns to the front; _entered keeps "in" to
    // the first time.
    if (_entered) return;
    _entered = true;
    if (!_timeline) return;
    _timeline->play("in", false);
    _timeline->setLastFrameCallFunc([this] {
        _timeline->clearLastFrameCallFunc();
        _timeline->play("standby", true);
    });
}

void HomeScene::onExit()
{
    QrnMoreGameManager::setDelegate(nullptr);
    StudioLayer::onExit();
}

void HomeScene::onButtonClick(Ref* sender, ui::Widget::TouchEventType type)
{
    // Only a touch released on the button counts, and after the first accepted one the rest are
    // ignored.
    if (type != ui::Widget::TouchEventType::ENDED || _clicked) return;
    auto* button = dynamic_cast<Node*>(sender);
    if (!button || button->getName() != "home_btn_play") return;
    CMAudioUtil::playEffect("sound/button_common2.mp3");
    // Set before the delayed change of scene, so taps during the animation can't queue a second
    // one.
    _clicked = true;
    button->stopAllActions();
    // The jelly action plays out, 0.3 seconds pass, and only then does the scene change. Running
    // actions are stopped first so they don't compete with it over the button. The sequence
    // belongs to the button and would end with it.
    button->runAction(Sequence::create(CMActionManager::getJellyAction(), DelayTime::create(0.3f),
                                       CallFunc::create([this] {
                                           gotoNextScene();
                                           // Cuts off effects still sounding, such as a long logo
                                           // sound; background music isn't stopped here.
                                           CMAudioUtil::stopAllEffect();
                                       }),
                                       nullptr));
}

void HomeScene::clickedMoreGameButton()
{
    CMAudioUtil::playEffect("sound/button_common2.mp3");
    QrnInternalLibManager::showMoreGames();
}

void HomeScene::gotoNextScene() { GameController::getInstance()->enterMapScene(); }

bool HomeScene::onBackKeyDown()
{
    log("===========HomeScene::onBackKeyDown");
    // Once play or exit has been chosen, no dialog opens over the departure.
    if (_clicked) return false;
    Dialog::showDialog(this, this, kDialogExitGame, "");
    return true;
}

void HomeScene::onPositiveClick(Dialog*) { btnYesCallBack(); }

void HomeScene::onNegativeClick(Dialog*) { btnNoCallBack(); }

void HomeScene::btnYesCallBack()
{
    // Keeps play and the back key from reacting while the director shuts down.
    _clicked = true;
    Analytics::endSession();
    // The host stops its loop once the director has ended and leaves with status 0.
    Director::getInstance()->end();
}

// Play and the back key both test this flag, so they respond after the player declines.
void HomeScene::btnNoCallBack() { _clicked = false; }
