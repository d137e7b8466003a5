/*
 * Checks the shared helpers behind the game's scenes: screen locks, delayed calls, make-up
 * choices, the handed-over face picture, node captures and small text, date and random functions.
 * The lock and touch tests put a counting layer under the finger and tap it, so a swallowed touch
 * shows as a count that stays put. GameData, UtilSet and StageHelper are singletons, so the tests
 * that store something in GameData put it back at the end.
 */
#include "tests/game/GameTestEnv.h"
#include "tests/support/Pixels.h"

#include "Classes/manage/GameData.h"
#include "Classes/nailpreset/core/StageHelper.h"
#include "Classes/util/LockLayer.h"
#include "Classes/util/UtilSet.h"

#include <vector>

using namespace eng;

namespace {

class HelpersTest : public gametest::GameTest {
protected:
    // A node at the lower left that counts the touches it receives.
    LayerColor* addTarget(Scene* scene, int* hits)
    {
        LayerColor* target = LayerColor::create(Color4B(0, 0, 255, 255), 100, 100);
        scene->addChild(target);
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [hits](Touch*, Event*) {
            ++*hits;
            return true;
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, target);
        return target;
    }
    // Counts direct children of the scene by tag, so a lock layer is found whichever of the two
    // helpers added it.
    static int lockLayers(Scene* scene)
    {
        int n = 0;
        for (Node* c : scene->getChildren())
            if (c->getTag() == kLockLayerTag) ++n;
        return n;
    }
};

TEST_F(HelpersTest, UtilSetLocksNestWhileStageHelperLocksDoNotAndEachSeesTheOther)
{
    Scene* scene = Scene::create();
    testenv::runScene(scene);
    int hits = 0;
    addTarget(scene, &hits);
    UtilSet* util = UtilSet::getInstance();
    StageHelper* stage = StageHelper::getInstance();

    util->lockScreen();
    util->lockScreen();
    // Two locks minus one unlock leaves one, so the tap below must not get through.
    util->unlockScreen();
    testenv::tap(Vec2(1, 1));
    EXPECT_EQ(hits, 0) << "one of two nested locks is still there";
    stage->lockScreen(); // sees the UtilSet layer: adds nothing
    EXPECT_EQ(lockLayers(scene), 1);
    stage->unlockScreen(); // removes the UtilSet layer
    testenv::tap(Vec2(1, 1));
    EXPECT_EQ(hits, 1);
    util->unlockScreen(); // nothing left: does nothing

    stage->lockScreen();
    stage->lockScreen();
    EXPECT_EQ(lockLayers(scene), 1);
    testenv::tap(Vec2(1, 1));
    EXPECT_EQ(hits, 1) << "the bottom-left corner is swallowed";
    // Two StageHelper locks made a single layer, so this single unlock is enough to free the
    // screen.
    stage->unlockScreen();
    testenv::tap(Vec2(1, 1));
    EXPECT_EQ(hits, 2);

    // A lock is gone with its scene.
    util->lockScreen();
    Scene* next = Scene::create();
    testenv::runScene(next);
    int nextHits = 0;
    addTarget(next, &nextHits);
    // This unlock belongs to the lock of the replaced scene. It runs while the new scene is up,
    // where it has nothing to remove and must leave touches working.
    util->unlockScreen();
    testenv::tap(Vec2(1, 1));
    EXPECT_EQ(nextHits, 1);
}

TEST_F(HelpersTest, DelayedCallsFireOnceAndAreDroppedWithTheirScene)
{
    Scene* first = Scene::create();
    testenv::runScene(first);
    int fired = 0;
    UtilSet::getInstance()->delayInvoked(0.5f, [&](float) { ++fired; });
    // Same delay as the call above: the second must not replace the first, so both add one and the
    // count reaches 2.
    UtilSet::getInstance()->delayInvoked(0.5f, [&](float) { ++fired; });
    testenv::tick(0.6);
    EXPECT_EQ(fired, 2);
    // Another second on, a call that repeated itself would have raised the count above 2.
    testenv::tick(1.0);
    EXPECT_EQ(fired, 2);

    UtilSet::getInstance()->delayInvoked(1.0f, [&](float) { ++fired; });
    testenv::runScene(Scene::create());
    testenv::tick(2.0);
    EXPECT_EQ(fired, 2) << "the call belonged to the scene that was replaced";

    // StageHelper on a node: gone with the node's clean-up; without a node: a timer by key.
    Node* node = Node::create();
    Director::getInstance()->getRunningScene()->addChild(node);
    StageHelper::getInstance()->delayInvoked(1.0f, [&] { ++fired; }, node);
    testenv::tick(0.5);
    node->removeFromParent();
    // The node's call would add 1 and this one adds 10, so the sum tells which of them ran: 2 + 10
    // = 12, while 13 would mean that the removed node's call still fired.
    std::string key = StageHelper::getInstance()->delayInvoked(0.5f, [&] { fired += 10; });
    EXPECT_EQ(key.size(), 36u);
    testenv::tick(1.0);
    EXPECT_EQ(fired, 12);
}

TEST_F(HelpersTest, MakeUpChoicesExcludeTheirPartner)
{
    GameData* data = GameData::getInstance();
    // The choices live in a singleton, so they are cleared here and again at the end.
    data->initAllDatas();
    data->setMakeUpData("hair", 3);
    // Choosing in "hair_b" sets its partner "hair" from 3 back to 0. Choosing "earrings" creates
    // no entry for a partner that was never set, which is why "earrings_b" is counted and not read
    // with at().
    data->setMakeUpData("hair_b", 2);
    data->setMakeUpData("earrings", 4);
    const auto& m = data->getMakeUpData();
    EXPECT_EQ(m.at("hair"), 0);
    EXPECT_EQ(m.at("hair_b"), 2);
    EXPECT_EQ(m.count("earrings_b"), 0u);
    data->setMakeUpData("hair", 5);
    EXPECT_EQ(m.at("hair_b"), 0);
    data->initAllDatas();
}

TEST_F(HelpersTest, SnapshotsAreTakenOverOnceAndReplacedByANewOne)
{
    GameData* data = GameData::getInstance();
    Sprite* a = Sprite::create();
    a->retain(); // the caller's reference, handed over
    data->setMakeUpSprite(a);
    data->setMakeUpSprite(a); // the same again changes nothing
    // A frame lets the autorelease reference from create() go. What remains is the one handed
    // over, so the count is 1 and not 2.
    testenv::frame();
    EXPECT_EQ(a->getReferenceCount(), 1u);
    Sprite* b = Sprite::create();
    b->retain();
    // The test's own reference keeps the first sprite alive past its replacement, so that its
    // count can still be read: 2 before, 1 after.
    a->retain();
    data->setMakeUpSprite(b);
    EXPECT_EQ(a->getReferenceCount(), 1u); // released by the data
    a->release();
    // Null leaves the singleton without a picture for the tests that follow.
    data->setMakeUpSprite(nullptr);
}

TEST_F(HelpersTest, CapturesDrawWhereTheirRulesSayAndRestoreTheNodes)
{
    Size v = Director::getInstance()->getVisibleSize();
    LayerColor* node = LayerColor::create(Color4B(255, 0, 0, 255), 100, 100);
    node->setIgnoreAnchorPointForPosition(true);
    // Scale, position and anchor are all unlike what the capture uses, so a value that is not put
    // back shows up below.
    node->setScale(1.5f, 0.5f);
    node->setPosition(7, 9);
    node->setAnchorPoint(Vec2(0.2f, 0.3f));

    RenderTexture* rt = UtilSet::getInstance()->captureScreen({node}, v);
    ASSERT_NE(rt, nullptr);
    Image* img = rt->newImage();
    // Anchor (0.5, 0.4) at the centre, scale 1: rows from h/2 - 40 to h/2 + 60.
    auto alphaAt = [&](float x, float y) { return pixels::at(*img, static_cast<int>(x), static_cast<int>(y)).a; };
    // The two samples tell anchor 0.4 from a plain centre. With 0.5 the rows would run from -50 to
    // +50, leaving +55 empty and -45 painted, the reverse of what is expected.
    EXPECT_EQ(alphaAt(v.width / 2, v.height / 2 + 55), 255);
    EXPECT_EQ(alphaAt(v.width / 2, v.height / 2 - 45), 0);
    img->release();
    EXPECT_TRUE(node->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(node->getScaleX(), 1.5f);
    EXPECT_EQ(node->getScaleY(), 1.5f); // the uniform scale comes back on both axes
    EXPECT_EQ(node->getPosition(), Vec2(7, 9));
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0.2f, 0.3f));

