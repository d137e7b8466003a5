/*
 * Gives the tool runtime tests a layer with the tool manager on it and turns what happens there
 * into text. Effects, logic and the manager's call-backs append short entries to the one list
 * behind calls(), so their order relative to each other is kept and joined() can be compared with
 * a single string. The effects and the logic are picked by class name, which addTool() hands to
 * the manager. SetUp() must run before addTool(), as it makes the picture and the layer used
 * there.
 */
#include "tests/kit/ToolTestSupport.h"

#include "engine/event/Touch.h"
#include "kit/tool/RuntimeFactory.h"

namespace tooltest {

// The list outlives each test, and SetUp() empties it. Callers get the live list, not a copy.
std::vector<std::string>& calls()
{
    static std::vector<std::string> list;
    return list;
}

// The separator goes in only once there is text, so none leads the result. With "before A", "down
// A", "using A" in the list, joined(1) gives "down A, using A". A start at or past the end gives
// an empty string, so a test can note the list's size and later join only what was added.
std::string joined(size_t from)
{
    std::string out;
    for (size_t i = from; i < calls().size(); ++i) out += (out.empty() ? "" : ", ") + calls()[i];
    return out;
}

namespace {
std::string tagOf(Tool* tool) { return tool ? tool->getToolTag() : "?"; }
} // namespace

// One recorder per effect slot; each also notes a drive from the active tool.
#define RECORDING_EFFECT(Class, word)                                                                                  \
    class Class : public Effect {                                                                                      \
        DECLARE_RUNTIME(Class)                                                                                         \
    public:                                                                                                            \
        void execute(Tool* tool, bool fromActive) override                                                             \
        {                                                                                                              \
            calls().push_back(std::string(word) + " " + tagOf(tool) + (fromActive ? " (active)" : ""));                \
        }                                                                                                              \
    };                                                                                                                 \
    IMPLEMENT_RUNTIME(Class)

// The class name is the string addTool() passes to the manager, while the word is what shows in
// the list. TestBefore run for tool A by the active tool records "before A (active)".
RECORDING_EFFECT(TestDefault, "default")
RECORDING_EFFECT(TestBefore, "before")
RECORDING_EFFECT(TestUsing, "using")
RECORDING_EFFECT(TestAfter, "after")
RECORDING_EFFECT(TestClick, "click")

// A using effect that keeps the tool in the hand, as brush effects do.
class TestUsingActive : public Effect {
    DECLARE_RUNTIME(TestUsingActive)
public:
    void execute(Tool* tool, bool fromActive) override
    {
        // Recorded before enterActive(), so whatever that call sets off is listed after this
        // entry.
        calls().push_back("using " + tagOf(tool) + (fromActive ? " (active)" : ""));
        ToolManager::getInstance()->enterActive(tool);
    }
};
IMPLEMENT_RUNTIME(TestUsingActive)

// Records its calls; keeps a timer running while in use, as the wiping logics do.
class TestLogic : public OperateLogic {
    DECLARE_RUNTIME(TestLogic)
public:
    void touchDown(const eng::Vec2& p) override
    {
        // The base handler runs first in each override, so anything it records stands ahead of
        // this class's own entry.
        OperateLogic::touchDown(p);
        calls().push_back("down " + tagOf(_tool));
        // The step does nothing: only whether the timer is scheduled matters, and stepping()
        // reports that. All three places must use the same key.
        scheduleTimer([](float) {}, 0.05f, "test_step");
    }
    void touchMove(const eng::Vec2& a, const eng::Vec2& b) override
    {
        OperateLogic::touchMove(a, b);
        calls().push_back("move " + tagOf(_tool));
    }
    void touchEnd(const eng::Vec2& p) override
    {
        OperateLogic::touchEnd(p);
        unscheduleTimer("test_step");
        calls().push_back("end " + tagOf(_tool));
    }
    void touchClick(const eng::Vec2& p) override
    {
        OperateLogic::touchClick(p);
        calls().push_back("tap " + tagOf(_tool));
    }
    bool stepping() const { return isTimerScheduled("test_step"); }
};
IMPLEMENT_RUNTIME(TestLogic)

void ToolStage::SetUp()
{
    kittest::KitTest::SetUp();
    // The list and the manager are shared by all tests, so both are emptied before the new stage
    // is built.
    calls().clear();
    ToolManager* manager = ToolManager::getInstance();
    manager->clear(true);
    manager->clearToolfnCall();
    _scene = eng::Scene::create();
    _content = eng::Layer::create();
    _scene->addChild(_content, 50);
    testenv::runScene(_scene);
    manager->registerManager(_content, 50);
    _picture = pixels::writeSolidPng("tool_picture.png", 40, 40, eng::Color4B(200, 40, 40, 255));
}

void ToolStage::TearDown()
{
    ToolManager* manager = ToolManager::getInstance();
    // Emptied before the base class starts its own tear-down.
    manager->clear(true);
    manager->clearToolfnCall();
    kittest::KitTest::TearDown();
}

Tool* ToolStage::addTool(const std::string& tag, const eng::Vec2& p, const std::string& logic,
                         const std::string& usingEffect)
{
    ToolManager* manager = ToolManager::getInstance();
    Tool* tool = Tool::create(_picture, _picture, _picture);
    EXPECT_NE(tool, nullptr);
    // EXPECT_NE notes the failure but carries on, so this check keeps the steps below off a null
    // tool. The caller then gets null.
    if (!tool) return nullptr;
    tool->setToolTag(tag);
    tool->setDefaultState(manager->addDefaultEffect("TestDefault"));
    tool->setBeforeState(manager->addBeforeEffect("TestBefore"));
    tool->setUsingState(manager->addUsingEffect(usingEffect));
    tool->setAfterState(manager->addAfterEffect("TestAfter"));
    tool->setClickState(manager->addClickEffect("TestClick"));
    tool->setLogicCode(manager->addLogic(logic));
    tool->setPosition(p);
    // The states, logic and position are set before the tool joins the layer and is registered, so
    // neither step meets a half-made tool.
    _content->addChild(tool);
    manager->registerTool(tool);
    return tool;
}

// The "cb:" prefix tells the manager's "cb:end A" from the logic's "end A". The lambdas capture
// nothing, so they don't depend on the stage staying alive.
void ToolStage::recordCallbacks()
{
    ToolManager* manager = ToolManager::getInstance();
    manager->setToolBeginCallback([](Tool* t) { calls().push_back("cb:begin " + tagOf(t)); });
    manager->setToolMoveCallback([](Tool* t) { calls().push_back("cb:move " + tagOf(t)); });
    manager->setToolEndCallback([](Tool* t) { calls().push_back("cb:end " + tagOf(t)); });
    manager->setToolClickCallback([](Tool* t) { calls().push_back("cb:click " + tagOf(t)); });
    manager->setToolNotUseCallback([](Tool* t) { calls().push_back("cb:notuse " + tagOf(t)); });
}

} // namespace tooltest
