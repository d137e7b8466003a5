#include "tests/support/TestEnv.h"

#include <functional>
#include <string>
#include <vector>

using namespace eng;

namespace {

class ActionTest : public testenv::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        scene = Scene::create();
        testenv::runScene(scene);
    }

    Node* addNode()
    {
        Node* n = Node::create();
        scene->addChild(n);
        return n;
    }

    // Runs the action and plays the frame on which it first steps, its time zero.
    static void start(Node* n, Action* a)
    {
        n->runAction(a);
        testenv::frame(0);
    }

    Scene* scene = nullptr;
};

// Tells when it is destroyed.
struct Probe : Node {
    explicit Probe(bool* flag) : destroyed(flag) {}
    ~Probe() override { *destroyed = true; }
    bool* destroyed;
};

struct Look {
    Vec2 pos{10, 20};
    float sx = 1, sy = 1, rot = 0;
    int opacity = 255;
    Color3B color = Color3B::WHITE;
};

Look lookOf(const Node* n)
{
    return {n->getPosition(), n->getScaleX(), n->getScaleY(), n->getRotation(), n->getOpacity(), n->getColor()};
}

void apply(Node* n, const Look& l)
{
    n->setPosition(l.pos);
    n->setScale(l.sx, l.sy);
    n->setRotation(l.rot);
    n->setOpacity(static_cast<uint8_t>(l.opacity));
    n->setColor(l.color);
}

Look with(std::function<void(Look&)> change)
{
    Look l;
    change(l);
    return l;
}

void expectNear(const Look& got, const Look& want, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(got.pos.x, want.pos.x, 0.05f);
    EXPECT_NEAR(got.pos.y, want.pos.y, 0.05f);
    EXPECT_NEAR(got.sx, want.sx, 1e-3f);
    EXPECT_NEAR(got.sy, want.sy, 1e-3f);
    EXPECT_NEAR(got.rot, want.rot, 0.01f);
    EXPECT_NEAR(got.opacity, want.opacity, 1);
    EXPECT_NEAR(got.color.r, want.color.r, 1);
    EXPECT_NEAR(got.color.g, want.color.g, 1);
    EXPECT_NEAR(got.color.b, want.color.b, 1);
}

void expectExact(const Look& got, const Look& want, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(got.pos, want.pos);
    EXPECT_EQ(got.sx, want.sx);
    EXPECT_EQ(got.sy, want.sy);
    EXPECT_EQ(got.rot, want.rot);
    EXPECT_EQ(got.opacity, want.opacity);
    EXPECT_EQ(got.color, want.color);
}

