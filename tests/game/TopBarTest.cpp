/*
 * Drives the folding bar of buttons by touches on widgets found by name in its layout, and checks
 * what each touch sets off. The fixture supplies an empty running layer and makeBar puts the bar
 * on it; buttons are tapped only after unfold has opened the bar. Results are read from shared
 * singletons and static switches: the platform's call record, the sound record, the scene
 * controller and the audio settings. These outlast a single step, so records are cleared just
 * before the action they should count, and a changed switch is set back.
 */
#include "tests/game/UiTestSupport.h"

#include "engine/audio/SilentAudio.h"
#include "engine/ui/UI.h"
#include "app/desktop/DesktopPlatform.h"
#include "kit/bridges/QrnMoreGameButton.h"
#include "kit/bridges/QrnMoreGameManager.h"
#include "kit/layers/KeypadDispatchCenter.h"
#include "kit/util/CMAudioUtil.h"
#include "Classes/manage/SceneController.h"
#include "Classes/scene/AdsLayer.h"
#include "Classes/util/UIButtonLayer.h"

#include <string>
#include <vector>

using namespace eng;
using TouchType = ui::Widget::TouchEventType;

namespace {

class TopBarTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The static instance can outlast a test, so the layer is created only while there is
        // none.
        if (!LoadingLayerBase::_adInstance) AdsLayer::create();
        layer = gametest::runEmptyLayer();
    }
    UIButtonLayer* makeBar()
    {
        UIButtonLayer* bar = UIButtonLayer::create("btn_5.csb", false);
        EXPECT_NE(bar, nullptr);
        if (bar) layer->addChild(bar);
        return bar;
    }
    // The search starts at the bar's own layout root and not at the running scene, so it also
    // works for a bar that was never added to a layer. A missing name or a wrong type shows as
    // null.
    template <typename T = ui::Widget> static T* widget(UIButtonLayer* bar, const char* name)
    {
        return StudioLayer::findViewByName<T>(bar->getLayoutRoot(), name);
    }
    // Unfolds the bar by a tap, so that its buttons can be tapped.
    static void unfold(UIButtonLayer* bar)
    {
        gametest::tapNode(widget(bar, "btn_Unfold"));
        testenv::tick(0.5);
    }
    Layer* layer = nullptr;
};

} // namespace

TEST_F(TopBarTest, ButtonsLeadHomeToTheMapAndToTheStoreThenTellTheDelegate)
{
    struct Case {
        const char* button;
        const char* target; // the layer the loading scene leads to, "" for none
        const char* platformOp;
    };
    const Case cases[] = {
        {"btn_home", "HomeScene", nullptr},
        {"btn_map", "MapScene", nullptr},
        {"btn_rate", "", "rateApp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Each row needs a fresh scene, because the row before it may have led to another screen
        // and taken its bar along.
        layer = gametest::runEmptyLayer();
        testenv::tick(1.0);
        testenv::clock().set(1800000000, 0);
        UIButtonLayer* bar = makeBar();
        std::vector<int> delegated;
        bar->setDelegate([&](Ref* sender, TouchType type) {
            EXPECT_EQ(dynamic_cast<Node*>(sender)->getName(), c.button);
            // Each phase the delegate hears is recorded, so the comparison below fails if it is
            // told of the begin as well, or told twice.
            delegated.push_back(static_cast<int>(type));
            return true;
        });
        unfold(bar);
        // Cleared after unfolding, since that tap leaves sounds of its own; what remains belongs
        // to the button under test.
        DesktopPlatform::getInstance()->clearCalls();
        audio()->clear();
        ui::Widget* button = widget(bar, c.button);
        ASSERT_NE(button, nullptr);
        testenv::touchBegin(button->getWorldPosition());
        EXPECT_FALSE(SceneController::getInstance()->hasNextScene()) << "only the ended phase acts";
        testenv::touchEnd(button->getWorldPosition());
        EXPECT_EQ(delegated, (std::vector<int>{static_cast<int>(TouchType::ENDED)}));
        EXPECT_EQ(audio()->effectCount("sound/button_common2.mp3"), 1u);
        if (c.platformOp) {
            EXPECT_EQ(DesktopPlatform::getInstance()->count(c.platformOp), 1u);
        }
        // For btn_rate no scene is pending, so the running scene stays and its unnamed plain layer
        // gives the expected "".
        EXPECT_EQ(gametest::finishSceneChange(), c.target);
    }
}

TEST_F(TopBarTest, TheAudioSwitchShowsTheStateAndPersistsItsChange)
{
    // The switches are set before the bar is made, because the check box takes its state from them
    // at creation. The box works in reverse: selected is silent, so the tap that clears it turns
    // both sound and music on.
    CMAudioUtil::setSoundOn(false);
    CMAudioUtil::setMusicOn(false);
    UIButtonLayer* bar = makeBar();
    auto* music = widget<ui::CheckBox>(bar, "btn_music");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isSelected()) << "selected means all audio off";

    unfold(bar);
    gametest::tapNode(music);
    EXPECT_FALSE(music->isSelected());
    EXPECT_TRUE(CMAudioUtil::getAudioState());
    EXPECT_TRUE(QrnMoreGameButton::isAudioEffectEnabled());
    // The switch is in the settings store: read afresh, it holds.
    UserDefault::getInstance()->reload();
    EXPECT_TRUE(CMAudioUtil::isSoundOn());
    EXPECT_TRUE(CMAudioUtil::isMusicOn());
    // A second bar, built after the reload and never put on stage, shows that a new screen picks
    // up the stored state.
    UIButtonLayer* next = UIButtonLayer::create("btn_5.csb", true);
    EXPECT_FALSE(widget<ui::CheckBox>(next, "btn_music")->isSelected());

    gametest::tapNode(music);
    EXPECT_TRUE(music->isSelected());
    EXPECT_FALSE(CMAudioUtil::getAudioState());
    EXPECT_FALSE(QrnMoreGameButton::isAudioEffectEnabled());
    // This switch is static, so it is turned on again for the tests that follow.
    QrnMoreGameButton::enableAudioEffect(true);
}

