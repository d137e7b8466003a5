/*
 * Drives the home screen the way a player does and checks what follows: the launch fade, music and
 * animations, the way to the map, the exit dialog and the order in which screens are asked about
 * the back key. Most tests enter through launchIntoHome, which needs the running blank scene that
 * SetUp prepares. Results are read from the recorded audio, the calls logged by the desktop
 * platform and the state of the scene. The last two tests swap the asset root for a small tree of
 * their own, to see how home copes with changed or absent files.
 */
#include "tests/game/UiTestSupport.h"

#include "engine/audio/SilentAudio.h"
#include "engine/studio/Armature.h"
#include "engine/ui/UI.h"
#include "app/desktop/DesktopPlatform.h"
#include "kit/bridges/QrnMoreGameButton.h"
#include "kit/layers/KeypadDispatchCenter.h"
#include "kit/util/CMVisibleRect.h"
#include "Classes/manage/GameController.h"
#include "Classes/manage/SceneController.h"
#include "Classes/scene/AdsLayer.h"
#include "Classes/scene/HomeScene.h"
#include "Classes/util/Dialog.h"
#include "Classes/util/UIButtonLayer.h"

#include <filesystem>
#include <fstream>
#include <string>

using namespace eng;

namespace {

// A play armature of one bone with the movement the home screen plays.
std::string playArmature(const std::string& movement)
{
    // The movement name is spliced into the text, so two calls give files that differ in that name
    // alone. The ring turns to 20 degrees at frame 12 and is back by frame 24, where the loop
    // starts over.
    return R"({"armatures": [{"name": "PLAY_Animation",
      "bones": [{"name": "ring", "displays": [{"image": "ui/home/btn_play.png"}]}],
      "movements": [{"name": ")" +
           movement + R"(", "duration": 24, "loop": true,
        "bones": {"ring": [{"frame": 0}, {"frame": 12, "rotation": 20}, {"frame": 24}]}}]}]})";
}

void writeFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk when the function returns.
    std::ofstream(path) << text;
}

// A screen on top that may take the back key.
class Cover : public CFLayer {
public:
    ENG_CREATE_FUNC(Cover)
    bool onBackKeyDown() override
    {
        ++asked;
        return takes;
    }
    // Counts the questions, including those answered with false, so a test can tell a screen that
    // passed the key on from one that was never asked.
    int asked = 0;
    bool takes = true;
};

// True means that some screen took the key, false that none wanted it.
bool pressBack() { return KeypadDispatchCenter::getInstance()->dispatchBackKey(); }

class HomeSceneTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The instance pointer is static and can outlive a test, so a layer is created only when
        // there is none.
        if (!LoadingLayerBase::_adInstance) AdsLayer::create();
        // The launch fades from a running scene into home, so a blank one has to be on the stage
        // first.
        testenv::runScene(Scene::create());
        testenv::tick(1.0);
        // A fixed start value keeps the results independent of the day on which the tests run.
        testenv::clock().set(1800000000, 0);
    }
    // Home as the launch ends: faded in, the transition finished.
    HomeScene* launchIntoHome()
    {
        GameController::getInstance()->launchEnded();
        testenv::tick(0.6);
        HomeScene* home = gametest::findInScene<HomeScene>("HomeScene");
        // ASSERT_NE cannot be used in a function that returns a value, so a missing home screen is
        // reported here and still returned as null.
        EXPECT_NE(home, nullptr);
        return home;
    }
    static ui::Widget* playButton(HomeScene* home)
    {
        return StudioLayer::findViewByName<ui::Widget>(home->getLayoutRoot(), "home_btn_play");
    }
};

} // namespace

TEST_F(HomeSceneTest, TheLaunchFadesIntoHomeWithItsMusicLogoAndScreenEvent)
{
    HomeScene* home = launchIntoHome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(audio()->currentMusic(), "sound/bg/homemapphoto_bg.mp3");
    EXPECT_EQ(audio()->effectCount("sound/home/logo.mp3"), 1u);
    const DesktopPlatform::Call* screen = DesktopPlatform::getInstance()->last("screen");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->detail, "marvix2.0_cover");
    ASSERT_NE(home->getBackground(), nullptr);
    EXPECT_EQ(home->getBackground()->getPosition(), CMVisibleRect::getDesignCenter());
    ASSERT_NE(playButton(home), nullptr);

    QrnMoreGameButton* more = nullptr;
    for (Node* c : home->getChildren())
        if (auto* b = dynamic_cast<QrnMoreGameButton*>(c)) more = b;
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->getLocalZOrder(), QrnMoreGameButton::kZOrder);
    // Forgets the launch sounds, so the count below belongs to this tap alone.
    audio()->clear();
    gametest::tapNode(more);
    EXPECT_EQ(DesktopPlatform::getInstance()->count("showMoreGames"), 1u);
    EXPECT_EQ(audio()->effectCount("sound/button_common2.mp3"), 1u);

    // The logo plays "in", then "standby" for good.
    Timeline* logo = home->getLogoTimeline();
    ASSERT_NE(logo, nullptr);
    testenv::tick(3.0);
    EXPECT_TRUE(logo->isPlaying());
    // The start frame of the running section tells which animation plays: once "in" is over it is
    // that of "standby".
    EXPECT_EQ(logo->getStartFrame(), logo->getAnimationInfo("standby").startFrame);
}

