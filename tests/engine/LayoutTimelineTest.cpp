/*
 * Checks how a Timeline moves the nodes of a layout: playing named ranges of frames, looping,
 * holding one frame, and calling back at the last frame or at frame events. The fixture reads the
 * tree and the timeline from the same file, adds the tree to the scene and runs the timeline on it
 * as an action; that step ties the tracks to nodes by name, so it comes before play(). The tests
 * then advance time with tick(), in seconds: at 60 frames a second, 0.25 is 15 frames.
 */
#include "tests/engine/UiTestSupport.h"

using namespace eng;
using namespace eng::ui;

namespace {

// screen.csb: "in" frames 0-30, "out" 30-60, "standby" 60-60, at 60 frames a second.
// The logo moves from (0, 0) to (300, 600) and fades in over "in", and back over "out".
class TimelineTest : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        root = LayoutReader::createNode(uitest::compiledLayout("screen"));
        timeline = LayoutReader::createTimeline(uitest::compiledLayout("screen"));
        ASSERT_NE(root, nullptr);
        ASSERT_NE(timeline, nullptr);
        scene()->addChild(root);
        root->runAction(timeline);
        // Neither node is retained here: they live as long as root does, and root as long as the
        // scene holds it. A test that removes root must retain what it still wants to look at.
        logo = Helper::findNodeByName(root, "logo");
        box = Helper::findNodeByName(root, "photo_box");
    }

    Node* root = nullptr;
    Timeline* timeline = nullptr;
    Node* logo = nullptr;
    Node* box = nullptr;
};

TEST_F(TimelineTest, NothingMovesUntilAPlay)
{
    testenv::tick(0.5);
    EXPECT_EQ(logo->getPosition(), Vec2(320, 600)) << "the layout's own position";
    EXPECT_FALSE(timeline->isPlaying());
    EXPECT_EQ(timeline->getDuration(), 60);
    EXPECT_EQ(timeline->getAnimationNames(), (std::vector<std::string>{"in", "out", "standby"}));
}

TEST_F(TimelineTest, APlayMovesTheNamedNodesBetweenKeyframes)
{
    timeline->play("in", false);
    EXPECT_EQ(logo->getPosition(), Vec2(0, 0)) << "the first frame shows at once";
    EXPECT_EQ(logo->getOpacity(), 0);
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(timeline->isPlaying());

    testenv::tick(0.25); // frame 15
    EXPECT_EQ(timeline->getCurrentFrame(), 15);
    // Frame 15 is halfway through "in", so the logo is halfway to (300, 600) and its opacity near
    // 255 / 2.
    EXPECT_NEAR(logo->getPositionX(), 150, 0.5);
    EXPECT_NEAR(logo->getPositionY(), 300, 1);
    EXPECT_NEAR(logo->getOpacity(), 128, 2);
    EXPECT_TRUE(box->isVisible()) << "visibility switches at its keyframe";

    // The 0.75 seconds so far would reach frame 45, but the play must stop at its own last frame,
    // 30, and not run on into "out".
    testenv::tick(0.5);
    EXPECT_FALSE(timeline->isPlaying());
    EXPECT_EQ(timeline->getCurrentFrame(), 30);
    EXPECT_EQ(logo->getPosition(), Vec2(300, 600));
    EXPECT_EQ(logo->getOpacity(), 255);

    timeline->play("out", false);
    testenv::tick(0.25); // frame 45: keyframes given out of order still sort
    EXPECT_NEAR(Helper::findNodeByName(root, "btn_home")->getScaleX(), 0.5, 0.02);
}

