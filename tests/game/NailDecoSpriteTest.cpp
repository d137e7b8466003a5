/*
 * Plays simulated touches on a NailDecoSprite and checks dragging, pinching, twisting, the
 * highlight, the delete request and the rule that one sprite is held at a time. The fixture places
 * a gem inside a known box and counts its delete requests. Touch ids tell the fingers apart: the
 * first one grabs the gem and a second one turns the drag into a pinch. The hold flag is static
 * and shared by all sprites, so a test must lift each finger it puts down or the hold would carry
 * over into the next.
 */
#include "tests/game/NailTestSupport.h"

#include "Classes/nailpreset/core/NailDecoSprite.h"

#include <cmath>

using namespace eng;
using namespace nailtest;

namespace {

const char* const kGem = "content/naildesign/gem/1.png"; // 48 x 48

class NailDecoSpriteTest : public NailTest {
protected:
    // A gem centred on `at`, touchable, on a plain node at the origin; deletions counted.
    NailDecoSprite* addGem(const Vec2& at, Node* parent = nullptr)
    {
        NailDecoSprite* gem = NailDecoSprite::create(kGem);
        // A fatal ASSERT cannot be used in a function that returns a value, so this one only
        // records the failure.
        EXPECT_NE(gem, nullptr);
        gem->setPosition(at);
        // The box spans 200 to 400 on both axes; the release tests measure against it.
        gem->setactiveRect(Rect(200, 200, 200, 200));
        // The callback counts and removes nothing, so a gem stays on its parent after asking to be
        // deleted, until the test takes it off.
        gem->_deleteCallback = [this](Ref*) { ++deletes; };
        gem->setTouchEnable(true);
        (parent ? parent : scene)->addChild(gem);
        return gem;
    }
    int deletes = 0;
};

TEST_F(NailDecoSpriteTest, OneFingerDragsAndTheAnchorMovesUnderIt)
{
    NailDecoSprite* gem = addGem(Vec2(300, 300));
    // The grab is 10 right of and 10 below the centre, so the anchor has to move for the gem to
    // stay still.
    const Vec2 grab(310, 290);
    testenv::touchBegin(grab);
    // The sprite has not moved on screen; its anchor now lies under the finger.
    EXPECT_NEAR(gem->getPosition().x, 310, 1e-3);
    EXPECT_NEAR(gem->getPosition().y, 290, 1e-3);
    // The left edge is at 300 - 24 = 276, so the finger lies 34 / 48, about 0.71, of the way
    // across.
    EXPECT_NEAR(gem->getAnchorPoint().x, (310 - 276) / 48.f, 1e-4);
    // The left edge is still at 276, which proves that anchor and position changed together
    // without a jump.
    EXPECT_NEAR(gem->convertToWorldSpace(Vec2::ZERO).x, 276, 1e-3);
    testenv::touchMove(Vec2(330, 300));
    testenv::touchMove(Vec2(350, 250));
    testenv::touchEnd(Vec2(350, 250));
    EXPECT_NEAR(gem->getPosition().x, 350, 1e-3);
    EXPECT_NEAR(gem->getPosition().y, 250, 1e-3);
    EXPECT_EQ(deletes, 0);
    EXPECT_FALSE(NailDecoSprite::isHasDecoSelect);
}

TEST_F(NailDecoSpriteTest, APinchScalesWithinItsLimits)
{
    struct Case {
        float minScale, maxScale, to, expected;
    } cases[] = {
        {0.3f, 1.2f, 150, 1.2f}, // defaults: stops at 1.2
        {0.5f, 2.0f, 150, 1.5f},
        {0.5f, 2.0f, 200, 2.0f},
        {0.5f, 2.0f, 300, 2.0f},
        {0.5f, 2.0f, 25, 0.5f},  // a quarter stops at the minimum
        {0.3f, 1.2f, 25, 0.3f},
        {0.5f, 2.0f, 80, 0.8f},
        {1.5f, 1.0f, 200, 1.0f}, // a minimum above the maximum: the maximum wins
    };
    // The fingers start 100 apart and end `to` apart, so the unclamped scale is to / 100: 80 gives
    // 0.8, while 300 gives 3 and is cut to 2. The last row shows that the upper limit is applied
    // last: 2 passes the minimum of 1.5 and is then cut to 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limits " << c.minScale << ".." << c.maxScale << " to " << c.to);
        NailDecoSprite* gem = addGem(Vec2(300, 300));
        gem->setMinScale(c.minScale);
        gem->setMaxScale(c.maxScale);
        testenv::touchBegin(Vec2(300, 300), 0);
        testenv::touchBegin(Vec2(400, 300), 1); // anywhere on the screen: the held sprite takes it
        testenv::touchMove(Vec2(300 + c.to, 300), 1);
        EXPECT_NEAR(gem->getScale(), c.expected, 1e-4);
        testenv::touchEnd(Vec2(300 + c.to, 300), 1);
        testenv::touchEnd(Vec2(300, 300), 0);
        EXPECT_FALSE(NailDecoSprite::isHasDecoSelect);
        // Removed so that the next row's gem, placed at the same point, is the one that gets the
        // touch.
        gem->removeFromParent();
    }
}