TEST_F(HomeSceneTest, ThePlayLayoutWaitsForTheFirstFinishedEnterTransitionOnly)
{
    // Created but never put on the stage, so no transition finishes for it and its timeline has to
    // stay at frame 0.
    HomeScene* fresh = HomeScene::create();
    ASSERT_NE(fresh, nullptr);
    Timeline* timeline = fresh->getTimeline();
    ASSERT_NE(timeline, nullptr);
    EXPECT_FALSE(timeline->isPlaying());
    EXPECT_EQ(timeline->getCurrentFrame(), 0);

    HomeScene* home = launchIntoHome();
    timeline = home->getTimeline();
    EXPECT_TRUE(timeline->isPlaying());
    EXPECT_EQ(timeline->getStartFrame(), timeline->getAnimationInfo("in").startFrame);
    testenv::tick(3.0);
    EXPECT_TRUE(timeline->isPlaying());
    EXPECT_EQ(timeline->getStartFrame(), timeline->getAnimationInfo("standby").startFrame);

    // A later finished transition of the same scene does not start it over.
    Scene* other = Scene::create();
    // Covering home with another scene and uncovering it again makes it enter a second time.
    Director::getInstance()->pushScene(other);
    testenv::tick(0.1);
    Director::getInstance()->popScene();
    testenv::tick(0.1);
    EXPECT_EQ(timeline->getStartFrame(), timeline->getAnimationInfo("standby").startFrame);
}

TEST_F(HomeSceneTest, PlayLeadsToTheMapOnceAndThenTheBackKeyIsLeftAlone)
{
    HomeScene* home = launchIntoHome();
    ui::Widget* play = playButton(home);
    ASSERT_NE(play, nullptr);
    audio()->clear();
    gametest::tapNode(play);
    // The flag is set by the first tap. From then on the second tap makes no sound and the back
    // key is not taken and opens no dialog.
    EXPECT_TRUE(home->isClicked());
    EXPECT_EQ(audio()->effectCount("sound/button_common2.mp3"), 1u);
    gametest::tapNode(play);
    EXPECT_EQ(audio()->effectCount("sound/button_common2.mp3"), 1u) << "a second tap does nothing";
    EXPECT_FALSE(pressBack());
    EXPECT_EQ(Dialog::getCurrentDialog(), nullptr);

    // The jelly (0.58 s) and 0.3 s more, then the map through the loading scene.
    testenv::tick(0.85);
    EXPECT_FALSE(SceneController::getInstance()->hasNextScene());
    testenv::tick(0.05);
    EXPECT_TRUE(SceneController::getInstance()->hasNextScene());
    ASSERT_FALSE(audio()->calls().empty());
    // Stopping the effects has to be the last audio call, so no sound of home runs on into the
    // loading scene.
    EXPECT_EQ(audio()->calls().back().op, AudioCall::Op::StopAllEffects);
    EXPECT_EQ(gametest::finishSceneChange(), "MapScene");
}

TEST_F(HomeSceneTest, TheBackKeyAsksOnceAndNoMakesPlayTappableAgain)
{
    HomeScene* home = launchIntoHome();
    testenv::tick(1.0);
    EXPECT_TRUE(pressBack());
    Dialog* dialog = Dialog::getCurrentDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getParent(), home);
    EXPECT_EQ(dialog->getFuncType(), kDialogExitGame);
    // The second press is still taken, but the pointer below stays the same and home keeps a
    // single Dialog child.
    EXPECT_TRUE(pressBack());
    EXPECT_EQ(Dialog::getCurrentDialog(), dialog);
    size_t dialogs = 0;
    for (Node* c : home->getChildren()) dialogs += dynamic_cast<Dialog*>(c) ? 1 : 0;
    EXPECT_EQ(dialogs, 1u);

    // While the dialog is open, play is out of reach.
    gametest::tapNode(playButton(home));
    EXPECT_FALSE(home->isClicked());

    auto* no = dynamic_cast<ui::Widget*>(ui::Helper::findNodeByName(dialog, "btn_no"));
    gametest::tapNode(no);
    // Gives the dialog time to close before home is looked at again.
    testenv::tick(1.0);
    EXPECT_EQ(Dialog::getCurrentDialog(), nullptr);
    EXPECT_FALSE(home->isClicked());
    EXPECT_FALSE(Director::getInstance()->isEnded());
    // Had "no" left the clicked flag set, this tap would be ignored and the map never reached.
    gametest::tapNode(playButton(home));
    EXPECT_TRUE(home->isClicked());
    testenv::tick(1.0);
    EXPECT_EQ(gametest::finishSceneChange(), "MapScene");
}

