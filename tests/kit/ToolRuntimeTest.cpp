/*
 * Drives registered tools with simulated touches and clock ticks, and compares what recording
 * effects, logics and call-backs leave in one shared list with the expected sequence. A test adds
 * a tool, empties the list, because registering runs the default effect, plays a touch and reads
 * the list back with joined(). The later tests put the kit's own effects and logics, created by
 * name through RuntimeFactory, in place of the recorders and look at sprites, locks and the
 * current tool. The manager and the list carry state from one case to the next, so a loop clears
 * what it depends on before it presses.
 */
#include "tests/kit/ToolTestSupport.h"

#include "engine/audio/AudioEngine.h"
#include "kit/tool/RuntimeFactory.h"

using namespace eng;
using tooltest::calls;
using tooltest::joined;

namespace {

const Vec2 kA(100, 100), kB(300, 100), kEmpty(500, 600);

class ToolRuntimeTest : public tooltest::ToolStage {};

// One step of a press: a move by (dx, dy), or a wait.
struct Step {
    Vec2 by;
    double wait = 0;
};
Step by(float dx, float dy) { return {Vec2(dx, dy), 0}; }
Step wait(double s) { return {Vec2(), s}; }

// A touch of our own (pooled: the tools retain the touch they take).
Touch* fingerAt(const Vec2& p)
{
    auto* touch = new Touch();
    touch->autorelease();
    touch->setTouchInfo(7, p, p, true);
    return touch;
}

// A tap has no down entry: the logic hears of the press as a down only once it turns into a use.
const char* const kTap = "before A, tap A, cb:click A, click A";
// The two kinds of use differ in one place: a hold runs the using effect before the begin
// call-back, and travel runs it after.
const char* const kUsedByHold = "before A, down A, using A, cb:begin A, end A, after A, cb:end A";
const char* const kUsedByTravel = "before A, down A, cb:begin A, using A, end A, after A, cb:end A";

TEST_F(ToolRuntimeTest, APressIsATapAHoldOrAUseByTravel)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string expected;
    };
    // The limits show up in pairs: 0.27 s is still a tap and 0.32 s a use, while travel of (6, 8)
    // is exactly 10 points and still a tap, and (6.5, 8) is about 10.3 and a use. The extra half
    // point counts because travel is measured from where the press began, not from the last move.
    const Case cases[] = {
        {"a quick release", {wait(0.1)}, kTap},
        {"released just before the hold", {wait(0.27)}, kTap},
        {"ten points of travel", {by(6, 8), wait(0.1)}, kTap},
        {"held still for 0.3 s", {wait(0.32)}, kUsedByHold},
        {"just over ten points, then held on", {by(6, 8), by(0.5, 0), wait(0.5)}, kUsedByTravel},
        {"used, then moved",
         {wait(0.32), by(5, 0)},
         "before A, down A, using A, cb:begin A, move A, cb:move A, end A, after A, cb:end A"},
    };
    Tool* a = addTool("A", kA);
    recordCallbacks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls().clear();
        Vec2 at = kA;
        testenv::touchBegin(at);
        for (const Step& s : c.steps) {
            if (s.wait > 0) testenv::tick(s.wait);
            if (s.by != Vec2()) {
                at = at + s.by;
                testenv::touchMove(at);
            }
        }
        testenv::touchEnd(at);
        testenv::tick(0.5); // no late hold after the release
        EXPECT_EQ(joined(), c.expected);
        EXPECT_EQ(ToolManager::getInstance()->getCurrentTool(), nullptr);
        EXPECT_EQ(a->getLocalZOrder(), 0);
    }
}