TEST_F(TimelineTest, TheLastFrameCallBackRunsOnceAtTheEnd)
{
    int calls = 0;
    timeline->play("in", false);
    timeline->setLastFrameCallFunc([&] {
        ++calls;
        EXPECT_FALSE(timeline->isPlaying()) << "a play that ends there has stopped";
        EXPECT_EQ(logo->getPosition(), Vec2(300, 600)) << "the last frame is shown first";
    });
    // 0.45 seconds is frame 27, still short of the end at 30; the next 0.1 goes past it.
    testenv::tick(0.45);
    EXPECT_EQ(calls, 0);
    testenv::tick(0.1);
    EXPECT_EQ(calls, 1);
    testenv::tick(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimelineTest, TheNextPlaysCallBackReplacesTheLast)
{
    std::vector<std::string> calls;
    timeline->play("in", false);
    timeline->setLastFrameCallFunc([&] { calls.push_back("in"); });
    testenv::tick(0.2);
    // A tap during "in" plays "out" with its own call-back, as the yes/no popup does.
    timeline->play("out", false);
    timeline->setLastFrameCallFunc([&] { calls.push_back("out"); });
    testenv::tick(0.6);
    // "in" was cut off at frame 12 and never reached its last frame, so its call-back must not
    // run, neither at the switch nor later.
    EXPECT_EQ(calls, (std::vector<std::string>{"out"}));

    // A call-back stays until replaced or cleared.
    timeline->play("in", false);
    testenv::tick(0.6);
    // The second "out" comes from a play of "in", which ended with the older call-back still set.
    EXPECT_EQ(calls, (std::vector<std::string>{"out", "out"}));
    timeline->clearLastFrameCallFunc();
    timeline->play("in", false);
    testenv::tick(0.6);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(TimelineTest, ALoopStartsOverAndCallsBackEveryRound)
{
    int calls = 0;
    timeline->play("in", true);
    timeline->setLastFrameCallFunc([&] { ++calls; });
    // A round takes 30 frames, or 0.5 seconds, so the ends fall at 0.5 and 1.0 and the third round
    // stands at frame 15.
    testenv::tick(1.25); // two rounds and a half
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(timeline->isPlaying());
    EXPECT_NEAR(timeline->getCurrentFrame(), 15, 1);
    // The logo moves 300 / 30 = 10 per frame, so 12 leaves room for the one frame allowed above.
    EXPECT_NEAR(logo->getPositionX(), 150, 12);
}

TEST_F(TimelineTest, ACallBackMayPlayOnOrRemoveTheLayout)
{
    // The home scene's logo: "in" once, then "standby" looping from its last frame.
    timeline->play("in", false);
    timeline->setLastFrameCallFunc([&] {
        // Cleared before the looping play starts. "standby" is a single frame, so a call-back left
        // in place would run again at the end of each round and restart it.
        timeline->clearLastFrameCallFunc();
        timeline->play("standby", true);
    });
    testenv::tick(0.6);
    EXPECT_TRUE(timeline->isPlaying());
    EXPECT_EQ(timeline->getCurrentFrame(), 60);

    // The popup: "out", then it takes itself away from inside the call-back.
    Node* popup = LayoutReader::createNode(uitest::compiledLayout("screen"));
    Timeline* popupTimeline = LayoutReader::createTimeline(uitest::compiledLayout("screen"));
    scene()->addChild(popup);
    popup->retain(); // to look at it after it went
    popup->runAction(popupTimeline);
    popupTimeline->play("out", false);
    bool answered = false;
    popupTimeline->setLastFrameCallFunc([&] {
        answered = true;
        // Takes the node away while its own timeline is in the middle of a step, which must
        // neither fail nor leave the action running.
        popup->removeFromParent();
    });
    testenv::tick(0.6);
    EXPECT_TRUE(answered);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(popup->getNumberOfRunningActions(), 0u);
    popup->release();
    // Ticks on after the last reference is gone, to show that nothing still steps the removed
    // popup.
    testenv::tick(0.5);
}

TEST_F(TimelineTest, GotoFrameAndPauseShowsOneFrameAndStays)
{
    timeline->play("in", false);
    testenv::tick(0.1);
    timeline->gotoFrameAndPause(0);
    EXPECT_FALSE(timeline->isPlaying());
    EXPECT_EQ(logo->getPosition(), Vec2(0, 0));
    testenv::tick(0.3);
    EXPECT_EQ(logo->getPosition(), Vec2(0, 0));

    // Any frame can be shown, not only those of the last play: 45 is halfway through "out", where
    // x is on its way from 300 back to 0.
    timeline->gotoFrameAndPause(45);
    EXPECT_NEAR(logo->getPositionX(), 150, 0.5);
}

TEST_F(TimelineTest, AnUnknownAnimationIsLoggedAndChangesNothing)
{
    timeline->play("in", false);
    testenv::tick(0.1);
    LogCapture log;
    timeline->play("fly", false);
    EXPECT_TRUE(log.contains("no animation 'fly'"));
    EXPECT_TRUE(timeline->isPlaying());
    // The range is still that of "in", so the failed call left the running play alone.
    EXPECT_EQ(timeline->getStartFrame(), 0);
    EXPECT_EQ(timeline->getEndFrame(), 30);
}

TEST_F(TimelineTest, FrameEventsFireAsThePlayPassesThem)
{
    std::vector<std::pair<std::string, int>> events;
    timeline->setFrameEventCallFunc([&](const std::string& name, int frame) { events.emplace_back(name, frame); });
    timeline->play("in", false);
    testenv::tick(0.2);
    EXPECT_TRUE(events.empty());
    testenv::tick(0.1);
    // The play stands at frame 18 by now, but the event reports its own frame, 15.
    EXPECT_EQ(events, (std::vector<std::pair<std::string, int>>{{"half", 15}}));
    timeline->clearFrameEventCallFunc();
    timeline->play("in", false);
    testenv::tick(0.5);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(TimelineTest, ATrackForANodeThatIsNotThereIsSkipped)
{
    Node* other = LayoutReader::createNode(uitest::compiledLayout("ghost_track"));
    Timeline* t = LayoutReader::createTimeline(uitest::compiledLayout("ghost_track"));
    scene()->addChild(other);
    LogCapture log;
    other->runAction(t);
    EXPECT_TRUE(log.contains("no node 'ghost'"));
    t->play("in", false);
    // 0.1 seconds is frame 6. The track for the node that exists must work although the other one
    // was dropped.
    testenv::tick(0.1);
    EXPECT_NEAR(Helper::findNodeByName(other, "real")->getPositionY(), 12, 0.5);
}

TEST_F(TimelineTest, ARemovedLayoutStopsItsTimeline)
{
    // Looping, so the play cannot end by itself during the test: without the removal the logo
    // would still be moving at frame 18.
    timeline->play("in", true);
    testenv::tick(0.1);
    // Removing root may destroy it together with its children, and the logo is still read
    // afterwards.
    logo->retain();
    root->removeFromParent();
    Vec2 at = logo->getPosition();
    testenv::tick(0.2);
    EXPECT_EQ(logo->getPosition(), at);
    logo->release();
}

} // namespace