TEST_F(NailDecoSpriteTest, TwistTurnsWithTheFingersAndTwoTouchesAtOnePointKeepTheScale)
{
    struct Case {
        Vec2 second, moved;
        float rotation, scale;
    } cases[] = {
        {{400, 300}, {300, 400}, -90, 1},  // a quarter turn anticlockwise
        {{400, 300}, {300, 200}, 90, 1},   // clockwise
        {{400, 300}, {200, 300}, 180, 1},  // half a turn (or -180)
        {{300, 300}, {300, 400}, -90, 1},  // both started at one point: no scale from 0/0
        {{300, 300}, {400, 300}, 0, 1},
    };
    // The angle is that of the line from finger 0 to finger 1. Going from the right of finger 0 to
    // above it is 90 degrees anticlockwise, which is -90 here. When both start at one point there
    // is no line, and the starting angle counts as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "second at " << c.second.x << "," << c.second.y);
        NailDecoSprite* gem = addGem(Vec2(300, 300));
        gem->setMaxScale(2.0f);
        testenv::touchBegin(Vec2(300, 300), 0);
        testenv::touchBegin(c.second, 1);
        testenv::touchMove(c.moved, 1);
        // Compares the angles modulo a full turn, so -180 passes for 180: -180 - 180 + 720 = 360,
        // which leaves 0. The 720 keeps the sum positive, as fmod keeps the sign of its input.
        EXPECT_NEAR(std::fmod(gem->getRotation() - c.rotation + 720, 360.f), 0, 1e-3) << gem->getRotation();
        EXPECT_TRUE(std::isfinite(gem->getScale()));
        // With a starting distance of 0 there is no ratio to scale by, so the scale must stay at 1
        // although the fingers end 100 apart.
        if (c.second.distance(Vec2(300, 300)) == 0) {
            EXPECT_FLOAT_EQ(gem->getScale(), c.scale);
        }
        testenv::touchEnd(c.moved, 1);
        testenv::touchEnd(Vec2(300, 300), 0);
        gem->removeFromParent();
    }
}

TEST_F(NailDecoSpriteTest, AfterOneOfTwoFingersLiftsTheOtherDrags)
{
    NailDecoSprite* gem = addGem(Vec2(300, 300));
    testenv::touchBegin(Vec2(300, 300), 0);
    testenv::touchBegin(Vec2(400, 300), 1);
    testenv::touchEnd(Vec2(400, 300), 1);
    // The hold lasts until the last finger is lifted, not until the first one goes.
    EXPECT_TRUE(NailDecoSprite::isHasDecoSelect);
    testenv::touchMove(Vec2(320, 310), 0);
    // The gem follows the remaining finger exactly, with no offset left over from the pinch.
    EXPECT_NEAR(gem->getPosition().x, 320, 1e-3);
    EXPECT_NEAR(gem->getPosition().y, 310, 1e-3);
    testenv::touchEnd(Vec2(320, 310), 0);
    EXPECT_FALSE(NailDecoSprite::isHasDecoSelect);
}

TEST_F(NailDecoSpriteTest, TheFaintCopyShowsOnlyWhileHeld)
{
    NailDecoSprite* gem = addGem(Vec2(300, 300));
    Sprite* copy = gem->getHighlight();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isVisible());
    EXPECT_EQ(copy->getOpacity(), 60);
    // A global order above the default 0 draws the copy over ordinary nodes, whatever their place
    // in the tree.
    EXPECT_FLOAT_EQ(copy->getGlobalZOrder(), 1.0f);
    EXPECT_EQ(copy->getContentSize(), gem->getContentSize());

    testenv::touchBegin(Vec2(300, 300));
    EXPECT_TRUE(copy->isVisible());
    testenv::touchEnd(Vec2(300, 300));
    EXPECT_FALSE(copy->isVisible());

    testenv::touchBegin(Vec2(300, 300));
    // The cancel comes at a point far outside the box, where an ordinary release would ask for
    // deletion, so it tells the two endings apart.
    Director::getInstance()->getEventDispatcher()->dispatchTouch(EventTouch::EventCode::CANCELLED, 0, Vec2(900, 900),
                                                                 Vec2(900, 900));
    EXPECT_FALSE(copy->isVisible());
    EXPECT_EQ(deletes, 0) << "a cancelled grab never deletes";
    EXPECT_FALSE(NailDecoSprite::isHasDecoSelect);
}

TEST_F(NailDecoSpriteTest, ReleasedOffTheNailBoxAsksToBeDeletedOnce)
{
    struct Case {
        Vec2 to;
        int deletes;
    } cases[] = {
        {{300, 300}, 0}, // inside
        {{190, 300}, 0}, // half over the left edge: still overlaps
        {{150, 300}, 1}, // fully off to the left
        {{300, 450}, 1}, // fully off the top
        {{420, 420}, 0}, // over a corner
    };
    // The gem reaches 24 to each side of its centre. At x = 190 it covers 166 to 214 and still
    // overlaps the box; at 150 it ends at 174, short of 200. At (420, 420) it starts at 396 on
    // both axes, so a corner 4 wide is enough to keep it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "released at " << c.to.x << "," << c.to.y);
        // All rows run in one fixture, so the count has to start afresh for each.
        deletes = 0;
        NailDecoSprite* gem = addGem(Vec2(300, 300));
        drag(Vec2(300, 300), c.to);
        EXPECT_EQ(deletes, c.deletes);
        gem->removeFromParent();
    }
}