TEST_F(ActionTest, EveryKindPassesItsQuarterPointAndEndsExactlyOnItsTarget)
{
    struct Case {
        const char* name;
        std::function<FiniteTimeAction*()> make; // lasting 1 s
        Look from, quarter, end;
    };
    const Look base;
    const std::vector<Case> cases = {
        {"MoveBy", [] { return MoveBy::create(1, Vec2(100, -40)); }, base,
         with([](Look& l) { l.pos = Vec2(35, 10); }), with([](Look& l) { l.pos = Vec2(110, -20); })},
        {"MoveTo", [] { return MoveTo::create(1, Vec2(0.3f, 123.456f)); }, with([](Look& l) { l.pos = Vec2(0.1f, 0.7f); }),
         with([](Look& l) { l.pos = Vec2(0.15f, 31.389f); }), with([](Look& l) { l.pos = Vec2(0.3f, 123.456f); })},
        {"JumpBy", [] { return JumpBy::create(1, Vec2(100, 0), 40, 2); }, base,
         with([](Look& l) { l.pos = Vec2(35, 60); }), with([](Look& l) { l.pos = Vec2(110, 20); })},
        {"JumpTo down", [] { return JumpTo::create(1, Vec2(50, 60), -30, 1); }, base,
         with([](Look& l) { l.pos = Vec2(20, 7.5f); }), with([](Look& l) { l.pos = Vec2(50, 60); })},
        {"ScaleTo", [] { return ScaleTo::create(1, 1.1f); }, with([](Look& l) { l.sx = l.sy = 0.3f; }),
         with([](Look& l) { l.sx = l.sy = 0.5f; }), with([](Look& l) { l.sx = l.sy = 1.1f; })},
        {"ScaleTo x/y", [] { return ScaleTo::create(1, 0.92f, 0.8f); }, base,
         with([](Look& l) { l.sx = 0.98f; l.sy = 0.95f; }), with([](Look& l) { l.sx = 0.92f; l.sy = 0.8f; })},
        {"ScaleBy", [] { return ScaleBy::create(1, 0.01f); }, with([](Look& l) { l.sx = 2; l.sy = 3; }),
         with([](Look& l) { l.sx = 1.505f; l.sy = 2.2575f; }), with([](Look& l) { l.sx = 2.f * 0.01f; l.sy = 3.f * 0.01f; })},
        {"RotateTo the short way", [] { return RotateTo::create(1, 10); }, with([](Look& l) { l.rot = 350; }),
         with([](Look& l) { l.rot = 355; }), with([](Look& l) { l.rot = 10; })},
        {"RotateTo negative", [] { return RotateTo::create(1, -45); }, base,
         with([](Look& l) { l.rot = -11.25f; }), with([](Look& l) { l.rot = -45; })},
        {"RotateBy", [] { return RotateBy::create(1, 720); }, base,
         with([](Look& l) { l.rot = 180; }), with([](Look& l) { l.rot = 720; })},
        {"FadeOut", [] { return FadeOut::create(1); }, base,
         with([](Look& l) { l.opacity = 191; }), with([](Look& l) { l.opacity = 0; })},
        {"FadeIn", [] { return FadeIn::create(1); }, with([](Look& l) { l.opacity = 0; }),
         with([](Look& l) { l.opacity = 64; }), with([](Look& l) { l.opacity = 255; })},
        {"FadeTo", [] { return FadeTo::create(1, 55); }, base,
         with([](Look& l) { l.opacity = 205; }), with([](Look& l) { l.opacity = 55; })},
        {"TintTo", [] { return TintTo::create(1, Color3B(0, 100, 200)); }, base,
         with([](Look& l) { l.color = Color3B(191, 216, 241); }), with([](Look& l) { l.color = Color3B(0, 100, 200); })},
        {"TintBy clamps", [] { return TintBy::create(1, -100, -40, 10); }, base,
         with([](Look& l) { l.color = Color3B(230, 245, 255); }), with([](Look& l) { l.color = Color3B(155, 215, 255); })},
    };
    for (const Case& c : cases) {
        Node* n = addNode();
        apply(n, c.from);
        start(n, c.make());
        testenv::tick(0.25);
        expectNear(lookOf(n), c.quarter, std::string(c.name) + " at 0.25 s");
        testenv::tick(0.75 - 1.0 / 60);
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u) << c.name << " ended a frame early";
        testenv::frame();
        expectExact(lookOf(n), c.end, std::string(c.name) + " at the end");
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u) << c.name;
        n->removeFromParent();
    }
}

TEST_F(ActionTest, MovesBeginWhereTheNodeIsAndKeepChangesMadeByOthers)
{
    // A position set right after runAction is where the move starts.
    Node* to = addNode();
    to->runAction(MoveTo::create(1, Vec2(100, 100)));
    to->setPosition(50, 50);
    testenv::frame(0);
    testenv::tick(0.5);
    EXPECT_NEAR(to->getPositionX(), 75, 0.05f);
    testenv::tick(0.5);
    EXPECT_EQ(to->getPosition(), Vec2(100, 100));

    // Someone else's change while a move runs is kept: moves stack.
    Node* by = addNode();
    by->setPosition(0, 0);
    start(by, MoveBy::create(1, Vec2(100, 0)));
    by->runAction(MoveBy::create(0.5f, Vec2(0, 30)));
    testenv::tick(0.5);
    by->setPositionX(by->getPositionX() + 7);
    testenv::tick(0.5);
    EXPECT_NEAR(by->getPositionX(), 107, 1e-3f);
    EXPECT_NEAR(by->getPositionY(), 30, 1e-3f);
}

