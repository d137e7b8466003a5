/*
 * Drives the launch sequence and the loading scene frame by frame on a controlled clock and checks
 * when each one ends. The fixture puts a placeholder scene on screen first; the loading tests then
 * set a target, mainly through GameController, and measure how long the loading scene shows before
 * that target is taken. Director, SceneController, FileUtils and the shared ad layer outlast a
 * single test.
 */
#include "tests/game/GameTestEnv.h"

#include "Classes/GameApplication.h"
#include "Classes/manage/GameController.h"
#include "Classes/manage/SceneController.h"
#include "Classes/scene/AdsLayer.h"
#include "Classes/scene/LaunchScene.h"
#include "Classes/scene/LoadingScene.h"
#include "engine/audio/SilentAudio.h"
#include "tests/game/PlaceholderScene.h"

#include <filesystem>
#include <fstream>

using namespace eng;

namespace {

class SceneFlowTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The instance is static and may be left from an earlier test, so it is made only once.
        if (!LoadingLayerBase::_adInstance) AdsLayer::create();
        testenv::runScene(PlaceholderScene::scene("Start"));
    }
    // False during a fade, as the running scene is then the TransitionScene.
    static bool inLoading() { return dynamic_cast<LoadingScene*>(Director::getInstance()->getRunningScene()); }
    // True once the pending target has been taken, but also when none was set, so wait on it only
    // after asking for a scene.
    static bool leaving() { return !SceneController::getInstance()->hasNextScene(); }
};

TEST_F(SceneFlowTest, LaunchEndFiresOnceAfterTheAnimationAndTheHold)
{
    int ended = 0;
    testenv::runScene(LaunchScene::sceneWithCallBack([&] { ++ended; }));
    double at = gametest::tickUntil([&] { return ended > 0; }, 12.0);
    // 4.9 s of animation and 3.5 s of hold make 8.4 s, give or take two frames at 60 a second.
    EXPECT_NEAR(at, 4.9 + 3.5, 2.0 / 60);
    testenv::tick(5.0);
    EXPECT_EQ(ended, 1);

    // Without a call-back the sequence simply ends.
    testenv::runScene(LaunchScene::sceneWithCallBack(nullptr));
    testenv::tick(9.0);
}

TEST_F(SceneFlowTest, LaunchEndsOnTimeWhenItsFirstFrameIsMissingOrBroken)
{
    namespace fs = std::filesystem;
    std::string real = testenv::binaryDir() + "/assets/content/launcher";
    for (const char* kind : {"missing", "broken"}) {
        // A tree of its own: the other frames as built, the first one missing or garbage.
        std::string root = testenv::scratchDir() + "/launch-" + kind;
        // Files left from an earlier run would make copy_file throw, as it doesn't overwrite by
        // default.
        fs::remove_all(root);
        fs::create_directories(root + "/content/launcher");
        for (int i = 2; i <= 49; ++i) {
            std::string name = "/" + std::to_string(i) + ".png";
            fs::copy_file(real + name, root + "/content/launcher" + name);
        }
        // The bytes begin like a PNG signature but hold no picture. The temporary stream is closed
        // at the end of the statement, so the file is complete before the launch reads it.
        if (std::string(kind) == "broken") std::ofstream(root + "/content/launcher/1.png") << "\x89PNG not really";
        FileUtils::getInstance()->setAssetRoot(root);
        Director::getInstance()->getTextureCache()->removeAllTextures();

        LogCapture logs;
        int ended = 0;
        testenv::runScene(LaunchScene::sceneWithCallBack([&] { ++ended; }));
        double at = gametest::tickUntil([&] { return ended > 0; }, 12.0);
        EXPECT_NEAR(at, 4.9 + 3.5, 2.0 / 60) << kind;
        EXPECT_TRUE(logs.contains("content/launcher/1.png")) << kind;
        // Leaves the launch scene while ended, which its call-back refers to, still exists.
        testenv::runScene(PlaceholderScene::scene("Start"));
    }
    // The asset root is shared with later tests. The checks in the loop are EXPECTs, so a failed
    // one still gets here.
    FileUtils::getInstance()->setAssetRoot(testenv::binaryDir() + "/assets");
}

TEST_F(SceneFlowTest, LaunchHandlerKeepsTheViewAndAddsSearchPathsInOrder)
{
    GLView* view = Director::getInstance()->getOpenGLView();
    // With an empty list to begin with, the comparison below shows exactly what the launch adds,
    // and in which order.
    FileUtils::getInstance()->setSearchPaths({});
    Director::getInstance()->purgeAll();
    GameApplication app;
    LogCapture logs;
    app.initGLContextAttrs();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), view);
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(),
              (std::vector<std::string>{"content/", "studio/", "sound/", "studio/ui/"}));
    EXPECT_EQ(logs.count("+++++++++++"), 3u);
    GLContextAttrs attrs = GLView::getGLContextAttrs();
    EXPECT_EQ(attrs.depthBits, 24);
    EXPECT_EQ(attrs.stencilBits, 8);
    testenv::frame(0);
    EXPECT_NE(Director::getInstance()->getRunningScene()->getChildren().size(), 0u);
}

