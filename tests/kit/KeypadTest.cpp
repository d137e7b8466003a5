/*
 * Checks the drawing order inside a CFLayer and the order in which open layers are asked about the
 * Back key. Each test screen writes its name to a shared list when asked and returns a fixed
 * answer, so the list shows who was asked, in what order, and where the asking stopped. Most
 * presses travel as a keyboard event through the engine's dispatcher; one test calls the dispatch
 * centre directly to see its return value.
 */
#include "tests/kit/KitTestEnv.h"
#include "tests/support/Pixels.h"

#include "kit/layers/CFLayer.h"
#include "kit/layers/KeypadDispatchCenter.h"

#include <string>
#include <vector>

namespace {

// Names in the order asked. Shared by all screens, so it is cleared before each test and again
// between the stages of a test.
std::vector<std::string> g_asked;

class Screen : public CFLayer {
public:
    static Screen* create(const std::string& name, bool answer)
    {
        auto* s = eng::createWith<Screen>();
        s->setName(name);
        s->answer = answer;
        return s;
    }
    // True keeps the key and ends the round; false passes it on to the next older layer.
    bool onBackKeyDown() override
    {
        g_asked.push_back(getName());
        return answer;
    }
    bool answer = false;
};

// The default is the release, since that is what triggers Back. The event lives on the stack, so
// it must be handled before dispatchEvent returns.
void pressBack(bool pressed = false)
{
    eng::EventKeyboard key(eng::KeyCode::KEY_BACK, pressed);
    eng::Director::getInstance()->getEventDispatcher()->dispatchEvent(&key);
}

class KeypadTest : public kittest::KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        g_asked.clear();
    }
};

} // namespace

TEST_F(KeypadTest, BaseLayerHasItsThreeLayers)
{
    CFLayer* layer = CFLayer::create();
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getBgLayer(), nullptr);
    EXPECT_EQ(layer->getUILayer()->getPosition(), eng::Vec2::ZERO);
    EXPECT_EQ(layer->getUILayer()->getContentSize(), eng::Director::getInstance()->getVisibleSize());
    EXPECT_TRUE(layer->init()) << "a second init keeps the layers";
    // Three children after two inits: the background, content and UI layers were not made twice.
    EXPECT_EQ(layer->getChildrenCount(), 3u);

    auto* node = eng::Node::create();
    layer->addToContentLayer(node, 7, 42);
    EXPECT_EQ(node->getParent(), layer->getContentLayer());
    EXPECT_EQ(node->getLocalZOrder(), 7);
    EXPECT_EQ(node->getTag(), 42);
    eng::LogCapture logs;
    // A null node is logged and dropped instead of being added.
    layer->addToUILayer(nullptr);
    EXPECT_TRUE(logs.contains("node is null"));
}

TEST_F(KeypadTest, TheUIDrawsOverTheContentAndTheContentOverTheBackground)
{
    // Strips from x to the right edge, each later one covering the rest of the one
    // before; the screen's own nodes go in with depths the screens use: 0 (the
    // nail editor's finger, over the background only) and 65535 (a hint over all).
    CFLayer* layer = CFLayer::create();
    auto strip = [](const eng::Color4B& c, float x) {
        auto* s = eng::LayerColor::create(c, 500 - x, 100);
        s->setPosition(x, 100);
        return s;
    };
    const eng::Color4B bg(0, 0, 255, 255), finger(255, 255, 0, 255), content(0, 255, 0, 255), ui(255, 0, 0, 255),
        hint(255, 255, 255, 255);
    // The strips are not added in drawing order, so the picture depends on the layers and depths
    // and not on who came first.
    layer->addChild(strip(hint, 300), 65535);
    layer->addChild(strip(finger, 150), 0);
    layer->addToUILayer(strip(ui, 250));
    layer->addToContentLayer(strip(content, 200));
    layer->addToBgLayer(strip(bg, 100));
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(layer);
    testenv::runScene(scene);

    eng::Image frame;
    ASSERT_TRUE(testenv::readFrame(frame));
    // Each x lies where its strip is the topmost one: 125 is in the background strip before the
    // finger's starts at 150, 275 in the UI strip before the hint's starts at 300. Height 150 is
    // the middle of the strips, which span 100 to 200.
    const struct {
        int x;
        eng::Color4B seen;
        const char* what;
    } cases[] = {{125, bg, "background"}, {175, finger, "the screen's own node at 0"}, {225, content, "content"},
                 {275, ui, "UI"}, {350, hint, "the screen's own node at 65535"}};
    for (const auto& c : cases)
        EXPECT_TRUE(pixels::near(testenv::framePixel(frame, c.x, 150), c.seen)) << c.what;
}