TEST_F(TopBarTest, FoldingKeepsTheCheckBoxTheFlagAndTheAnimationInStep)
{
    UIButtonLayer* bar = makeBar();
    // The local name hides the fixture's unfold helper, so this test taps the check box directly.
    auto* unfold = widget<ui::CheckBox>(bar, "btn_Unfold");
    ASSERT_NE(unfold, nullptr);
    Timeline* timeline = bar->getTimeline();
    ASSERT_NE(timeline, nullptr);
    EXPECT_FALSE(bar->isOpenNow());
    struct Step {
        bool open;
        const char* animation;
    };
    // The third step repeats the first, which shows that a bar folded once can be opened again.
    for (Step step : {Step{true, "in"}, Step{false, "out"}, Step{true, "in"}}) {
        SCOPED_TRACE(step.animation);
        audio()->clear();
        gametest::tapNode(unfold);
        EXPECT_EQ(bar->isOpenNow(), step.open);
        EXPECT_EQ(bar->isSettingOpen(), step.open);
        EXPECT_EQ(unfold->isSelected(), step.open);
        EXPECT_TRUE(timeline->isPlaying());
        // The timeline is asked only where it started; comparing that with the named animation's
        // first frame tells "in" from "out".
        EXPECT_EQ(timeline->getStartFrame(), timeline->getAnimationInfo(step.animation).startFrame);
        EXPECT_EQ(audio()->effectCount("sound/ui/button_shop_pop.mp3"), 1u);
        testenv::tick(0.5);
    }
}

TEST_F(TopBarTest, TheEnterActionUnfoldsAndFoldsAgainAfterSixTenths)
{
    UIButtonLayer* bar = makeBar();
    bar->playEnterAction();
    EXPECT_TRUE(bar->isOpenNow());
    EXPECT_TRUE(bar->isSettingOpen());
    testenv::tick(0.55);
    EXPECT_TRUE(bar->isOpenNow());
    // The looks fall at 0.55 and 0.65 s, on either side of the fold at 0.6 s.
    testenv::tick(0.1);
    EXPECT_FALSE(bar->isOpenNow());
    EXPECT_FALSE(bar->isSettingOpen());
    EXPECT_EQ(bar->getTimeline()->getStartFrame(), bar->getTimeline()->getAnimationInfo("out").startFrame);
}

TEST_F(TopBarTest, TheMoreGamesButtonSitsOnItsButtonAndOpensThePanel)
{
    UIButtonLayer* bar = makeBar();
    ui::Widget* more = widget(bar, "btn_more");
    ASSERT_NE(more, nullptr);
    QrnMoreGameButton* games = nullptr;
    // The button is found by its type among the children. It sits at half the width and a third of
    // the height: on a button of 90 by 90 that is (45, 30).
    for (Node* c : more->getChildren())
        if (auto* b = dynamic_cast<QrnMoreGameButton*>(c)) games = b;
    ASSERT_NE(games, nullptr);
    EXPECT_EQ(games->getPosition(), Vec2(more->getContentSize().width / 2, more->getContentSize().height / 3));
    unfold(bar);
    gametest::tapNode(games);
    const DesktopPlatform::Call* shown = DesktopPlatform::getInstance()->last("showMoreGamePanel");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->detail, "animation 2");

    // Leaving the stage, the bar clears the panel's delegate.
    QrnMoreGameManager::setDelegate(games);
    bar->removeFromParent();
    EXPECT_EQ(QrnMoreGameManager::getDelegate(), nullptr);
}

TEST_F(TopBarTest, TheBarNeverTakesTheBackKey)
{
    UIButtonLayer* bar = makeBar();
    // Without this the next check would prove nothing: a dispatch that reaches no delegate could
    // return false as well.
    ASSERT_TRUE(KeypadDispatchCenter::getInstance()->hasDelegate(bar));
    EXPECT_FALSE(KeypadDispatchCenter::getInstance()->dispatchBackKey());
}

TEST_F(TopBarTest, WidgetsCanBeHiddenByName)
{
    UIButtonLayer* bar = makeBar();
    bar->setWidgetVisible("btn_map", false);
    EXPECT_FALSE(widget(bar, "btn_map")->isVisible());
    bar->setWidgetVisible("btn_map", true);
    EXPECT_TRUE(widget(bar, "btn_map")->isVisible());
    bar->setWidgetVisible("btn_nothing", false); // nothing to hide, nothing breaks
}

TEST_F(TopBarTest, ABarWithoutItsLayoutStandsButKnowsNoFoldState)
{
    // The capture must exist before the bar does, so that messages logged during creation are
    // caught too.
    LogCapture logs;
    UIButtonLayer* bar = UIButtonLayer::create("none.csb", false);
    ASSERT_NE(bar, nullptr);
    layer->addChild(bar);
    EXPECT_FALSE(bar->isOpenNow());
    EXPECT_TRUE(logs.contains("_btn_Unfold is not exit : ERROR  in  UIButtonLayer::isSettingOpen"));
    bar->playEnterAction();
    bar->setWidgetVisible("btn_map", false);
    // A second outlasts the 0.6 s after which the enter action folds the bar, so a delayed fold
    // also has to cope with the missing check box.
    testenv::tick(1.0);
    EXPECT_FALSE(bar->isSettingOpen());
}
