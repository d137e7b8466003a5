#include "tests/support/TestEnv.h"

#include <cmath>
#include <functional>
#include <vector>

using namespace eng;

namespace {

class ActionEaseTest : public testenv::EngineTest {};

struct EaseCase {
    const char* name;
    std::function<ActionInterval*(ActionInterval*)> wrap;
    float midT, midValue; // the curve's value at midT
};

const std::vector<EaseCase>& easeCases()
{
    static const std::vector<EaseCase> cases = {
        {"EaseIn 2", [](ActionInterval* a) { return EaseIn::create(a, 2); }, 0.5f, 0.25f},
        {"EaseOut 2", [](ActionInterval* a) { return EaseOut::create(a, 2); }, 0.5f, 0.70710678f},
        {"EaseInOut 2", [](ActionInterval* a) { return EaseInOut::create(a, 2); }, 0.25f, 0.125f},
        {"EaseSineIn", [](ActionInterval* a) { return EaseSineIn::create(a); }, 0.5f, 0.29289322f},
        {"EaseSineOut", [](ActionInterval* a) { return EaseSineOut::create(a); }, 0.5f, 0.70710678f},
        {"EaseSineInOut", [](ActionInterval* a) { return EaseSineInOut::create(a); }, 0.25f, 0.14644661f},
        {"EaseBackIn", [](ActionInterval* a) { return EaseBackIn::create(a); }, 0.5f, -0.0876975f},
        {"EaseBackOut", [](ActionInterval* a) { return EaseBackOut::create(a); }, 0.5f, 1.0876975f},
        {"EaseBackInOut", [](ActionInterval* a) { return EaseBackInOut::create(a); }, 0.25f, -0.0996818f},
        {"EaseExponentialIn", [](ActionInterval* a) { return EaseExponentialIn::create(a); }, 0.5f, 0.03125f},
        {"EaseExponentialOut", [](ActionInterval* a) { return EaseExponentialOut::create(a); }, 0.5f, 0.96875f},
        {"EaseExponentialInOut", [](ActionInterval* a) { return EaseExponentialInOut::create(a); }, 0.25f, 0.015625f},
        {"EaseElasticIn", [](ActionInterval* a) { return EaseElasticIn::create(a); }, 0.5f, -0.015625f},
        {"EaseElasticOut", [](ActionInterval* a) { return EaseElasticOut::create(a); }, 0.5f, 1.015625f},
        {"EaseElasticInOut", [](ActionInterval* a) { return EaseElasticInOut::create(a); }, 0.25f, -0.0078125f},
        {"EaseBounceIn", [](ActionInterval* a) { return EaseBounceIn::create(a); }, 0.5f, 0.234375f},
        {"EaseBounceOut", [](ActionInterval* a) { return EaseBounceOut::create(a); }, 0.5f, 0.765625f},
        {"EaseBounceInOut", [](ActionInterval* a) { return EaseBounceInOut::create(a); }, 0.25f, 0.1171875f},
    };
    return cases;
}

TEST_F(ActionEaseTest, EveryCurveStartsAtZeroEndsAtOneAndPassesItsMidValue)
{
    for (const EaseCase& c : easeCases()) {
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        n->setPosition(0.1f, 0);
        ActionInterval* eased = c.wrap(MoveTo::create(1, Vec2(1000.3f, 0)));
        ASSERT_NE(eased, nullptr);
        EXPECT_EQ(eased->getDuration(), 1);
        eased->startWithTarget(n);
        eased->update(0);
        EXPECT_EQ(n->getPositionX(), 0.1f);
        eased->update(c.midT);
        EXPECT_NEAR(n->getPositionX(), 0.1f + 1000.2f * c.midValue, 0.01f);
        eased->update(1);
        EXPECT_EQ(n->getPositionX(), 1000.3f);

        // A clone runs the same curve.
        ActionInterval* copy = eased->clone();
        n->setPosition(0.1f, 0);
        copy->startWithTarget(n);
        copy->update(c.midT);
        EXPECT_NEAR(n->getPositionX(), 0.1f + 1000.2f * c.midValue, 0.01f);
    }
}

TEST_F(ActionEaseTest, ReversedEaseRetracesThePathBackwards)
{
    for (const EaseCase& c : easeCases()) {
        if (std::string(c.name).rfind("EaseIn ", 0) == 0 || std::string(c.name).rfind("EaseOut ", 0) == 0)
            continue; // the power curves' reverse is the other power curve, not a mirror
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        ActionInterval* forth = c.wrap(MoveBy::create(1, Vec2(100, 0)));
        ActionInterval* back = forth->reverse();
        ASSERT_NE(back, nullptr);
        for (float t : {0.2f, 0.5f, 0.9f}) {
            n->setPosition(0, 0);
            forth->startWithTarget(n);
            forth->update(1 - t);
            float forward = n->getPositionX();
            n->setPosition(100, 0);
            back->startWithTarget(n);
            back->update(t);
            EXPECT_NEAR(n->getPositionX(), forward, 0.01f) << "t " << t;
        }
    }
}

TEST_F(ActionEaseTest, HeartBeatOvershootsAndLandsExactlyOnItsScales)
{
    Scene* scene = Scene::create();
    Node* n = Node::create();
    scene->addChild(n);
    testenv::runScene(scene);
    auto beat = [] {
        return Sequence::create(EaseBackOut::create(ScaleTo::create(0.2f, 1.1f)),
                                EaseOut::create(ScaleTo::create(0.5f, 0.9f), 2.f));
    };
    n->runAction(beat());
    testenv::frame(0);
    float highest = 0;
    for (int i = 0; i < 12; ++i) {
        testenv::frame();
        highest = std::max(highest, n->getScale());
    }
    EXPECT_GT(highest, 1.1f);
    EXPECT_EQ(n->getScale(), 1.1f); // at 0.2 s
    testenv::tick(0.5);
    EXPECT_EQ(n->getScale(), 0.9f);

    // Forever, it beats on with the same shape.
    n->runAction(RepeatForever::create(beat()));
    testenv::frame(0);
    testenv::tick(0.7 * 3 + 0.2);
    EXPECT_NEAR(n->getScale(), 1.1f, 2e-3f); // the ease-out is steep right after
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionEaseTest, EasedContainersOvershootOnTheirLastStretchAndEndExactly)
{
    const float over = 1.0876975f; // back-out at 0.5
    Node* n = Node::create();

    n->setPosition(0, 0);
    ActionInterval* spawn = EaseBackOut::create(Spawn::create(MoveBy::create(1, Vec2(100, 0)), FadeOut::create(0.5f)));
    spawn->startWithTarget(n);
    spawn->update(0.5f);
    EXPECT_NEAR(n->getPositionX(), 100 * over, 0.01f);
    EXPECT_EQ(n->getOpacity(), 0); // the shorter part is over
    spawn->update(1);
    EXPECT_EQ(n->getPositionX(), 100);

    n->setPosition(0, 0);
    int calls = 0;
    ActionInterval* seq = EaseBackOut::create(Sequence::create(
        MoveBy::create(0.5f, Vec2(10, 0)), MoveBy::create(0.5f, Vec2(0, 100)), CallFunc::create([&] { ++calls; })));
    seq->startWithTarget(n);
    seq->update(0.5f);
    EXPECT_EQ(n->getPositionX(), 10);
    EXPECT_NEAR(n->getPositionY(), 100 * (over - 0.5f) / 0.5f, 0.01f);
    EXPECT_EQ(calls, 0); // the call at the end waits for the end
    seq->update(1);
    EXPECT_EQ(n->getPosition(), Vec2(10, 100));
    EXPECT_EQ(calls, 1);

    n->setPosition(0, 0);
    ActionInterval* rep = EaseBackOut::create(Repeat::create(MoveBy::create(0.5f, Vec2(0, 100)), 2));
    rep->startWithTarget(n);
    rep->update(0.5f);
    EXPECT_NEAR(n->getPositionY(), 100 + 100 * (over * 2 - 1), 0.01f);
    rep->update(1);
    EXPECT_EQ(n->getPositionY(), 200);
}

TEST_F(ActionEaseTest, NoActionOrAnEndlessOneGivesNoEase)
{
    LogCapture logs;
    EXPECT_EQ(EaseSineIn::create(nullptr), nullptr);
    EXPECT_EQ(EaseIn::create(RepeatForever::create(DelayTime::create(1)), 2), nullptr);
    EXPECT_EQ(logs.count("an ease needs an action of finite time"), 2u);
}

} // namespace