TEST_F(KeypadTest, BackKeyGoesToTheNewestOpenLayerFirstUntilOneAnswers)
{
    auto* scene = eng::Scene::create();
    Screen* home = Screen::create("home", false);
    Screen* bar = Screen::create("bar", false); // nested: the top bar inside the screen's UI layer
    home->addToUILayer(bar, 100);
    scene->addChild(home);
    testenv::runScene(scene);

    pressBack();
    // The nested bar counts as newer than the screen holding it. Both answer false, so the round
    // reaches the end.
    EXPECT_EQ(g_asked, (std::vector<std::string>{"bar", "home"}));

    // A popup opened later is asked first and keeps the key.
    g_asked.clear();
    Screen* editor = Screen::create("editor", true);
    home->addToUILayer(editor, 120);
    Screen* editorBar = Screen::create("editorBar", false);
    editor->addToUILayer(editorBar, 101);
    pressBack();
    // The editor's own bar is asked first and declines; the editor answers true, so the older bar
    // and home are not reached.
    EXPECT_EQ(g_asked, (std::vector<std::string>{"editorBar", "editor"}));

    // Closed again, it is no longer asked.
    g_asked.clear();
    // Takes editorBar off the stage too, as it sits inside the editor.
    editor->removeFromParent();
    pressBack();
    EXPECT_EQ(g_asked, (std::vector<std::string>{"bar", "home"}));

    // Only the release counts.
    g_asked.clear();
    pressBack(true);
    EXPECT_TRUE(g_asked.empty());
}

TEST_F(KeypadTest, OnlyLayersOnTheStageAreAsked)
{
    auto* scene = eng::Scene::create();
    scene->addChild(Screen::create("shown", false));
    testenv::runScene(scene);
    Screen* offStage = Screen::create("offStage", true);
    // Without a parent nothing else holds this layer, so the test keeps it alive itself.
    offStage->retain();
    // The off-stage layer would answer true, so false also proves that it was not asked.
    EXPECT_FALSE(KeypadDispatchCenter::getInstance()->dispatchBackKey());
    EXPECT_EQ(g_asked, std::vector<std::string>{"shown"});
    offStage->release();
}

TEST_F(KeypadTest, ALayerRemovedWhileAnsweringIsSafe)
{
    auto* scene = eng::Scene::create();
    Screen* older = Screen::create("older", false);
    scene->addChild(older);

    // Answers false and closes the layer under it while it answers.
    struct Closer : Screen {
        bool onBackKeyDown() override
        {
            g_asked.push_back("closer");
            if (victim) victim->removeFromParent();
            // The removal may have destroyed the node, so the pointer is dropped and a second
            // press would not touch it.
            victim = nullptr;
            return false;
        }
        eng::Node* victim = nullptr;
    };
    auto* closer = eng::createWith<Closer>();
    Screen* middle = Screen::create("middle", false);
    scene->addChild(middle);
    scene->addChild(closer);
    closer->victim = middle;
    testenv::runScene(scene);

    // The order would be closer, middle, older. The middle layer leaves while closer is answering,
    // so the round must skip it and still reach older.
    pressBack();
    EXPECT_EQ(g_asked, (std::vector<std::string>{"closer", "older"}));
}

TEST_F(KeypadTest, ReenteringMakesALayerTheNewest)
{
    auto* scene = eng::Scene::create();
    Screen* a = Screen::create("a", false);
    Screen* b = Screen::create("b", false);
    scene->addChild(a);
    scene->addChild(b);
    testenv::runScene(scene);
    // Held across the move, because leaving the parent could otherwise destroy the layer before it
    // is added again.
    a->retain();
    a->removeFromParentAndCleanup(false);
    scene->addChild(a);
    a->release();
    pressBack();
    EXPECT_EQ(g_asked, (std::vector<std::string>{"a", "b"}));
}
