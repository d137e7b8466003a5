/*
 * Checks when timers fire, on simulated time instead of real waiting. A test hangs callbacks on a
 * target or a node, moves time on with testenv::tick or testenv::frame, and counts the firings. A
 * timer is found again by its key together with its target. The callbacks write to the test's
 * locals by reference, so they must not run once those are gone.
 */
#include "tests/support/TestEnv.h"

#include <string>
#include <thread>
#include <vector>

using namespace eng;

namespace {

class SchedulerTest : public testenv::EngineTest {
protected:
    Scheduler* sched() { return Director::getInstance()->getScheduler(); }
    int target = 0; // any address works as a target
};

struct IntervalCase {
    float interval;
    unsigned repeat;
    float delay;
    double run;
    int expected;
};

TEST_F(SchedulerTest, TimersFireByIntervalRepeatAndDelay)
{
    // At 60 fps a quarter second is 15 frames, so 1.0 s gives four firings and 0.99 s stops just
    // short of the fourth. With delay 1.0 and interval 0.5, a run of 2.0 fires at 1.0, 1.5 and
    // 2.0.
    const IntervalCase cases[] = {
        {0.25f, kRepeatForever, 0, 1.0, 4},   // exact quarter seconds at 60 fps
        {0.25f, kRepeatForever, 0, 0.99, 3},
        {0.5f, 2, 0, 5.0, 3},                 // repeat 2 means three firings
        {0.5f, kRepeatForever, 1.0f, 1.0, 1}, // the delay is the first firing
        {0.5f, kRepeatForever, 1.0f, 2.0, 3},
        {0.f, kRepeatForever, 0, 0.5, 30},    // every frame
        {1.0f, 0, 0, 3.0, 1},                 // once
    };
    for (const auto& c : cases) {
        int fired = 0;
        sched()->schedule([&](float) { ++fired; }, &target, c.interval, c.repeat, c.delay, false, "t");
        testenv::tick(c.run);
        EXPECT_EQ(fired, c.expected) << "interval " << c.interval << " repeat " << c.repeat << " delay " << c.delay
                                     << " run " << c.run;
        // The callback refers to this round's fired, so the timer has to go before the next round
        // reuses key and target.
        sched()->unschedule("t", &target);
    }
}

TEST_F(SchedulerTest, SchedulingTwiceIsHarmlessAndKeysAreIndependent)
{
    int a = 0, b = 0;
    sched()->schedule([&](float) { ++a; }, &target, 0.5f, false, "a");
    sched()->schedule([&](float) { ++a; }, &target, 0.5f, false, "a");
    sched()->schedule([&](float) { ++b; }, &target, 0.25f, false, "b");
    testenv::tick(1.0);
    // Two firings, not four: scheduling "a" again did not add a second timer.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 4);
    sched()->unschedule("a", &target);
    testenv::tick(1.0);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 8);
}

TEST_F(SchedulerTest, OneShotsPauseResumeAndUnscheduleFromInside)
{
    std::vector<std::string> log;
    sched()->scheduleOnce([&](float) { log.push_back("once"); }, &target, 0.5f, "once");
    sched()->schedule(
        [&](float) {
            log.push_back("self");
            sched()->unschedule("self", &target); // stops itself on its first run
        },
        &target, 0.1f, false, "self");
    testenv::tick(0.2);
    sched()->pauseTarget(&target);
    testenv::tick(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"self"}));
    sched()->resumeTarget(&target);
    // 0.2 s before the pause and 0.4 s now pass the one-shot's 0.5 s; the paused second does not
    // count.
    testenv::tick(0.4);
    EXPECT_EQ(log, (std::vector<std::string>{"self", "once"}));
    testenv::tick(1.0);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(sched()->isScheduled("once", &target));
}

TEST_F(SchedulerTest, NodeTimersStandStillOffStageAndStopWithCleanup)
{
    Scene* scene = Scene::create();
    testenv::runScene(scene);
    Node* offStage = Node::create();
    offStage->retain();
    Node* node = Node::create();
    offStage->addChild(node);
    int fired = 0;
    node->schedule([&](float) { ++fired; }, 0.1f, "n");
    testenv::tick(0.5);
    EXPECT_EQ(fired, 0); // not on stage yet
    // Leaving the parent gives up the parent's reference, so this one carries the node across the
    // move. Removal without cleanup keeps its timer.
    node->retain();
    node->removeFromParentAndCleanup(false);
    scene->addChild(node);
    node->release();
    offStage->release();
    testenv::tick(0.5);
    EXPECT_EQ(fired, 5);
    node->removeFromParent(); // with cleanup
    EXPECT_FALSE(node->isScheduled("n"));
    testenv::tick(0.5);
    EXPECT_EQ(fired, 5);
}

TEST_F(SchedulerTest, StoppedAnimationFreezesTimersButNotTheWallClock)
{
    int fired = 0;
    sched()->schedule([&](float) { ++fired; }, &target, 0.25f, false, "t");
    Director::getInstance()->stopAnimation();
    WallTime before = WallClock::get()->now();
    testenv::tick(2.0);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(WallClock::get()->now().sec - before.sec, 2);
    Director::getInstance()->startAnimation();
    testenv::tick(0.25);
    // One firing shows that the two frozen seconds are not caught up.
    EXPECT_EQ(fired, 1);
}

TEST_F(SchedulerTest, FunctionsQueuedFromAnotherThreadRunOnTheNextUpdate)
{
    bool ran = false;
    std::thread t([&] { sched()->performFunctionInMainThread([&] { ran = true; }); });
    // Joining first means the flag is not read while the other thread is still at work.
    t.join();
    EXPECT_FALSE(ran);
    testenv::frame();
    EXPECT_TRUE(ran);
}

} // namespace
