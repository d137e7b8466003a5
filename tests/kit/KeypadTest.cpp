/*
 * Sends back-key events to stacked layers and checks which are asked, and in what order. Each test
 * layer adds its name to a shared list and gives a preset answer. Layers count from the moment
 * they enter the running scene: the newest is asked first, and the first to answer true ends the
 * round.
 */
#include "tests/kit/KitTestEnv.h"

#include "kit/layers/CFLayer.h"
#include "kit/layers/KeypadDispatchCenter.h"

#include <string>
#include <vector>

namespace {

// Shared by all test layers and emptied in SetUp. Tests that press the key more than once clear it
// in between.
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
    bool onBackKeyDown() override
    {
        // The name is noted before the answer is given, so layers that decline are listed too.
        g_asked.push_back(getName());
        return answer;
    }
    bool answer = false;
};

// Sends a key release by default, since a key press is ignored. The event lives on the stack and
// is valid only during the dispatch.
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
    EXPECT_EQ(layer->getBgLayer()->getLocalZOrder(), 0);
    EXPECT_EQ(layer->getContentLayer()->getLocalZOrder(), 50);
    EXPECT_EQ(layer->getUILayer()->getLocalZOrder(), 100);
    EXPECT_EQ(layer->getUILayer()->getPosition(), eng::Vec2::ZERO);
    EXPECT_EQ(layer->getUILayer()->getContentSize(), eng::Director::getInstance()->getVisibleSize());
    EXPECT_TRUE(layer->init()) << "a second init keeps the layers";
    EXPECT_EQ(layer->getChildrenCount(), 3u);

    auto* node = eng::Node::create();
    layer->addToContentLayer(node, 7, 42);
    EXPECT_EQ(node->getParent(), layer->getContentLayer());
    EXPECT_EQ(node->getLocalZOrder(), 7);
    EXPECT_EQ(node->getTag(), 42);
    eng::LogCapture logs;
    layer->addToUILayer(nullptr);
    EXPECT_TRUE(logs.contains("node is null"));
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
    // Both layers enter together when the scene starts, and the nested one counts as newer than
    // the layer that holds it.
    EXPECT_EQ(g_asked, (std::vector<std::string>{"bar", "home"}));

    // A popup opened later is asked first and keeps the key.
    g_asked.clear();
    Screen* editor = Screen::create("editor", true);
    home->addToUILayer(editor, 120);
    Screen* editorBar = Screen::create("editorBar", false);
    editor->addToUILayer(editorBar, 101);
    pressBack();
    // The editor answers true, so "bar" and "home" are not reached.
    EXPECT_EQ(g_asked, (std::vector<std::string>{"editorBar", "editor"}));

    // Closed again, it is no longer asked.
    g_asked.clear();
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
    // It would answer true, so both the false result and the list show that it was passed over.
    Screen* offStage = Screen::create("offStage", true);
    offStage->retain();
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
            // The victim is next in line when it goes, so the round must not ask it or use a stale
            // pointer, and must still reach "older".
            if (victim) victim->removeFromParent();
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
    // The scene's reference ends with the removal; this one carries the layer over to the second
    // addChild. Without the re-entry the order would be "b", "a".
    a->retain();
    a->removeFromParentAndCleanup(false);
    scene->addChild(a);
    a->release();
    pressBack();
    EXPECT_EQ(g_asked, (std::vector<std::string>{"a", "b"}));
}
