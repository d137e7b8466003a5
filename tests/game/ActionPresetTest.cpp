#include "tests/game/GameTestEnv.h"

#include "manage/CMActionManager.h"

using namespace eng;

namespace {

class ActionPresetTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Scene* scene = Scene::create();
        node = Sprite::create();
        scene->addChild(node);
        testenv::runScene(scene);
    }
    // Runs the action and checks the node at the given moments (seconds since the start).
    struct Check {
        double at;
        float scaleX, scaleY;
        int opacity; // -1: not checked
    };
    void expectAlong(Action* action, std::initializer_list<Check> checks)
    {
        node->runAction(action);
        double now = 0;
        for (const Check& c : checks) {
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

TEST_F(ActionPresetTest, TheJellySquashesInSixStepsAndEndsAfterFiftyEightHundredths)
{
    ActionInterval* jelly = CMActionManager::getJellyAction();
    EXPECT_NEAR(jelly->getDuration(), 0.58f, 1e-4);
    jelly->retain();
    expectAlong(jelly, {{0.13, 1, 0.9f, -1},
                        {0.24, 0.92f, 1, -1},
                        {0.34, 1, 0.96f, -1},
                        {0.43, 0.98f, 1, -1},
                        {0.51, 1, 0.99f, -1},
                        {0.58, 0.99f, 1, -1},
                        {1.0, 0.99f, 1, -1}});
    EXPECT_TRUE(jelly->isDone());
    jelly->release();
}

TEST_F(ActionPresetTest, TheLoopingPresetsGoOnForever)
{
    ActionInterval* beats = CMActionManager::getHeartBeats();
    beats->retain();
    expectAlong(beats, {{0.2, 1.1f, 1.1f, -1}, {0.7, 0.9f, 0.9f, -1}, {0.9, 1.1f, 1.1f, -1}, {1.4, 0.9f, 0.9f, -1}});
    EXPECT_FALSE(beats->isDone());
    beats->release();
    node->stopAllActions();
    node->setScale(1);

    expectAlong(CMActionManager::getZoomInAndOut(0.3f, 0.5f),
                {{0.3, 1.1f, 1.1f, -1}, {0.8, 0.9f, 0.9f, -1}, {1.1, 1.1f, 1.1f, -1}});
    node->stopAllActions();
    node->setScale(1);

    expectAlong(CMActionManager::getBreathingEffect(0.4f),
                {{0.4, 1, 1, 0}, {0.8, 1, 1, 255}, {1.2, 1, 1, 0}, {1.4, 1, 1, 128}});
}