// A cancelled touch (the system took it) ends the press as a use ends, tap or not.
TEST_F(ToolRuntimeTest, ACancelledTouchEndsThePressAndLeavesNoLateHold)
{
    Tool* a = addTool("A", kA);
    recordCallbacks();
    ToolManager* manager = ToolManager::getInstance();
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    struct Case {
        const char* name;
        double heldFor;
        int cancelledFinger;
        std::string cancelled, released; // what the cancel (and half a second) gives, then the release
    };
    // When the cancel comes after 0.1 s, the logic gets an end without an earlier down, so its end
    // must not rely on a down. The third case cancels finger 1, so finger 0 goes on holding and
    // the use begins during the half second that follows.
    const Case cases[] = {
        {"in use", 0.32, 0, "before A, down A, using A, cb:begin A, end A, after A, cb:end A", ""},
        {"before the hold", 0.1, 0, "before A, end A, after A, cb:end A", ""},
        {"another finger's touch: the press goes on", 0.1, 1, "before A, down A, using A, cb:begin A",
         "end A, after A, cb:end A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls().clear();
        testenv::touchBegin(kA, 0);
        testenv::tick(c.heldFor);
        events->dispatchTouch(EventTouch::EventCode::CANCELLED, c.cancelledFinger, kA, kA);
        testenv::tick(0.5); // a hold timer left running would start the use now
        EXPECT_EQ(joined(), c.cancelled);
        bool ended = c.released.empty();
        EXPECT_EQ(manager->getCurrentTool(), ended ? nullptr : a);
        EXPECT_EQ(a->getLocalZOrder(), ended ? 0 : 1);
        size_t mark = calls().size();
        testenv::touchEnd(kA, 0);
        EXPECT_EQ(joined(mark), c.released);
        EXPECT_EQ(a->getLocalZOrder(), 0);
    }
}

TEST_F(ToolRuntimeTest, AToolThatMayNotBeUsedIsLetGoAtOnce)
{
    Tool* a = addTool("A", kA);
    recordCallbacks();
    ToolManager* manager = ToolManager::getInstance();
    // Returning false refuses the tool. The question is recorded as well and comes first: a
    // refused tool gets no before effect, but its after effect still runs.
    manager->setTouchToolCallback([](Tool* t) {
        calls().push_back("asked " + t->getToolTag());
        return false;
    });
    struct Case {
        const char* name;
        bool inBar;
        std::string expected;
    };
    const Case cases[] = {
        {"on the stage", false, "asked A, cb:notuse A, after A"},
        {"pressed in the tool bar", true, "asked A, after A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // clear has to come before registerManager, which otherwise just logs that the manager is
        // already registered. The call-backs set above survive it, as the asked and notuse entries
        // show.
        manager->clear(false); // forgets the tool left current, keeps the tools
        manager->registerManager(_content, 50);
        calls().clear();
        manager->setToolInScroll(c.inBar);
        testenv::touchBegin(kA);
        // Both the 30 points of travel and the 0.4 s wait would turn an accepted press into a use;
        // here neither may add a call.
        testenv::touchMove(kA + Vec2(30, 0));
        testenv::tick(0.4);
        testenv::touchEnd(kA + Vec2(30, 0));
        EXPECT_EQ(joined(), c.expected);
        // Let go: it stays the current tool until the next press gives it up.
        EXPECT_EQ(manager->getCurrentTool(), a);
        manager->setToolInScroll(false);
    }
}

TEST_F(ToolRuntimeTest, TheUseSpriteFollowsTheFingerAndTheLogicGetsTheBrushTip)
{
    Tool* a = addTool("A", kA);
    a->setDragPoint(Vec2(0.5f, 0.f));    // held by its bottom middle
    a->setResponsePoint(Vec2(0.5f, 1.f)); // the tip at its top
    // On the 40x40 sprite the drag point is at (20, 0) and the response point at (20, 40), so the
    // way from finger to tip is (0, 40).
    EXPECT_EQ(a->getUseOffset(), Vec2(0, 40));
    testenv::touchBegin(kA);
    testenv::tick(0.32);
    testenv::touchMove(Vec2(150, 300));
    EXPECT_EQ(a->getUseSprite()->convertToWorldSpace(Vec2(20, 0)), Vec2(150, 300));
    EXPECT_EQ(a->getReponsePos(), Vec2(150, 340));
    // The pressed tool is drawn above every registered tool until released.
    EXPECT_EQ(a->getLocalZOrder(), 1);
    testenv::touchEnd(Vec2(150, 300));
    EXPECT_EQ(a->getLocalZOrder(), 0);
}

TEST_F(ToolRuntimeTest, ASecondFingerGivesUpTheHeldToolWithItsSoundAndTimers)
{
    writeAsset("sound/loop.wav", kittest::wavBytes());
    Tool* a = addTool("A", kA);
    addTool("B", kB);
    ToolBean bean;
    bean.soundLoop = "sound/loop.wav";
    a->setLogicData(bean);
    recordCallbacks();
    auto* listener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        "cancel_current_tool", [](EventCustom* e) {
            calls().push_back("cancel " + static_cast<Tool*>(e->getUserData())->getToolTag());
        });

    testenv::touchBegin(kA, 0);
    testenv::tick(0.32);
    OperateLogic* logic = a->getLogic();
    ASSERT_NE(logic, nullptr);
    unsigned loop = logic->getLoopSoundId();
    EXPECT_TRUE(AudioEngine::getInstance()->isEffectPlaying(loop));
    EXPECT_TRUE(Director::getInstance()->getScheduler()->isScheduled("test_step", logic));
    size_t mark = calls().size();

    testenv::touchBegin(kB, 1);
    // Giving up is not an ordinary end: A gets the cancel event and its after effect, with no end
    // for the logic, and both come before B's first call.
    EXPECT_EQ(joined(mark), "cancel A, after A, before B");
    EXPECT_FALSE(AudioEngine::getInstance()->isEffectPlaying(loop));
    EXPECT_FALSE(Director::getInstance()->getScheduler()->isScheduled("test_step", logic));
    EXPECT_EQ(a->getLocalZOrder(), 0);

    // The first finger's moves and release belong to the given-up press.
    mark = calls().size();
    testenv::touchMove(Vec2(160, 160), 0);
    testenv::touchEnd(Vec2(160, 160), 0);
    EXPECT_EQ(joined(mark), "");
    EXPECT_EQ(ToolManager::getInstance()->getCurrentTool()->getToolTag(), "B");
    testenv::touchEnd(kB, 1);
    EXPECT_EQ(joined(mark), "tap B, cb:click B, click B");
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(ToolRuntimeTest, AnActiveToolIsDrivenFromEmptySpaceUntilAnotherToolIsPressed)
{
    Tool* a = addTool("A", kA, "TestLogic", "TestUsingActive");
    addTool("B", kB);
    ToolManager* manager = ToolManager::getInstance();
    testenv::touchBegin(kA);
    testenv::tick(0.32);
    testenv::touchEnd(kA);
    EXPECT_TRUE(manager->isActive(a));

    calls().clear();
    testenv::touchBegin(kEmpty);
    testenv::touchMove(kEmpty + Vec2(20, 0));
    testenv::touchMove(kEmpty + Vec2(30, 0));
    testenv::touchEnd(kEmpty + Vec2(30, 0));
    // The first move, 20 points, passes the travel limit and starts the use; the second is the one
    // reported as move A. No call-back entries appear because this test does not bind them.
    EXPECT_EQ(joined(), "before A (active), down A, using A (active), move A, end A, after A (active)");

    calls().clear();
    testenv::touchBegin(kB);
    EXPECT_EQ(joined(), "end A, after A, before B");
    EXPECT_FALSE(manager->isActive(a));
    testenv::touchEnd(kB);

    // Without an active tool a press on empty space is not taken.
    calls().clear();
    testenv::touchBegin(kEmpty);
    testenv::touchEnd(kEmpty);
    EXPECT_EQ(joined(), "");
}

TEST_F(ToolRuntimeTest, ALockedToolTakesNoTouchAndRunsNoEffect)
{
    Tool* a = addTool("A", kA);
    ToolManager* manager = ToolManager::getInstance();
    a->setActionLock(true);
    calls().clear();
    testenv::touchBegin(kA);
    testenv::tick(0.32);
    testenv::touchEnd(kA);
    // The effect is also asked for directly, since the lock must hold back executeEffect itself
    // and not just touches.
    manager->executeEffect(a, a->getClickState(), manager->getClickNames(), false);
    EXPECT_EQ(joined(), "");

    a->setActionLock(false);
    testenv::tap(kA);
    EXPECT_EQ(joined(), "before A, tap A, click A");
}

TEST_F(ToolRuntimeTest, HiddenOrDisabledToolsAndAnEmptyManagerTakeNoPress)
{
    Tool* a = addTool("A", kA);
    struct Case {
        const char* name;
        std::function<void()> set, undo;
    };
    const Case cases[] = {
        {"disabled", [a] { a->setEnabled(false); }, [a] { a->setEnabled(true); }},
        {"hidden", [a] { a->setVisible(false); }, [a] { a->setVisible(true); }},
        {"hidden parent", [this] { _content->setVisible(false); }, [this] { _content->setVisible(true); }},
        {"normal sprite hidden", [a] { a->getNormalSprite()->setVisible(false); },
         [a] { a->getNormalSprite()->setVisible(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        Touch* touch = fingerAt(kA);
        EXPECT_FALSE(ToolManager::getInstance()->toolTouchBegin(touch));
        c.undo();
        EXPECT_TRUE(a->toolTouchBegin(touch));
    }
    // clear(true) drops the tools too, unlike clear(false), so the manager registered next has
    // none to offer the touch to.
    ToolManager::getInstance()->clear(true);
    ToolManager::getInstance()->registerManager(_content, 50);
    EXPECT_FALSE(ToolManager::getInstance()->toolTouchBegin(fingerAt(kA)));
}

TEST_F(ToolRuntimeTest, NameTablesGrowWithoutDuplicatesAndBadNamesAreLogged)
{
    ToolManager* manager = ToolManager::getInstance();
    int first = manager->addAfterEffect("After_1");
    // A new name gets the next index and a known one keeps its own: if After_1 is at 5, After_2
    // goes to 6 and adding After_1 again gives 5.
    EXPECT_EQ(manager->addAfterEffect("After_2"), first + 1);
    EXPECT_EQ(manager->addAfterEffect("After_1"), first);
    manager->clear(true);
    EXPECT_EQ(manager->addAfterEffect("After_2"), first + 1); // the tables survive clear
    manager->registerManager(_content, 50);

    Tool* a = addTool("A", kA);
    struct Case {
        const char* name;
        int index;
        const char* log;
    };
    // Names are not checked when they are added: "none" and a logic's name get an index too, and
    // the failure appears when the effect is executed.
    const int none = manager->addClickEffect("none");
    const int empty = manager->addClickEffect("");
    const int logicAsEffect = manager->addClickEffect("OperateLogic");
    const Case cases[] = {
        {"none", none, "无效果"},
        {"beyond the table", 999, "无效的效果下标:999"},
        {"an empty column", empty, "没有找到名为的效果"},
        {"a logic's name", logicAsEffect, "没有找到名为OperateLogic的效果"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        calls().clear();
        manager->executeEffect(a, c.index, manager->getClickNames(), false);
        EXPECT_TRUE(logs.contains(c.log));
        EXPECT_EQ(joined(), "");
    }

    LogCapture logs;
    // An index outside the logic table is logged, while a name in the table that makes no logic is
    // not; the loop below checks the second half.
    EXPECT_EQ(manager->getLogic(999), nullptr);
    EXPECT_TRUE(logs.contains("无效的逻辑处理下标:999"));
    // An effect named as a logic, an unknown name and an empty cell give no logic, silently.
    for (const char* name : {"After_1", "NoSuchLogic", ""}) {
        SCOPED_TRACE(name);
        // Without this the message for 999 would still be in the capture and fail the check at the
        // end of the loop.
        logs.clear();
        Tool* t = addTool(std::string("T") + name, kB, name);
        EXPECT_EQ(t->getLogic(), nullptr);
        EXPECT_FALSE(logs.contains("无效的逻辑处理下标"));
    }
}

TEST_F(ToolRuntimeTest, RegisteringNeedsTheManagerOnStageAndHappensOnce)
{
    ToolManager* manager = ToolManager::getInstance();
    LogCapture logs;
    manager->registerManager(_content, 50);
    EXPECT_TRUE(logs.contains("ToolManager 已注册,要重新注册请先调用clear()"));

    Tool* a = addTool("A", kA);
    EXPECT_NE(a->getLogic(), nullptr);
    calls().clear();
    manager->registerTool(a);
    EXPECT_EQ(manager->getTools().size(), 1u);
    EXPECT_EQ(joined(), "");

    manager->clear(true);
    logs.clear();
    // addTool still returns a tool here, but the refused registration leaves it without a logic
    // and outside the manager's list.
    Tool* b = addTool("B", kB);
    EXPECT_TRUE(logs.contains("ToolManager 未注册..."));
    EXPECT_EQ(b->getLogic(), nullptr);
    EXPECT_EQ(joined(), ""); // no default effect either
    EXPECT_TRUE(manager->getTools().empty());
}

// The names the kit registers of its own, which a tools table may name.
std::vector<std::string> kitEffectNames()
{
    // The start of a name matters: the test that puts these names on a tool picks the slot by the
    // prefix Default, Before, Using, After or Click, so a new name needs one of them to be tried
    // there. The base name Effect is handled apart.
    std::vector<std::string> effects = {"AfterShadow_1", "AfterShadow_2", "AfterShadow_4", "AfterNext",
                                        "BeforeEffect_None", "Before_1", "Before_2", "Before_3", "BeforeEffect_3",
                                        "BeforeNext", "DefaultShadow_1", "DefaultShadow_3", "DefaultShadow_4",
                                        "DefaultShadow_6", "DefaultShadow_7", "DefaultNext", "ClickShadow_1",
                                        "ClickShadow_2", "ClickShadow_3", "Effect"};
    for (int i = 1; i <= 6; ++i) effects.push_back("After_" + std::to_string(i));
    for (int i = 1; i <= 4; ++i) effects.push_back("Default_" + std::to_string(i));
    for (int i = 1; i <= 4; ++i) effects.push_back("Click_" + std::to_string(i));
    for (int i = 1; i <= 6; ++i) effects.push_back("Using_" + std::to_string(i));
    for (int i = 3; i <= 11; ++i) effects.push_back("UsingShadow_" + std::to_string(i));
    return effects;
}

std::vector<std::string> kitLogicNames()
{
    std::vector<std::string> logics = {"Logic_MakeUp", "OperateLogic_rect", "Logic_1_ext", "Logic_2_ext", "Logic_5_ext",
                                       "OperateLogic"};
    for (int i = 1; i <= 12; ++i) logics.push_back("Logic_" + std::to_string(i));
    return logics;
}

TEST_F(ToolRuntimeTest, EveryKitNameCreatesAFreshObjectOfItsKind)
{
    const std::vector<std::string> effects = kitEffectNames(), logics = kitLogicNames();
    RuntimeFactory* factory = RuntimeFactory::getInstance();
    for (const std::string& name : effects) {
        SCOPED_TRACE(name);
        Effect* e = factory->create<Effect>(name);
        EXPECT_NE(e, nullptr);
        EXPECT_NE(e, factory->create<Effect>(name));
        // create gives null when the named class is of the other kind, so an effect's name in a
        // logic column yields nothing instead of a wrongly typed object.
        EXPECT_EQ(factory->create<OperateLogic>(name), nullptr);
    }
    for (const std::string& name : logics) {
        SCOPED_TRACE(name);
        EXPECT_NE(factory->create<OperateLogic>(name), nullptr);
        EXPECT_EQ(factory->create<Effect>(name), nullptr);
    }
    EXPECT_NE(dynamic_cast<Logic_MakeUp*>(factory->getRuntimeByName("Logic_10")), nullptr);
    EXPECT_EQ(factory->getRuntimeByName("NoSuchClass"), nullptr);
    // A second registration keeps the first creator.
    EXPECT_FALSE(factory->registRuntime("Effect", [] { return static_cast<Ref*>(OperateLogic::createRuntime()); }));
    // Had the second creator replaced the first, "Effect" would now make an OperateLogic and this
    // would be null.
    EXPECT_NE(factory->create<Effect>("Effect"), nullptr);
    LogCapture logs;
    factory->create<Effect>("Effect")->execute(nullptr, false);
    EXPECT_TRUE(logs.contains("Effect execute!"));
}

// Whichever kit names a table puts on a tool, the player gets a tool that a
// press uses and a tap answers, whose brush follows the finger when it shows,
// and that afterwards still shows at its place and takes the next press there.
TEST_F(ToolRuntimeTest, EveryKitNameGivesAToolThatIsUsedAndStaysAtItsPlace)
{
    ToolManager* manager = ToolManager::getInstance();
    // Plays one pair of names through a hold, travel, release, tap and one more press at the same
    // place, starting from a cleared manager.
    auto check = [&](const std::string& effect, const std::string& logic) {
        manager->clear(true);
        manager->registerManager(_content, 50);
        Tool* t = Tool::create(_picture, _picture, _picture);
        // ASSERT_NE returns from this lambda alone, so a failed create skips this name and the
        // loops go on with the next.
        ASSERT_NE(t, nullptr);
        // A plain row of the kit's effects, with the one under test in the slot of its phase.
        auto slot = [&](const char* prefix, const char* plain) {
            // rfind with position 0 is a starts-with test. For UsingShadow_3 the Using slot gets
            // UsingShadow_3 and the other slots keep their plain effect.
            return effect.rfind(prefix, 0) == 0 ? effect : std::string(plain);
        };
        t->setDefaultState(manager->addDefaultEffect(slot("Default", "Default_1")));
        t->setBeforeState(manager->addBeforeEffect(slot("Before", "BeforeEffect_None")));
        t->setUsingState(manager->addUsingEffect(slot("Using", "Using_1")));
        t->setAfterState(manager->addAfterEffect(slot("After", "After_1")));
        t->setClickState(manager->addClickEffect(effect == "Effect" ? effect : slot("Click", "Click_1")));
        t->setLogicCode(manager->addLogic(logic));
        t->setPosition(kA);
        _content->addChild(t);
        // Registering comes after the indexes are set, because it gives the tool its logic and
        // runs the default effect.
        manager->registerTool(t);
        EXPECT_EQ(t->getLogic() != nullptr, !logic.empty());

        testenv::touchBegin(kA);
        testenv::tick(0.32);
        EXPECT_TRUE(manager->isExecuteMove()) << "a hold uses it";
        Vec2 finger = kA + Vec2(0, 200);
        testenv::touchMove(kA + Vec2(0, 100));
        testenv::touchMove(finger);
        // The pause and the repeated move to the same point give a brush that is still on its way
        // time to reach the finger before it is measured.
        testenv::tick(0.3);
        testenv::touchMove(finger);
        if (t->getUseSprite()->isVisible()) {
            Vec2 held = t->convertToWorldSpace(t->getUseSprite()->getPosition());
            EXPECT_LT(held.distance(finger), 1.f) << "the brush is in the hand";
        }
        testenv::touchEnd(finger);
        manager->exitActive(); // a brush kept in the hand is put down
        testenv::tick(0.8); // glides and hops end
        testenv::tap(kA);
        // ClickShadow_2 keeps the action lock for more than 0.3 s, and a locked tool takes no
        // touch, so the last press has to wait for that.
        testenv::tick(0.8);

        bool shows = false;
        // One showing sprite is enough, as the effects differ in which of the three they show. A
        // bounding box is in the parent's space, hence kA is converted into the tool's space.
        for (Sprite* sprite : {t->getNormalSprite(), t->getSelectSprite(), t->getUseSprite()})
            if (sprite->isVisible() && sprite->getDisplayedOpacity() > 0 &&
                sprite->getBoundingBox().containsPoint(t->convertToNodeSpace(kA)))
                shows = true;
        EXPECT_TRUE(shows) << "something shows at its place";
        testenv::touchBegin(kA);
        EXPECT_EQ(manager->getCurrentTool(), t) << "a press at its place takes it";
        testenv::touchEnd(kA);
        manager->exitActive();
        t->removeFromParent();
    };
    for (const std::string& name : kitEffectNames()) {
        SCOPED_TRACE(name);
        check(name, "TestLogic");
    }
    for (const std::string& name : kitLogicNames()) {
        SCOPED_TRACE(name);
        check("Effect", name);
    }
}

// Each kit effect runs on a tool, with and without a finger, and leaves it usable.
TEST_F(ToolRuntimeTest, KitEffectsPoseTheToolsSprites)
{
    Tool* a = addTool("A", kA);
    ToolManager* manager = ToolManager::getInstance();
    struct Case {
        const char* name;
        bool normal, use;
    };
    // The cases run one after another on the same tool with no reset, so an effect has to bring
    // both sprites into its pose whatever the one before left. The last one leaves the normal
    // sprite hidden, which is the state the After_2 check starts from.
    const Case cases[] = {
        {"Default_1", true, false}, {"DefaultShadow_1", true, true}, {"DefaultShadow_6", false, true},
        {"Using_1", false, true},   {"After_1", true, false},        {"ClickShadow_1", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names = {c.name};
        // executeEffect takes the name table as an argument, so a table of one name with index 0
        // runs that effect without adding it to the manager.
        manager->executeEffect(a, 0, names, false);
        EXPECT_EQ(a->getNormalSprite()->isVisible(), c.normal);
        EXPECT_EQ(a->getUseSprite()->isVisible(), c.use);
    }
    // After_2 glides the brush home and only then puts the tool back.
    std::vector<std::string> use = {"Using_1"}, back = {"After_2"};
    a->getUseSprite()->setPosition(Vec2(90, 90));
    manager->executeEffect(a, 0, back, false);
    EXPECT_FALSE(a->getNormalSprite()->isVisible());
    testenv::tick(0.25);
    EXPECT_TRUE(a->getNormalSprite()->isVisible());
    EXPECT_EQ(a->getUseSprite()->getPosition(), a->getOriginUse());

    // A delayed step outlives the pooled effect: the hop home releases the lock it set.
    std::vector<std::string> hop = {"ClickShadow_2"};
    manager->executeEffect(a, 0, hop, false);
    // The lock is on at once, still on after 0.3 s and off by 0.6 s. If the delayed step were lost
    // with the effect, the tool would stay locked and take no more touches.
    EXPECT_TRUE(a->isActionLock());
    testenv::tick(0.3);
    EXPECT_TRUE(a->isActionLock());
    testenv::tick(0.3);
    EXPECT_FALSE(a->isActionLock());
}

} // namespace