TEST_F(ActionTest, SequenceSplitsItsTimeByDurationsAndRunsEachStepOnce)
{
    Node* n = addNode();
    n->setPosition(0, 0);
    std::vector<unsigned> callFrames;
    auto mark = [&] { callFrames.push_back(Director::getInstance()->getTotalFrames()); };
    start(n, Sequence::create(MoveBy::create(0.5f, Vec2(100, 0)), DelayTime::create(0.25f), CallFunc::create(mark),
                              MoveBy::create(0.25f, Vec2(0, 100)), nullptr));
    unsigned t0 = Director::getInstance()->getTotalFrames();
    testenv::tick(0.25);
    EXPECT_NEAR(n->getPositionX(), 50, 0.05f);
    testenv::tick(0.25);
    EXPECT_EQ(n->getPosition(), Vec2(100, 0));
    testenv::tick(0.5);
    EXPECT_EQ(n->getPosition(), Vec2(100, 100));
    ASSERT_EQ(callFrames.size(), 1u);
    EXPECT_EQ(callFrames[0] - t0, 45u); // at 0.75 s
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);

    // One huge step still gives every child its end, once and in order.
    std::string order;
    Node* m = addNode();
    m->setPosition(0, 0);
    start(m, Sequence::create(CallFunc::create([&] { order += "a"; }), MoveBy::create(1, Vec2(10, 0)),
                              CallFunc::create([&] { order += "b" + std::to_string(int(m->getPositionX())); }),
                              ScaleTo::create(2, 3), CallFunc::create([&] { order += "c"; })));
    EXPECT_EQ(order, "a");
    testenv::frame(60);
    EXPECT_EQ(order, "ab10c");
    EXPECT_EQ(m->getScale(), 3);
    testenv::frame();
    EXPECT_EQ(order, "ab10c");
}

