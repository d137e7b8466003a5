/*
 * Checks the scene graph from outside: child order, space conversion, cascading opacity and
 * colour, lifecycle notices, scene changes and search by name. Probe nodes write their notices and
 * their destruction to a vector through g_log, and a test compares that vector with the exact
 * sequence it expects. Such a test points g_log at a local vector first and sets it back to null
 * at its end. Scene changes and the freeing of removed nodes wait for a frame, so a test steps the
 * director between such an action and its check.
 */
#include "tests/support/TestEnv.h"

#include <string>
#include <vector>

using namespace eng;

namespace {

class NodeTest : public testenv::EngineTest {};

// Null turns recording off. The vector belongs to the running test, so the pointer has to be
// cleared before that vector goes out of scope; a probe destroyed later would otherwise write
// through it.
std::vector<std::string>* g_log = nullptr;

class Probe : public Node {
public:
    static Probe* make(const std::string& n)
    {
        auto* p = createWith<Probe>();
        p->setName(n);
        return p;
    }
    // The overrides note first and call Node second. Node passes the notice on to the children, so
    // a parent's entry stands before those of its children.
    void onEnter() override { note("enter"); Node::onEnter(); }
    void onEnterTransitionDidFinish() override { note("finish"); Node::onEnterTransitionDidFinish(); }
    void onExitTransitionDidStart() override { note("exitStart"); Node::onExitTransitionDidStart(); }
    void onExit() override { note("exit"); Node::onExit(); }
    void cleanup() override { note("cleanup"); Node::cleanup(); }
    ~Probe() override { note("dtor"); }

private:
    void note(const char* what)
    {
        if (g_log) g_log->push_back(getName() + ":" + what);
    }
};

class ProbeScene : public Scene {
public:
    void onEnterTransitionDidFinish() override
    {
        // Sampled before the base class handles the notice, so it shows whether the director had
        // already switched scenes when the notice arrived.
        runningAtFinish = Director::getInstance()->getRunningScene();
        Scene::onEnterTransitionDidFinish();
    }
    Scene* runningAtFinish = nullptr;
};

TEST_F(NodeTest, ChildrenDrawInLocalZThenArrivalOrder)
{
    Node* parent = Node::create();
    std::vector<Node*> kids;
    int zs[] = {1, -1, 0, 1, 0};
    for (int i = 0; i < 5; ++i) {
        Node* n = Node::create();
        n->setTag(i);
        parent->addChild(n, zs[i]);
    }
    parent->sortAllChildren();
    std::vector<int> order;
    for (Node* c : parent->getChildren()) order.push_back(c->getTag());
    // By z the tags fall into 1 (z -1), then 2 and 4 (z 0), then 0 and 3 (z 1); equal z keeps the
    // order of adding.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 0, 3}));
    EXPECT_EQ(parent->getChildByTag(3)->getLocalZOrder(), 1);
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
}

TEST_F(NodeTest, TransformsConvertBetweenSpaces)
{
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2.f);
    Node* child = Node::create();
    child->setContentSize(Size(10, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10, 10);
    parent->addChild(child);
    // Child's centre sits at parent-local (10,10) -> world (120,70).
    Vec2 centre = child->convertToWorldSpace(Vec2(5, 10));
    // The anchor, (0.5 * 10, 0.5 * 20) = (5, 10), lands on the child's position; the parent then
    // gives 100 + 2 * 10 and 50 + 2 * 10.
    EXPECT_NEAR(centre.x, 120, 1e-4);
    EXPECT_NEAR(centre.y, 70, 1e-4);
    Vec2 back = child->convertToNodeSpace(Vec2(120, 70));
    EXPECT_NEAR(back.x, 5, 1e-4);
    EXPECT_NEAR(back.y, 10, 1e-4);
    // Clockwise rotation by 90 degrees turns +x into -y.
    child->setRotation(90);
    Vec2 r = child->convertToWorldSpaceAR(Vec2(5, 0));
    // The offset (5, 0) from the anchor turns into (0, -5), doubles to (0, -10) under the parent's
    // scale and is added to (120, 70).
    EXPECT_NEAR(r.x, 120, 1e-3);
    EXPECT_NEAR(r.y, 60, 1e-3);
    // The box is measured in the parent's space: 10 by 20 turned on its side is 20 by 10, and the
    // parent's scale of 2 does not enter.
    Rect box = child->getBoundingBox();
    EXPECT_NEAR(box.size.width, 20, 1e-3);
    EXPECT_NEAR(box.size.height, 10, 1e-3);
}

TEST_F(NodeTest, LayersIgnoreTheirAnchorForPositionButScaleAboutTheCentre)
{
    Layer* layer = Layer::create();
    layer->setContentSize(Size(200, 100));
    layer->setPosition(10, 20);
    EXPECT_EQ(layer->convertToWorldSpace(Vec2::ZERO), Vec2(10, 20));
    layer->setScale(2.f);
    // The centre stays at (10 + 100, 20 + 50) whatever the scale; it is the corners that move.
    Vec2 centre = layer->convertToWorldSpace(Vec2(100, 50));
    EXPECT_NEAR(centre.x, 110, 1e-4);
    EXPECT_NEAR(centre.y, 70, 1e-4);
}

TEST_F(NodeTest, OpacityAndColourCascadeOnlyWhereEnabled)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    // Enabling the cascade must apply the opacity the parent already has, without another
    // setOpacity call.
    parent->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    child->setOpacity(128);
    // Displayed opacity is the product of both: 128 * 128 / 255 is about 64.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(255, 0, 128));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 128));
}