TEST_F(SceneFlowTest, LoadingSceneIsLeftWhenTheSecondCountHasMovedOnByTwo)
{
    struct Case {
        long startUsec;
        double leaveAfter;
    };
    // The whole-second count must move on by two, which is not the same as two seconds passing.
    // From .5 that takes 1.5 s; from .9 it takes 1.1 s, and the expected 1.25 is the next quarter
    // second after that.
    const Case cases[] = {{0, 2.0}, {900000, 1.25}, {500000, 1.5}};
    for (const Case& c : cases) {
        testenv::runScene(PlaceholderScene::scene("Start"));
        testenv::tick(1.0); // the shared layer's old loading scene is gone
        testenv::clock().set(1800000000, c.startUsec);
        GameController::getInstance()->enterMapScene();
        double at = gametest::tickUntil(leaving, 8.0);
        EXPECT_NEAR(at, c.leaveAfter, 1.5 / 60) << "start at ." << c.startUsec;
        testenv::tick(1.0);
        EXPECT_NE(Director::getInstance()->getRunningScene()->getChildByName("MapScene"), nullptr);
    }
}

TEST_F(SceneFlowTest, TimeInTheBackgroundCounts)
{
    testenv::clock().set(1800000000, 0);
    GameController::getInstance()->enterMapScene();
    testenv::tick(0.8);
    ASSERT_TRUE(inLoading());
    Director::getInstance()->stopAnimation();
    testenv::clock().advance(6.0); // no frames while in the background
    testenv::frame();
    // The clock is now about 6.8 s on, well past the two seconds needed, yet a stopped director
    // must not leave the scene. After the restart, little more than a quarter second is allowed.
    EXPECT_FALSE(leaving());
    Director::getInstance()->startAnimation();
    double at = gametest::tickUntil(leaving, 1.0);
    EXPECT_GE(at, 0);
    EXPECT_LE(at, 0.26);
}

TEST_F(SceneFlowTest, FactoriesSetTheMusicWhenTheTargetIsBuilt)
{
    struct Case {
        void (GameController::*enter)();
        const char* music; // null: no music call
    };
    // An empty name means the music must be stopped; the checks tell it from null by its first
    // character.
    const Case cases[] = {
        {&GameController::enterMakeUpScene, "sound/bg/make.mp3"},
        {&GameController::enterNailPresetScene, "sound/bg/necklace.mp3"},
        {&GameController::enterPhotoScene, "sound/bg/necklace.mp3"},
        {&GameController::enterDressupScene, ""},
        {&GameController::enterDressupDivaScene, nullptr},
        {&GameController::enterMapScene, nullptr},
    };
    for (const Case& c : cases) {
        (GameController::getInstance()->*c.enter)();
        // Drops the calls made on entering, so what is recorded next comes from the frame or from
        // the build.
        audio()->clear();
        testenv::frame();
        EXPECT_TRUE(audio()->calls().empty()) << "music is set only when the target is built";
        Scene* target = SceneController::getInstance()->getNextScene();
        EXPECT_NE(target, nullptr);
        if (!c.music) {
            EXPECT_TRUE(audio()->calls().empty());
        } else if (*c.music) {
            EXPECT_EQ(audio()->currentMusic(), c.music);
        } else {
            ASSERT_FALSE(audio()->calls().empty());
            EXPECT_EQ(audio()->calls().back().op, AudioCall::Op::StopMusic);
        }
        SceneController::getInstance()->setNextScene(nullptr);
        testenv::tick(1.0);
    }
}

TEST_F(SceneFlowTest, SharedLayerNeverJoinsASecondLoadingSceneWhileHeld)
{
    testenv::clock().set(1800000000, 0);
    GameController::getInstance()->enterMapScene();
    testenv::tick(0.2); // first fade still running
    GameController::getInstance()->enterMakeUpScene();
    testenv::frame();
    auto* transition = dynamic_cast<TransitionScene*>(Director::getInstance()->getRunningScene());
    ASSERT_NE(transition, nullptr);
    Scene* second = transition->getInScene();
    Node* shared = LoadingLayerBase::_adInstance;
    EXPECT_NE(shared->getParent(), second);
    // Without its layer the second loading scene waits for the five-second maximum.
    double at = gametest::tickUntil(leaving, 8.0);
    // The maximum goes by whole seconds too: the second loading scene starts about 0.2 s into
    // second 0 and is left when the clock reaches 5.0, not 5.2, so at itself is near 4.78.
    EXPECT_NEAR(at + 0.2 + 1 / 60.0, 5.0, 2.0 / 60);
    testenv::tick(1.0);
    EXPECT_NE(Director::getInstance()->getRunningScene()->getChildByName("MakeUpScene"), nullptr);
    EXPECT_EQ(shared->getParent(), nullptr);
}

TEST_F(SceneFlowTest, AFactoryWithoutASceneLeadsToAPopThatKeepsTheLastScene)
{
    testenv::clock().set(1800000000, 0);
    // Only the factory is stored, so a next scene counts as pending until the factory is used and
    // gives null.
    SceneController::getInstance()->setNextScene([]() -> Scene* { return nullptr; });
    SceneController::getInstance()->replaceLoaing(LoadingLayerBase::_adInstance);
    ASSERT_GE(gametest::tickUntil(leaving, 4.0), 0);
    LogCapture logs;
    testenv::tick(1.1);
    EXPECT_TRUE(logs.contains("last scene"));
    EXPECT_TRUE(inLoading()); // refused: the game neither quits nor freezes
}

} // namespace