TEST_F(ActionTest, InstantsRunInOrderOnOneFrameAndNotBeforeIt)
{
    Node* n = addNode();
    n->setVisible(false);
    std::string order;
    n->runAction(Sequence::create(CallFunc::create([&] { order += "1"; }), Show::create(),
                                  CallFuncN::create([&](Node* t) { order += t == n && t->isVisible() ? "2" : "x"; }),
                                  Place::create(Vec2(5, 6)), ToggleVisibility::create(),
                                  CallFunc::create([&] { order += n->getPosition() == Vec2(5, 6) ? "3" : "y"; }),
                                  Hide::create()));
    EXPECT_EQ(order, ""); // nothing happens inside runAction
    testenv::frame();
    EXPECT_EQ(order, "123");
    EXPECT_FALSE(n->isVisible());
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);

    // A zero delay is "on the next frame".
    int calls = 0;
    n->runAction(Sequence::create(DelayTime::create(0), CallFunc::create([&] { ++calls; })));
    EXPECT_EQ(calls, 0);
    testenv::frame();
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionTest, SpawnRunsTogetherAndLastsAsLongAsTheLongest)
{
    Node* n = addNode();
    n->setPosition(0, 0);
    int calls = 0;
    start(n, Spawn::create(MoveBy::create(1, Vec2(100, 0)), FadeOut::create(0.5f),
                           CallFunc::create([&] { ++calls; })));
    EXPECT_EQ(calls, 1);
    testenv::tick(0.5);
    EXPECT_EQ(n->getOpacity(), 0);
    EXPECT_NEAR(n->getPositionX(), 50, 0.05f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    testenv::tick(0.5);
    EXPECT_EQ(n->getPositionX(), 100);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionTest, RepeatRunsItsCountFromTheStateEachRoundLeft)
{
    Node* n = addNode();
    n->setPosition(0, 0);
    int rounds = 0;
    start(n, Repeat::create(Sequence::create(MoveBy::create(0.1f, Vec2(10, 0)), CallFunc::create([&] { ++rounds; })),
                            3));
    testenv::tick(0.2);
    EXPECT_EQ(rounds, 2);
    testenv::tick(0.2);
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(n->getPositionX(), 30);

    // A repeat of instants runs all its rounds on one frame.
    int calls = 0;
    n->runAction(Repeat::create(CallFunc::create([&] { ++calls; }), 5));
    testenv::frame();
    EXPECT_EQ(calls, 5);

    // The finger hint: three swipes, then gone, 210 points lower.
    Node* hint = addNode();
    hint->setPosition(80, 300);
    auto swipe = Sequence::create(MoveBy::create(0.55f, Vec2(200, -35)), DelayTime::create(0.05f),
                                  MoveBy::create(0.55f, Vec2(-200, -35)));
    start(hint, Sequence::create(Repeat::create(swipe, 3), RemoveSelf::create()));
    hint->retain();
    testenv::tick(3.45 - 1.0 / 60);
    EXPECT_NE(hint->getParent(), nullptr);
    testenv::frame();
    EXPECT_EQ(hint->getParent(), nullptr);
    EXPECT_NEAR(hint->getPositionX(), 80, 1e-3f);
    EXPECT_NEAR(hint->getPositionY(), 90, 1e-3f);
    hint->release();
}

TEST_F(ActionTest, RepeatForeverRestartsCleanlyAndCarriesLeftoverTime)
{
    Node* n = addNode();
    int rounds = 0;
    start(n, RepeatForever::create(Sequence::create(ScaleTo::create(0.5f, 2), ScaleTo::create(0.5f, 1),
                                                    CallFunc::create([&] { ++rounds; }))));
    testenv::tick(10.05);
    EXPECT_EQ(rounds, 10); // no drift over many rounds
    EXPECT_NEAR(n->getScale(), 1.1f, 1e-3f);
    // A 2.6 s step finishes two rounds and lands 0.6 s into the third.
    testenv::frame(2.6f - 0.05f);
    EXPECT_EQ(rounds, 12);
    EXPECT_NEAR(n->getScale(), 1.8f, 1e-3f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    n->stopAllActions();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);

    LogCapture logs;
    Sequence* s = Sequence::create(RepeatForever::create(DelayTime::create(1)), CallFunc::create([] {}));
    EXPECT_EQ(s->getActions().size(), 1u);
    EXPECT_TRUE(logs.contains("RepeatForever cannot run inside another action"));
}

TEST_F(ActionTest, CallBackThatRemovesItsNodeEndsTheSequenceAndTheNodeLivesToTheFrameEnd)
{
    bool destroyed = false;
    auto* probe = new Probe(&destroyed);
    probe->autorelease();
    scene->addChild(probe);
    testenv::frame();

    bool removed = false, aliveInCallBack = false, aliveLaterInFrame = false;
    int after = 0;
    // Timers run after the actions in a frame.
    scene->schedule([&](float) {
        if (removed && !destroyed) aliveLaterInFrame = true;
    }, "watch");
    probe->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
        probe->removeFromParent();
        removed = true;
        aliveInCallBack = !destroyed && probe->getParent() == nullptr && probe->getNumberOfRunningActions() == 0;
    }),
                                      CallFunc::create([&] { ++after; }), MoveBy::create(1, Vec2(1, 1))));
    testenv::tick(0.1 + 1.0 / 60);
    ASSERT_TRUE(removed);
    EXPECT_TRUE(aliveInCallBack);
    EXPECT_TRUE(aliveLaterInFrame);
    EXPECT_EQ(after, 0); // the clean-up stopped the rest
    EXPECT_TRUE(destroyed);

    // RemoveSelf: with clean-up nothing after it runs; without, the rest goes on.
    for (bool cleanup : {true, false}) {
        Node* n = addNode();
        n->retain();
        int calls = 0;
        n->runAction(Sequence::create(RemoveSelf::create(cleanup), CallFunc::create([&] { ++calls; })));
        testenv::frame();
        EXPECT_EQ(n->getParent(), nullptr);
        EXPECT_EQ(calls, cleanup ? 0 : 1) << "cleanup " << cleanup;
        n->release();
    }
}

