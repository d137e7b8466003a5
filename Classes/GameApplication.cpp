/*
 * Describes the drawing surface, builds the first screen and pauses the animation while the
 * application is in the background. The launch runs the launch scene, whose end callback hands
 * control to GameController::launchEnded, and that leads to the home scene. The engine calls these
 * overrides; the context attributes have to be set before a view is created.
 */
#include "Classes/GameApplication.h"

#include "Classes/manage/GameController.h"
#include "Classes/scene/AdsLayer.h"
#include "Classes/scene/HomeScene.h"
#include "Classes/scene/LaunchScene.h"
#include "kit/bridges/AdsManager.h"
#include "kit/util/CMVisibleRect.h"

using namespace eng;

void GameApplication::initGLContextAttrs()
{
    GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    GLView::setGLContextAttrs(attrs);
    log("+++++++++++0");
}

bool GameApplication::applicationDidFinishLaunching()
{
    log("+++++++++++1");
    Director* director = Director::getInstance();
    // A view that already exists is kept; when none can be created, false reports the failed
    // launch and nothing below runs.
    if (!director->getOpenGLView()) {
        GLView* view = GLView::create("My Game");
        if (!view) return false;
        director->setOpenGLView(view);
    }
    CMVisibleRect::setupVisibleRect(640, 960);
    FileUtils* files = FileUtils::getInstance();
    for (const char* path : {"content/", "studio/", "sound/", "studio/ui/"}) files->addSearchPath(path);
    AdsManager::preloadAllAds();
    AdsManager::setLayoutBanner(167);
    AdsLayer::create();
    director->runWithScene(LaunchScene::sceneWithCallBack([] { GameController::getInstance()->launchEnded(); }));
    // The launch ends in the home scene: decode its pictures meanwhile.
    director->getTextureCache()->prefetch(HomeScene::pictures());
    log("+++++++++++2");
    return true;
}

void GameApplication::applicationDidEnterBackground() { Director::getInstance()->stopAnimation(); }

void GameApplication::applicationWillEnterForeground() { Director::getInstance()->startAnimation(); }