    // StageHelper at unit scale: twice the visible size still draws the node 100 wide.
    node->setScale(1.f);
    RenderTexture* big = StageHelper::getInstance()->captureScreen({node}, Size(v.width * 2, v.height * 2), true);
    Image* bigImg = big->newImage();
    auto bigAlpha = [&](float x, float y) { return pixels::at(*bigImg, static_cast<int>(x), static_cast<int>(y)).a; };
    // The texture is twice the visible width, so its centre lies at v.width. A node 100 wide
    // reaches 50 to each side: 45 is painted and 55 is clear. Drawn at double scale it would reach
    // 100 and cover both.
    EXPECT_EQ(bigAlpha(v.width + 45, v.height), 255);
    EXPECT_EQ(bigAlpha(v.width + 55, v.height), 0);
    bigImg->release();
}

TEST_F(HelpersTest, TextAndDateHelpers)
{
    UtilSet* u = UtilSet::getInstance();
    EXPECT_EQ(u->split("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(u->split("", ","), (std::vector<std::string>{""}));
    EXPECT_EQ(u->split("a,b", ""), (std::vector<std::string>{"a,b"})); // an empty delimiter cannot loop
    auto d = u->convertToDate(0, 8);
    EXPECT_EQ(u->convertToDateFormat(d, "%d-%02d-%02d %02d:%02d:%02d"), "1970-01-01 08:00:00");
    // The time is in milliseconds. The date is the day after 29 February: a calendar that missed
    // the leap day of 2000 would give 2 March.
    auto leap = u->convertToDate(951868800000LL, 0); // 2000-03-01 00:00 UTC
    EXPECT_EQ(leap.month, 3);
    EXPECT_EQ(leap.day, 1);
    std::string longFormat(200, 'x');
    EXPECT_EQ(u->convertToDateFormat(d, longFormat.c_str()).size(), 63u); // cut at the buffer, never past it
    // Leading blanks are skipped and reading stops at the first character that is no digit.
    EXPECT_EQ(u->stoa<long long>("  42abc"), 42);
    EXPECT_EQ(u->random(5, 5), 5);
    LogCapture logs;
    u->random(3, 2);
    EXPECT_TRUE(logs.contains("最小值大于最大值错误"));
    // Only the two ends of the range have a certain outcome, so no chance value in between is
    // tried.
    EXPECT_TRUE(u->percentToDo(1.0f));
    EXPECT_FALSE(u->percentToDo(0.f));
    std::string uuid = StageHelper::getInstance()->randomUUID(true);
    ASSERT_EQ(uuid.size(), 36u);
    // The 36 characters are groups of 8, 4, 4, 4 and 12 with four dashes between them, the first
    // at index 8 and the last at 23.
    EXPECT_EQ(uuid[8], '-');
    EXPECT_EQ(uuid[23], '-');
    EXPECT_TRUE(uuid[0] >= 'a' && uuid[0] <= 'z');
    EXPECT_EQ(StageHelper::getInstance()->splitEdges("x[abc]y", "[", "]"), "abc");
    // Without the closing edge the result is empty, not the rest of the text.
    EXPECT_EQ(StageHelper::getInstance()->splitEdges("x[abc", "[", "]"), "");
}

TEST_F(HelpersTest, NodeTouchWithoutACallbackDoesNothing)
{
    Scene* scene = Scene::create();
    testenv::runScene(scene);
    int hits = 0;
    LayerColor* below = addTarget(scene, &hits);
    LayerColor* above = LayerColor::create(Color4B(0, 255, 0, 255), 100, 100);
    // Added after the target and of the same size, so it lies over the point that is tapped.
    scene->addChild(above);
    UtilSet::getInstance()->addNodeEvent(above, Director::getInstance()->getEventDispatcher(), nullptr);
    testenv::tap(Vec2(50, 50));
    EXPECT_EQ(hits, 1); // not taken by the empty handler
    (void)below;
}

} // namespace