TEST_F(ActionTest, CallBackMayStopTheActionThatRunsItAndStartAnother)
{
    Node* n = addNode();
    n->setPosition(0, 0);
    int after = 0;
    auto* seq = Sequence::create(CallFunc::create([&] {
        n->stopActionByTag(7);
        n->runAction(MoveBy::create(0, Vec2(5, 0)));
    }),
                                 CallFunc::create([&] { ++after; }));
    seq->setTag(7);
    n->runAction(seq);
    testenv::frame();
    EXPECT_EQ(after, 0);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u); // the new move, which waits for the next frame
    EXPECT_EQ(n->getPositionX(), 0);
    testenv::frame();
    EXPECT_EQ(n->getPositionX(), 5);

    // Stopped and run again from its own call-back, it starts over after that step.
    Node* k = addNode();
    int runs = 0;
    Sequence* again = nullptr;
    again = Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
        if (++runs == 3) return;
        k->stopAction(again);
        k->runAction(again);
    }),
                             CallFunc::create([&] { runs += 100; }));
    again->retain();
    start(k, again);
    testenv::tick(0.5);
    EXPECT_EQ(runs, 3 + 100);
    again->release();

    // Stopping an endless action from a call-back nested inside it.
    int calls = 0;
    Node* m = addNode();
    auto* forever = RepeatForever::create(Sequence::create(CallFunc::create([&] {
        ++calls;
        m->stopAllActions();
    }),
                                                           CallFunc::create([&] { calls += 100; }),
                                                           DelayTime::create(0.1f)));
    forever->retain(); // looked at after it stopped
    start(m, forever);
    testenv::tick(0.5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(forever->getTarget(), nullptr);
    forever->release();
}

TEST_F(ActionTest, ActionsByTagAndCount)
{
    Node* n = addNode();
    n->runAction(DelayTime::create(1))->setTag(3);
    n->runAction(DelayTime::create(1))->setTag(3);
    Action* other = n->runAction(DelayTime::create(1));
    other->setTag(4);
    EXPECT_EQ(n->getNumberOfRunningActions(), 3u);
    EXPECT_EQ(n->getActionByTag(4), other);
    EXPECT_EQ(n->getActionByTag(5), nullptr);
    n->stopActionByTag(3);
    EXPECT_EQ(n->getNumberOfRunningActions(), 2u);
    n->stopAllActionsByTag(3);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(other->getTarget(), n);
    LogCapture logs;
    n->stopActionByTag(Action::INVALID_TAG); // must not take the untagged ones
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    n->stopAction(other);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(other->getTarget(), nullptr);
}

TEST_F(ActionTest, ManyNodesFinishingOnDifferentFramesEachStopOnTime)
{
    std::vector<Node*> nodes;
    std::vector<float> durations = {0.1f, 0.5f, 0.3f, 0.2f};
    for (float d : durations) {
        Node* n = addNode();
        n->setPosition(0, 0);
        n->runAction(MoveBy::create(d, Vec2(d * 100, 0)));
        nodes.push_back(n);
    }
    testenv::frame(0);
    for (int step = 1; step <= 5; ++step) {
        testenv::tick(0.1);
        for (size_t i = 0; i < nodes.size(); ++i) {
            bool over = durations[i] <= step * 0.1f + 1e-4f;
            EXPECT_EQ(nodes[i]->getNumberOfRunningActions(), over ? 0u : 1u) << "node " << i << " at step " << step;
            if (over) {
                EXPECT_NEAR(nodes[i]->getPositionX(), durations[i] * 100, 1e-3f);
            }
        }
    }
}

