// The game's hint effects on real tools driven by touches through the tool
// manager, as the tools table puts them on the make-up studio's brushes.
#include "tests/game/GameTestEnv.h"

#include "Classes/myeffect/MyEffect.h"
#include "engine/Engine.h"
#include "kit/tool/Tool.h"
#include "kit/tool/ToolManager.h"

#include <string>

using namespace eng;

namespace {

// The two points lie 120 apart in x and 450 in y, so a drag from one to the other shows clearly
// whether the brush followed the touch.
const Vec2 kSlot(200, 150), kFace(320, 600);

// The defaults describe an ordinary brush, and a test overrides just the fields it is about. The
// effect fields are names that addTool looks up through the manager's add calls, so they must
// match names the manager knows.
struct Row {
    std::string defaultEffect = "DefaultShadow_8", usingEffect = "UsingShadow_3_1", afterEffect = "AfterShadow",
                clickEffect = "ClickShadow";
    std::string normal = "content/makeup/tools/sponge_slot.png";
};

class ToolEffectsTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Scene* scene = Scene::create();
        _content = Layer::create();
        scene->addChild(_content, 50);
        testenv::runScene(scene);
        // The manager is a singleton and keeps its tools and call-backs from test to test. It is
        // emptied first and then given the new layer; registering before clearing could lose the
        // registration.
        manager()->clear(true);
        manager()->clearToolfnCall();
        manager()->registerManager(_content, 50);
    }
    void TearDown() override
    {
        manager()->clear(true);
        GameTest::TearDown();
    }
    static ToolManager* manager() { return ToolManager::getInstance(); }

    // A brush as a row of the tools table gives it, lying at kSlot.
    Tool* addTool(const Row& row)
    {
        // ASSERT_NE cannot stand in a function that returns a value, so a null tool is recorded by
        // EXPECT_NE and handed back. The tests use the result without a check of their own.
        Tool* tool = Tool::create(row.normal, "content/makeup/tools/glow.png", "content/makeup/tools/sponge.png");
        EXPECT_NE(tool, nullptr);
        if (!tool) return nullptr;
        tool->setDragPoint(Vec2(0.5f, 0.3f));
        tool->setResponsePoint(Vec2(0.5f, 0.95f));
        tool->setDefaultState(manager()->addDefaultEffect(row.defaultEffect));
        tool->setBeforeState(manager()->addBeforeEffect("BeforeEffect_None"));
        tool->setUsingState(manager()->addUsingEffect(row.usingEffect));
        tool->setAfterState(manager()->addAfterEffect(row.afterEffect));
        tool->setClickState(manager()->addClickEffect(row.clickEffect));
        tool->setLogicCode(manager()->addLogic("OperateLogic"));
        tool->setPosition(kSlot);
        _content->addChild(tool);
        manager()->registerTool(tool);
        return tool;
    }
    // Held still until the use starts, then moved to `to`.
    static void holdAndMove(const Vec2& from, const Vec2& to)
    {
        // The touch is still down on return, so the caller can look at the brush in use and must
        // send the touchEnd itself.
        testenv::touchBegin(from);
        testenv::tick(0.35);
        testenv::touchMove(to);
        testenv::tick(0.2);
    }
    // The sprite's position is in the tool's own space; the conversion makes it comparable with
    // touch points, which are world positions.
    static Vec2 brushAt(Tool* tool) { return tool->convertToWorldSpace(tool->getUseSprite()->getPosition()); }
    static std::string looks(Tool* tool)
    {
        // One digit for each sprite in the order listed: "100" is a tool at rest, "011" one whose
        // slot glows while its brush is out.
        std::string out;
        for (Sprite* s : {tool->getNormalSprite(), tool->getSelectSprite(), tool->getUseSprite()})
            out += s->isVisible() ? "1" : "0";
        return out; // normal, select, use
    }

    Layer* _content = nullptr;
};