TEST_F(NailDecoSpriteTest, OnlyOneSpriteIsHeldAtATime)
{
    NailDecoSprite* a = addGem(Vec2(250, 300));
    NailDecoSprite* b = addGem(Vec2(350, 300));
    testenv::touchBegin(Vec2(250, 300), 0);
    EXPECT_TRUE(NailDecoSprite::isHasDecoSelect);
    // A first touch on the other sprite goes to the held one as its pinch partner.
    testenv::touchBegin(Vec2(350, 300), 1);
    EXPECT_EQ(a->getHeldTouchCount(), 2u);
    EXPECT_EQ(b->getHeldTouchCount(), 0u);
    testenv::touchMove(Vec2(360, 310), 1);
    // The second finger started on b and moves over it, yet b must not follow, since the touch
    // belongs to a.
    EXPECT_EQ(b->getPosition(), Vec2(350, 300));
    // A third finger is refused by both.
    testenv::touchBegin(Vec2(350, 300), 2);
    EXPECT_EQ(a->getHeldTouchCount(), 2u);
    EXPECT_EQ(b->getHeldTouchCount(), 0u);
    testenv::touchEnd(Vec2(350, 300), 2);
    testenv::touchEnd(Vec2(360, 310), 1);
    testenv::touchEnd(Vec2(250, 300), 0);

    // Once all fingers are up the hold is free, and b accepts the same touch it was refused
    // before.
    testenv::touchBegin(Vec2(350, 300), 3);
    EXPECT_EQ(b->getHeldTouchCount(), 1u);
    testenv::touchEnd(Vec2(350, 300), 3);
}

TEST_F(NailDecoSpriteTest, TouchesOutsideOrUnderAHiddenAncestorAreRefused)
{
    Node* holder = Node::create();
    scene->addChild(holder);
    NailDecoSprite* gem = addGem(Vec2(300, 300), holder);

    LayerColor* under = LayerColor::create(Color4B(0, 0, 0, 0), 640, 960);
    // Placed below the gem, this layer receives just the touches that the gem lets through, so its
    // count reveals refusals.
    scene->addChild(under, -1);
    testenv::TouchesBelow below(under);

    testenv::tap(Vec2(100, 100)); // outside the box: goes on below
    EXPECT_EQ(below.count(), 1);
    // The gem's own visible flag stays set; the refusal has to come from looking at its ancestors.
    holder->setVisible(false);
    testenv::tap(Vec2(300, 300));
    EXPECT_EQ(below.count(), 2);
    EXPECT_FALSE(NailDecoSprite::isHasDecoSelect);
    holder->setVisible(true);
    testenv::tap(Vec2(300, 300));
    // The count stays at 2 because the visible gem takes the touch and swallows it.
    EXPECT_EQ(below.count(), 2);
    EXPECT_EQ(gem->getHeldTouchCount(), 0u);
}

TEST_F(NailDecoSpriteTest, TheGrabIsGivenUpWhenTheHeldSpriteLeavesTheStageOrDies)
{
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed while held" : "taken off the stage while held");
        Node* layer = Node::create();
        scene->addChild(layer);
        NailDecoSprite* gem = addGem(Vec2(300, 300), layer);
        testenv::touchBegin(Vec2(300, 300));
        ASSERT_TRUE(NailDecoSprite::isHasDecoSelect);
        if (destroy) {
            layer->removeFromParent();
            testenv::frame(); // the pool lets it go
        } else {
            // The extra reference keeps the gem alive without its layer. With cleanup turned off,
            // the hold has to be given up on leaving the stage, not in cleanup.
            gem->retain();
            layer->removeFromParentAndCleanup(false);
        }
        EXPECT_FALSE(NailDecoSprite::isHasDecoSelect);
        // The finger lifts after its sprite has gone, and this late end must not disturb the next
        // grab.
        testenv::touchEnd(Vec2(300, 300));
        NailDecoSprite* other = addGem(Vec2(300, 300));
        testenv::touchBegin(Vec2(300, 300), 5);
        EXPECT_EQ(other->getHeldTouchCount(), 1u) << "another sprite can be grabbed";
        testenv::touchEnd(Vec2(300, 300), 5);
        other->removeFromParent();
        if (!destroy) {
            // No end event reached the gem, so leaving the stage must hide the copy too. In the
            // destroyed case the pointer is dead and must not be read.
            EXPECT_FALSE(gem->getHighlight()->isVisible());
            gem->release();
        }
    }
}

TEST_F(NailDecoSpriteTest, ABadPictureMakesNoSprite)
{
    // The result is null rather than an empty sprite, so callers have to check it before use.
    EXPECT_EQ(NailDecoSprite::create("content/naildesign/gem/none.png"), nullptr);
}

} // namespace