TEST_F(ActionTest, ActionsWaitWhileTheNodeIsOffStage)
{
    Node* n = Node::create();
    n->setPosition(0, 0);
    n->runAction(MoveBy::create(0.5f, Vec2(100, 0)));
    testenv::tick(1);
    EXPECT_EQ(n->getPositionX(), 0);
    scene->addChild(n);
    testenv::tick(0.25);
    EXPECT_GT(n->getPositionX(), 0);

    // Taken off without clean-up: paused, and it carries on when it comes back.
    n->retain();
    n->removeFromParentAndCleanup(false);
    float x = n->getPositionX();
    testenv::tick(1);
    EXPECT_EQ(n->getPositionX(), x);
    scene->addChild(n);
    n->release();
    testenv::tick(0.5);
    EXPECT_EQ(n->getPositionX(), 100);
}

TEST_F(ActionTest, RunningActionIsNotStartedTwiceButItsCloneRunsAnywhere)
{
    Node* a = addNode();
    Node* b = addNode();
    a->setPosition(0, 0);
    b->setPosition(0, 0);
    auto* move = Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), ScaleTo::create(0.5f, 2));
    move->retain(); // kept for a second run
    a->runAction(move);
    LogCapture logs;
    b->runAction(move);
    EXPECT_TRUE(logs.contains("action already running"));
    EXPECT_EQ(b->getNumberOfRunningActions(), 0u);
    b->runAction(move->clone());
    testenv::tick(1.1);
    EXPECT_EQ(a->getPosition(), b->getPosition());
    EXPECT_EQ(b->getScale(), 2);

    // Once done, the same action may run again.
    a->runAction(move);
    testenv::tick(1.1);
    EXPECT_EQ(a->getPositionX(), 20);
    move->release();
}

TEST_F(ActionTest, ReversesUndoAndToActionsHaveNone)
{
    Node* n = addNode();
    apply(n, with([](Look& l) { l.sx = 2; l.rot = 30; l.color = Color3B(200, 100, 50); }));
    Look before = lookOf(n);
    auto* forth = Sequence::create(MoveBy::create(0.2f, Vec2(30, -10)), ScaleBy::create(0.2f, 0.5f),
                                   RotateBy::create(0.2f, 90), TintBy::create(0.2f, -50, 20, 5),
                                   JumpBy::create(0.2f, Vec2(5, 5), 20, 2), Show::create(), DelayTime::create(0.1f));
    Sequence* back = forth->reverse();
    ASSERT_NE(back, nullptr);
    n->runAction(Sequence::create(forth, back));
    testenv::tick(2.5);
    expectNear(lookOf(n), before, "there and back");

    EXPECT_EQ(MoveTo::create(1, Vec2())->reverse(), nullptr);
    EXPECT_EQ(Sequence::create(MoveBy::create(1, Vec2()), ScaleTo::create(1, 2))->reverse(), nullptr);
    EXPECT_EQ(FadeTo::create(1, 3)->reverse(), nullptr);
    EXPECT_NE(dynamic_cast<FadeOut*>(FadeIn::create(1)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<Hide*>(Show::create()->reverse()), nullptr);

    // A reversed spawn lines its shorter parts up with the end.
    Node* m = addNode();
    m->setOpacity(0);
    start(m, Spawn::create(MoveBy::create(1, Vec2(10, 0)), FadeOut::create(0.5f))->reverse());
    testenv::tick(0.4);
    EXPECT_EQ(m->getOpacity(), 0);
    testenv::tick(0.6);
    EXPECT_EQ(m->getOpacity(), 255);
}

TEST_F(ActionTest, TargetedActionDrivesAnotherNodeAndStopsWithItsOwner)
{
    Node* owner = addNode();
    Node* other = addNode();
    other->setPosition(0, 0);
    start(owner, Sequence::create(DelayTime::create(0.5f), TargetedAction::create(other, MoveBy::create(1, Vec2(100, 0)))));
    testenv::tick(0.5);
    EXPECT_EQ(other->getPositionX(), 0);
    testenv::tick(0.5);
    EXPECT_NEAR(other->getPositionX(), 50, 0.05f);
    owner->stopAllActions();
    testenv::tick(1);
    EXPECT_NEAR(other->getPositionX(), 50, 0.05f);
    LogCapture logs;
    EXPECT_EQ(TargetedAction::create(nullptr, DelayTime::create(1)), nullptr);
}

} // namespace