TEST_F(ToolEffectsTest, ABrushKeptInTheHandIsDrivenFromAnywhereUntilItsSlotIsHeld)
{
    Row row;
    // This replaces the row's UsingShadow_3_1, and it is what leaves the tool active after the
    // touch ends.
    row.usingEffect = "UsingShadow";
    Tool* sponge = addTool(row);
    holdAndMove(kSlot, kFace);
    testenv::touchEnd(kFace);
    EXPECT_TRUE(manager()->isActive(sponge));
    EXPECT_EQ(looks(sponge), "011"); // the glow marks the slot, the brush is in the hand
    EXPECT_LT(brushAt(sponge).distance(kFace), 1.f);

    // A press away from every tool drives the brush in the hand; it stays there after.
    Vec2 elsewhere = kFace + Vec2(60, -80);
    // The press starts at (320, 700) and ends at (380, 520). A brush moved only by the touch's
    // travel would go from (320, 600) to (380, 420), 100 away, so the check below also proves that
    // it jumps to the finger.
    holdAndMove(kFace + Vec2(0, 100), elsewhere);
    EXPECT_LT(brushAt(sponge).distance(elsewhere), 1.f);
    testenv::touchEnd(elsewhere);
    testenv::tick(0.5);
    EXPECT_TRUE(manager()->isActive(sponge));
    EXPECT_EQ(looks(sponge), "011");

    // Holding its slot puts it back.
    testenv::touchBegin(kSlot);
    // The finger is still down when the state is checked: the hold itself puts the brush back, and
    // the later lift must change nothing.
    testenv::tick(0.35);
    EXPECT_FALSE(manager()->isActive(sponge));
    EXPECT_EQ(looks(sponge), "100");
    testenv::touchEnd(kSlot);
    EXPECT_EQ(looks(sponge), "100");
    EXPECT_EQ(manager()->getCurrentTool(), nullptr);
}

TEST_F(ToolEffectsTest, TheBrushGlidesHomeAndShowsAgainAfterASecondAndAHalf)
{
    Row row;
    row.afterEffect = "AfterShadow_delay";
    Tool* brush = addTool(row);
    Vec2 home = brush->getOriginUse();
    holdAndMove(kSlot, kFace);
    // Scale and visibility are spoiled by hand, so the checks below prove that the after effect
    // restores them and not that they never changed.
    brush->getUseSprite()->setScale(1.5f);
    brush->getUseSprite()->setVisible(false); // as a brush that was hidden in use
    testenv::touchEnd(kFace);
    // Counted from the lift, the looks fall at 0.55, 1.95 and 2.1 s. The brush is home at the
    // first, still hidden at the second and shown at the third, which fits a glide of about half a
    // second and a wait of 1.5 s.
    testenv::tick(0.55);
    EXPECT_EQ(brush->getUseSprite()->getPosition(), home);
    EXPECT_FLOAT_EQ(brush->getUseSprite()->getScale(), 1.f);
    EXPECT_EQ(looks(brush), "100");
    testenv::tick(1.4);
    EXPECT_EQ(looks(brush), "100");
    testenv::tick(0.15);
    EXPECT_EQ(looks(brush), "101");

    // A brush that stays in the hand is not sent home.
    row.usingEffect = "UsingShadow";
    Tool* kept = addTool(row);
    kept->setPosition(kSlot + Vec2(200, 0));
    holdAndMove(kSlot + Vec2(200, 0), kFace);
    testenv::touchEnd(kFace);
    // Longer than the 2.1 s in which the first brush was home and visible, so a glide wrongly
    // started here would have ended.
    testenv::tick(2.5);
    EXPECT_LT(brushAt(kept).distance(kFace), 1.f);
    manager()->exitActive();
}

TEST_F(ToolEffectsTest, TheResting7SecondHopEndsAtTheFirstPress)
{
    Row row;
    row.defaultEffect = "DefaultShadow_8_action";
    Tool* comb = addTool(row);
    Vec2 use = comb->getOriginUse(), select = comb->getOriginSelect();
    // Both sprites must be off their places at once, the use sprite more than 10 up and the select
    // sprite more than 10 down, so a movement of one alone does not count.
    auto hopping = [comb, use, select] {
        return comb->getUseSprite()->getPosition().y > use.y + 10 &&
               comb->getSelectSprite()->getPosition().y < select.y - 10;
    };
    testenv::tick(6.9);
    EXPECT_FALSE(hopping());
    testenv::tick(0.22); // a quarter into the first of two jumps
    EXPECT_TRUE(hopping());
    testenv::tick(0.5);
    EXPECT_EQ(comb->getUseSprite()->getPosition(), use);
    // The looks fall at 6.9, 7.12, 7.62 and 14.62 s. With a hop of half a second the next one
    // starts at 7 + 0.5 + 7 = 14.5 s, so this look is again 0.12 s into it.
    testenv::tick(7.0);
    EXPECT_TRUE(hopping()); // and again after the next 7 s wait
    testenv::tick(0.5);

    holdAndMove(kSlot, kFace);
    testenv::touchEnd(kFace);
    testenv::tick(0.2);
    // Eight seconds cover a full 7 s wait and the hop after it, and steps of 0.1 s are too short
    // for a half-second hop to slip between two looks.
    for (int i = 0; i < 80; ++i) {
        testenv::tick(0.1);
        ASSERT_FALSE(hopping()) << i;
    }
}