TEST_F(NodeTest, NoticesArriveInOrderAndRemovedNodesLiveUntilTheFrameEnds)
{
    std::vector<std::string> log;
    g_log = &log;
    Scene* scene = Scene::create();
    Probe* a = Probe::make("a");
    Probe* b = Probe::make("b");
    a->addChild(b);
    scene->addChild(a);
    testenv::runScene(scene);
    EXPECT_EQ(log, (std::vector<std::string>{"a:enter", "b:enter", "a:finish", "b:finish"}));
    log.clear();

    // Added after the transition finished: both notices at once.
    Probe* c = Probe::make("c");
    a->addChild(c);
    EXPECT_EQ(log, (std::vector<std::string>{"c:enter", "c:finish"}));
    log.clear();

    a->removeFromParent();
    EXPECT_EQ(log, (std::vector<std::string>{"a:exitStart", "b:exitStart", "c:exitStart", "a:exit", "b:exit",
                                             "c:exit", "a:cleanup", "b:cleanup", "c:cleanup"}));
    log.clear();
    // Removal alone logged no dtor: the three nodes stay alive until this frame has run.
    testenv::frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a:dtor", "b:dtor", "c:dtor"}));
    g_log = nullptr;
}

// Frees its children as it goes, the way a layer may in its destructor.
class ClearingProbe : public Probe {
public:
    ~ClearingProbe() override { removeAllChildren(); }
};

TEST_F(NodeTest, AResetBeforeTheFirstFrameFreesTheWholeScene)
{
    std::vector<std::string> log;
    g_log = &log;
    Scene* scene = Scene::create();
    auto* layer = createWith<ClearingProbe>();
    layer->setName("layer");
    layer->addChild(Probe::make("sprite"));
    scene->addChild(layer);
    // No frame follows, so the scene never enters, and the expected log holds neither enter nor
    // exit notices.
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->reset();
    // The reset cleans up layer and sprite once. The layer's destructor body then removes the
    // sprite, which logs its second cleanup before ~Probe logs layer:dtor; the sprite itself is
    // destroyed last.
    EXPECT_EQ(log, (std::vector<std::string>{"layer:cleanup", "sprite:cleanup", "sprite:cleanup", "layer:dtor",
                                             "sprite:dtor"}));
    EXPECT_EQ(AutoreleasePool::instance().size(), 0u);
    g_log = nullptr;
}

TEST_F(NodeTest, FadeThroughWhiteMakesTheNewSceneRunningBeforeItsFinishNotice)
{
    Scene* first = Scene::create();
    testenv::runScene(first);
    std::vector<std::string> log;
    g_log = &log;
    first->addChild(Probe::make("old"));
    // The first scene has finished its transition, so adding "old" logged enter and finish at
    // once; drop both.
    log.clear();

    auto* next = createWith<ProbeScene>();
    next->addChild(Probe::make("new"));
    Director::getInstance()->replaceScene(TransitionFade::create(0.5f, next, Color3B::WHITE));
    EXPECT_EQ(Director::getInstance()->getRunningScene(), first); // takes effect on the next frame
    testenv::frame();
    EXPECT_NE(dynamic_cast<TransitionScene*>(Director::getInstance()->getRunningScene()), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"old:exitStart", "new:enter"}));
    log.clear();

    // This tick covers the whole 0.5 s fade. Its end takes "old" out and frees it before "new"
    // gets its finish notice.
    testenv::tick(0.5);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), next);
    EXPECT_EQ(next->runningAtFinish, next);
    EXPECT_EQ(log, (std::vector<std::string>{"old:exit", "old:cleanup", "old:dtor", "new:finish"}));
    g_log = nullptr;
}

TEST_F(NodeTest, PopOfTheLastSceneIsRefused)
{
    Scene* only = Scene::create();
    testenv::runScene(only);
    LogCapture logs;
    Director::getInstance()->popScene();
    testenv::frame();
    EXPECT_EQ(Director::getInstance()->getRunningScene(), only);
    EXPECT_TRUE(logs.contains("last scene"));

    // With a second scene on the stack the same call works, so the refusal applies to the last
    // scene alone.
    Scene* pushed = Scene::create();
    Director::getInstance()->pushScene(pushed);
    testenv::frame();
    EXPECT_EQ(Director::getInstance()->getRunningScene(), pushed);
    Director::getInstance()->popScene();
    testenv::frame();
    EXPECT_EQ(Director::getInstance()->getRunningScene(), only);
}

TEST_F(NodeTest, DescendantSearchIsDepthFirstInDrawOrder)
{
    Node* root = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* deep = Node::create();
    deep->setName("x");
    b->setName("x");
    a->addChild(deep);
    root->addChild(b, 1);
    root->addChild(a, 0);
    // Node b was added first and is nearer the root, so a search in order of adding or by level
    // would return it. Node a has the lower z, so its subtree is searched first.
    EXPECT_EQ(root->findDescendantByName("x"), deep);
}

} // namespace