TEST_F(HomeSceneTest, YesEndsTheTrackingAndTheGame)
{
    HomeScene* home = launchIntoHome();
    ASSERT_TRUE(pressBack());
    Dialog* dialog = Dialog::getCurrentDialog();
    auto* yes = dynamic_cast<ui::Widget*>(ui::Helper::findNodeByName(dialog, "btn_yes"));
    // The button takes no touch while the dialog is still opening, so the test waits until it
    // does. tickUntil gives -1 on a timeout, which is why 0 or more counts as success.
    ASSERT_GE(gametest::tickUntil([yes] { return yes->isTouchEnabled(); }, 5.0), 0);
    gametest::tapNode(yes);
    EXPECT_EQ(DesktopPlatform::getInstance()->count("endSession"), 0u) << "not before \"out\" has played";
    ASSERT_GE(gametest::tickUntil([] { return Director::getInstance()->isEnded(); }, 5.0), 0);
    // One session end in all: none at the tap, one by the time the game has ended.
    EXPECT_EQ(DesktopPlatform::getInstance()->count("endSession"), 1u);
    EXPECT_TRUE(home->isClicked());
    EXPECT_FALSE(pressBack()) << "nothing more once the exit is confirmed";
}

TEST_F(HomeSceneTest, TheBackKeyReachesTheNewestOpenScreenFirst)
{
    HomeScene* home = launchIntoHome();
    // A screen that takes the key keeps it from home.
    Cover* cover = Cover::create();
    // Added after home was built, so the cover is the newest screen and is asked first.
    home->getParent()->addChild(cover);
    EXPECT_TRUE(pressBack());
    EXPECT_EQ(cover->asked, 1);
    EXPECT_EQ(Dialog::getCurrentDialog(), nullptr);

    // A top bar and a screen that pass it on: home answers with the exit dialog.
    cover->takes = false;
    UIButtonLayer* bar = UIButtonLayer::create("btn_5.csb", false);
    home->addChild(bar);
    EXPECT_TRUE(pressBack());
    // The count went from 1 to 2, so the cover was asked again before the key came through to
    // home.
    EXPECT_EQ(cover->asked, 2);
    EXPECT_NE(Dialog::getCurrentDialog(), nullptr);
}

TEST_F(HomeSceneTest, ThePlayArmatureIsReadAfreshForEveryHomeScreen)
{
    std::string root = testenv::scratchDir() + "/home-armature";
    FileUtils::getInstance()->setAssetRoot(root);
    FileUtils::getInstance()->setSearchPaths({});
    writeFile(root + "/animation/home/PLAY_Animation.ExportJson", playArmature("Animation1"));
    HomeScene* home = HomeScene::create();
    ASSERT_NE(home, nullptr);
    Armature* armature = home->getPlayArmature();
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getParent(), home->getContentLayer());
    // Half of the 640 by 960 design size, moved by the offset of the visible area.
    EXPECT_EQ(armature->getPosition(), Vec2(320, 480) + CMVisibleRect::getDesignOffset());
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "Animation1");

    // The file changed on disk: the next home screen plays what it says now.
    writeFile(root + "/animation/home/PLAY_Animation.ExportJson", playArmature("Other"));
    LogCapture logs;
    HomeScene* next = HomeScene::create();
    ASSERT_NE(next->getPlayArmature(), nullptr);
    EXPECT_TRUE(logs.contains("Animation1")) << "the new file has no movement of that name";

    // Without the file: logged, and home still stands.
    std::filesystem::remove_all(root + "/animation");
    // The earlier messages have to go as well, or one of them could satisfy the check for the
    // missing file.
    logs.clear();
    HomeScene* bare = HomeScene::create();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getPlayArmature(), nullptr);
    EXPECT_TRUE(logs.contains("PLAY_Animation"));
}

TEST_F(HomeSceneTest, WithoutItsLayoutsHomeStillStandsAndAnswersTheBackKey)
{
    // An asset tree with the exit dialog and nothing else.
    std::string root = testenv::scratchDir() + "/no-home";
    std::filesystem::create_directories(root + "/studio");
    // Overwriting lets the copy succeed when the scratch directory still holds the file from an
    // earlier run.
    std::filesystem::copy_file(testenv::binaryDir() + "/assets/studio/popup.csb", root + "/studio/popup.csb",
                               std::filesystem::copy_options::overwrite_existing);
    FileUtils::getInstance()->setAssetRoot(root);
    LogCapture logs;
    HomeScene* home = HomeScene::create();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->getLayoutRoot(), nullptr);
    EXPECT_EQ(home->getLogoTimeline(), nullptr);
    EXPECT_TRUE(logs.contains("studio/home_play.csb"));
    EXPECT_TRUE(logs.contains("studio/home_logo.csb"));
    Scene* scene = Scene::create();
    // Home is put into a scene by hand here, because this test does not go through the launch.
    scene->addChild(home);
    testenv::runScene(scene);
    testenv::tick(1.0);
    EXPECT_TRUE(pressBack());
    EXPECT_NE(Dialog::getCurrentDialog(), nullptr);
}