TEST_F(ToolEffectsTest, AClickedEyeMaskIsLockedUntilItsFirstHopEnds)
{
    Row row;
    row.defaultEffect = "DefaultEyeMask";
    row.usingEffect = "UsingEyeMask";
    row.afterEffect = "AfterEyeMask";
    row.clickEffect = "ClickEyeMask";
    row.normal = "content/makeup/tools/mask_tray.png";
    struct Case {
        const char* name;
        // The third row uses 200 and not 0 on the left: a half that is only partly faded already
        // counts as lifted.
        uint8_t leftOpacity, rightOpacity;
        bool lockedAfterTap;
    };
    const Case cases[] = {
        {"both halves on", 255, 255, true},
        {"one half lifted", 0, 255, true},
        {"both lifted: nothing hops, no lock", 200, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tool* mask = addTool(row);
        mask->getChildByTag(myeffect::kMaskHalfLeft)->setOpacity(c.leftOpacity);
        mask->getChildByTag(myeffect::kMaskHalfRight)->setOpacity(c.rightOpacity);
        testenv::tap(kSlot);
        EXPECT_EQ(mask->isActionLock(), c.lockedAfterTap);
        testenv::touchBegin(kSlot);
        // A locked tool does not become the current tool when pressed, so the expectation is the
        // lock's opposite.
        EXPECT_EQ(manager()->getCurrentTool() == mask, !c.lockedAfterTap);
        testenv::touchEnd(kSlot);
        testenv::tick(0.52);
        EXPECT_FALSE(mask->isActionLock());
        testenv::touchBegin(kSlot);
        EXPECT_EQ(manager()->getCurrentTool(), mask);
        testenv::touchEnd(kSlot);
        // Each row puts a new mask at the same kSlot. The old one must leave both the manager and
        // the layer or it could take the next row's touches, and the cleared manager needs its
        // layer again.
        manager()->clear(true);
        mask->removeFromParent();
        manager()->registerManager(_content, 50);
    }
}

TEST_F(ToolEffectsTest, TheFinishHintStandsOnTheToolAndPulsesForEver)
{
    Row row;
    row.defaultEffect = "DefaultNext_Scale";
    row.normal = "content/makeup/tools/finish.png";
    Tool* finish = addTool(row);
    Size size = finish->getContentSize();
    EXPECT_EQ(finish->getNormalSprite()->getPosition(), Vec2(size.width / 2, size.height));
    EXPECT_EQ(finish->getOriginDefault(), Vec2(size.width / 2, size.height));
    EXPECT_EQ(looks(finish), "100");
    struct Sample {
        double at;
        float scale;
    };
    double now = 0;
    // The scale runs evenly between 1 and 0.85 with a period of 3 s: 1 at 1.5 s, halfway at 2.25 s
    // with 0.925, lowest at 3 s. The sample at 30 s, ten periods in, is lowest again, which shows
    // that the pulse does not run out.
    for (const Sample& s : {Sample{1.5, 1.f}, Sample{2.25, 0.925f}, Sample{3.0, 0.85f}, Sample{4.5, 1.f}, Sample{6.0, 0.85f},
                            Sample{30.0, 0.85f}}) {
        // The samples hold times from the start while tick takes a step, so 2.25 after 1.5
        // advances by 0.75.
        testenv::tick(s.at - now);
        now = s.at;
        EXPECT_NEAR(finish->getNormalSprite()->getScale(), s.scale, 0.01f) << s.at;
    }
}

} // namespace
