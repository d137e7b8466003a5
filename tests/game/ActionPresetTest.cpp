/*
 * Plays the presets of CMActionManager on one sprite in a running scene and checks how its scale
 * and opacity move as testenv::tick() advances the time. The fixture owns the scene set-up and a
 * helper that compares the node with a timetable; the tests sample the motion in small steps where
 * only its shape matters. Since the node is shared within a test, a preset has to be stopped and
 * the scale reset before the next one is measured.
 */
#include "tests/game/GameTestEnv.h"

#include "Classes/manage/CMActionManager.h"

#include <algorithm>
#include <vector>

using namespace eng;

namespace {

class ActionPresetTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Scene* scene = Scene::create();
        // No picture is needed, as only the node's properties are read, never its pixels.
        node = Sprite::create();
        scene->addChild(node);
        testenv::runScene(scene);
    }
    // Runs the action and checks the node at the given moments (seconds since the start).
    struct Check {
        // Counted from the start of the action, not from the check before, so the moments have to
        // be listed in rising order.
        double at;
        float scaleX, scaleY;
        int opacity; // -1: not checked
    };
    void expectAlong(Action* action, std::initializer_list<Check> checks)
    {
        node->runAction(action);
        double now = 0;
        for (const Check& c : checks) {
            // Advances by the difference only: checks at 0.4 and 0.8 tick 0.4 seconds each.
            testenv::tick(c.at - now, 1000);
            now = c.at;
            EXPECT_NEAR(node->getScaleX(), c.scaleX, 0.01) << "at " << c.at;
            EXPECT_NEAR(node->getScaleY(), c.scaleY, 0.01) << "at " << c.at;
            if (c.opacity >= 0) {
                EXPECT_NEAR(node->getOpacity(), c.opacity, 4) << "at " << c.at;
            }
        }
    }
    Sprite* node = nullptr;
};

} // namespace

TEST_F(ActionPresetTest, TheJellySquashesAlternatelyLessEachTimeAndSettlesRoundWithinSixTenths)
{
    ActionInterval* jelly = CMActionManager::getJellyAction();
    // Keeps the action alive after the node is done with it, as isDone() is asked in the loop and
    // after it.
    jelly->retain();
    node->runAction(jelly);
    // The deepest squash of each phase, a phase being the time one axis is the squashed one.
    std::vector<float> squash;
    std::vector<bool> squashedY;
    double t = 0;
    // The limit of one second ends the loop even if the action never finishes, which the checks
    // below then report.
    for (; t < 1.0 && !jelly->isDone(); t += 0.002) {
        testenv::tick(0.002, 500);
        // How far each axis is below full size: a scale of 0.8 gives 0.2, a stretched axis gives a
        // negative number.
        float dx = 1 - node->getScaleX(), dy = 1 - node->getScaleY();
        // Moments at or near full size belong to neither axis and must not open a phase.
        if (dx <= 1e-4f && dy <= 1e-4f) continue;
        bool y = dy > dx;
        float depth = std::max(dx, dy);
        // A change of axis opens a phase, otherwise the deepest value is kept. Depths of 0.1 and
        // 0.2 on y, then 0.15 on x, leave squash as 0.2, 0.15.
        if (squashedY.empty() || squashedY.back() != y) {
            squashedY.push_back(y);
            squash.push_back(depth);
        } else {
            squash.back() = std::max(squash.back(), depth);
        }
    }
    EXPECT_TRUE(jelly->isDone());
    EXPECT_LE(t, 0.6) << "a jelly answers a tap, it must be brief";
    // Fatal, because front() and back() below need entries.
    ASSERT_GE(squash.size(), 4u);
    EXPECT_TRUE(squashedY.front()) << "it squashes down first";
    for (size_t i = 1; i < squash.size(); ++i) {
        EXPECT_NE(squashedY[i], squashedY[i - 1]);
        EXPECT_LE(squash[i], squash[i - 1] + 1e-4f) << "phase " << i << " squashes more than the one before";
    }
    EXPECT_LT(squash.back(), squash.front() / 4) << "the wobble dies down";
    EXPECT_NEAR(node->getScaleX(), 1, 0.02);
    EXPECT_NEAR(node->getScaleY(), 1, 0.02);
    jelly->release();
}

TEST_F(ActionPresetTest, TheLoopingPresetsGoOnForever)
{
    // Grows past its size and shrinks below it in every period, and never ends.
    auto expectPulses = [this](ActionInterval* action, double period, int periods) {
        action->retain();
        node->setScale(1);
        node->runAction(action);
        for (int p = 0; p < periods; ++p) {
            // Starting values out of reach on either side, so the first sample replaces both.
            float most = 0, least = 10;
            for (double t = 0; t < period; t += 0.01) {
                testenv::tick(0.01, 100);
                most = std::max(most, node->getScaleX());
                least = std::min(least, node->getScaleX());
            }
            EXPECT_GT(most, 1.02f) << "period " << p;
            EXPECT_LT(least, 0.98f) << "period " << p;
        }
        EXPECT_FALSE(action->isDone());
        action->release();
        // Without the stop and the reset the next preset would run on top of this one and start
        // from a leftover size.
        node->stopAllActions();
        node->setScale(1);
    };
    expectPulses(CMActionManager::getHeartBeats(), 0.7, 3);
    expectPulses(CMActionManager::getZoomInAndOut(0.3f, 0.5f), 0.8, 3);

    // The zoom's two times are its own: largest when growing ends, smallest when shrinking does.
    node->runAction(CMActionManager::getZoomInAndOut(0.3f, 0.5f));
    // The ticks end at 0.3, 0.8 and 1.1 seconds. With a period of 0.8 the last is the same point
    // as the first, so the size has to match.
    testenv::tick(0.3, 1000);
    float grown = node->getScaleX();
    testenv::tick(0.5, 1000);
    float shrunk = node->getScaleX();
    testenv::tick(0.3, 1000);
    EXPECT_NEAR(node->getScaleX(), grown, 0.01);
    EXPECT_GT(grown, 1.f);
    EXPECT_LT(shrunk, 1.f);
    node->stopAllActions();
    node->setScale(1);

    // Each fade takes 0.4 seconds: out at 0.4, back at 0.8, out at 1.2, and at 1.4 half way back,
    // about 128. The scale has to stay 1 throughout.
    expectAlong(CMActionManager::getBreathingEffect(0.4f),
                {{0.4, 1, 1, 0}, {0.8, 1, 1, 255}, {1.2, 1, 1, 0}, {1.4, 1, 1, 128}});
}
