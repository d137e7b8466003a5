/*
 * Checks the order in which the event dispatcher calls its listeners and what happens when
 * handlers change the scene or the listeners. The fixture's listeners append a name and phase to a
 * shared log, a simulated tap at (50, 50) drives them, and the tests compare the log with an
 * expected sequence. The boxes are 100 x 100 at the origin, so one tap falls inside each box on
 * stage and only order, swallowing and registration decide the outcome. The last test sends custom
 * and keyboard events directly instead of tapping.
 */
#include "tests/support/TestEnv.h"

#include <string>
#include <vector>

using namespace eng;

namespace {

class EventTest : public testenv::EngineTest {
protected:
    EventDispatcher* events() { return Director::getInstance()->getEventDispatcher(); }

    // A listener on `node` that takes touches inside its content rect and logs its phases.
    EventListenerTouchOneByOne* listen(Node* node, const std::string& name, bool swallow, bool take = true)
    {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The touch is converted to the node's own space, so the test against its size holds
        // wherever the node is placed. The phase is logged even when take is false, which lets a
        // test see that a listener was asked and refused. A refused touch brings no ended call.
        l->onTouchBegan = [this, node, name, take](Touch* t, Event*) {
            Vec2 p = node->convertToNodeSpace(t->getLocation());
            bool inside = p.x >= 0 && p.y >= 0 && p.x <= node->getContentSize().width &&
                          p.y <= node->getContentSize().height;
            if (inside) log.push_back(name + ":began");
            return inside && take;
        };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ":ended"); };
        events()->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }

    // Takes a local z and a global z separately, so a test can set the two against each other.
    LayerColor* box(Node* parent, int z, float globalZ = 0)
    {
        LayerColor* n = LayerColor::create(Color4B::WHITE, 100, 100);
        n->setGlobalZOrder(globalZ);
        parent->addChild(n, z);
        return n;
    }

    std::vector<std::string> log;
};

TEST_F(EventTest, FrontNodesComeFirstAndSwallowingStopsTheRest)
{
    Scene* scene = Scene::create();
    testenv::runScene(scene);
    struct Case {
        bool frontSwallows;
        bool frontTakes;
        std::vector<std::string> expected;
    };
    // Swallowing counts only when the listener also takes the touch. In the last case the front
    // one is set to swallow but refuses, so the back one still receives it.
    const Case cases[] = {
        {true, true, {"front:began", "front:ended"}},
        {false, true, {"front:began", "back:began", "front:ended", "back:ended"}},
        {true, false, {"front:began", "back:began", "back:ended"}}, // refused touches go on
    };
    for (const Case& c : cases) {
        scene->removeAllChildren();
        // Nodes, listeners and log are all cleared for each case, or entries from the case before
        // would show up in the comparison.
        events()->removeAllEventListeners();
        LayerColor* back = box(scene, 0);
        LayerColor* front = box(scene, 1);
        listen(back, "back", true);
        listen(front, "front", c.frontSwallows, c.frontTakes);
        log.clear();
        testenv::tap(Vec2(50, 50));
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(EventTest, GlobalZBeatsTreeOrderAndFixedPriorityWrapsTheGraph)
{
    Scene* scene = Scene::create();
    testenv::runScene(scene);
    // By tree order this box, with local z 10, is in front of the other with -5. The other's
    // global z of 5 is compared first and puts it ahead.
    LayerColor* lowButLate = box(scene, 10);
    LayerColor* highButEarly = box(scene, -5, 5.f);
    listen(lowButLate, "late", false);
    listen(highButEarly, "globalZ", false);
    auto fixed = [this](const std::string& name, int priority) {
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this, name](Touch*, Event*) {
            log.push_back(name);
            // Returning false refuses the touch, so the fixed listeners appear once each in the
            // log and have no ended entry.
            return false;
        };
        events()->addEventListenerWithFixedPriority(l, priority);
    };
    fixed("after", 1);
    fixed("before", -1);
    // Priority -1 runs before the listeners tied to nodes and 1 after them. None of the listeners
    // swallows, so the touch gets through to the last.
    testenv::tap(Vec2(50, 50));
    EXPECT_EQ(log, (std::vector<std::string>{"before", "globalZ:began", "late:began", "after", "globalZ:ended",
                                             "late:ended"}));
}

TEST_F(EventTest, ListenersOffStageGetNothingAndComeBackOnReentry)
{
    Scene* scene = Scene::create();
    testenv::runScene(scene);
    LayerColor* node = box(scene, 0);
    // Keeps the node alive while it has no parent. The reference is given back only after the
    // scene holds the node again.
    node->retain();
    listen(node, "n", true);
    node->removeFromParent();
    testenv::tap(Vec2(50, 50));
    EXPECT_TRUE(log.empty());
    scene->addChild(node);
    node->release();
    // Nothing is registered a second time, so this touch arrives through the original listener.
    testenv::tap(Vec2(50, 50));
    EXPECT_EQ(log, (std::vector<std::string>{"n:began", "n:ended"}));
}

TEST_F(EventTest, RemovalDuringDispatchIsSafe)
{
    Scene* scene = Scene::create();
    testenv::runScene(scene);
    LayerColor* back = box(scene, 0);
    LayerColor* front = box(scene, 1);
    auto* backListener = listen(back, "back", false);
    // The front node removes itself and the listener behind it while handling the touch.
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) { return true; };
    // Runs while the touch is still being dispatched. The back listener has already taken the
    // touch, but it is removed here before its turn, so no back:ended may follow.
    l->onTouchEnded = [&](Touch*, Event*) {
        log.push_back("front:ended");
        events()->removeEventListener(backListener);
        front->removeFromParent();
        // The handler still uses the node and its own captures after the removal, so the
        // dispatcher must keep both alive until the handler returns.
        log.push_back(front->getReferenceCount() > 0 ? "front alive" : "front gone");
    };
    events()->addEventListenerWithSceneGraphPriority(l, front);
    testenv::tap(Vec2(50, 50));
    EXPECT_EQ(log, (std::vector<std::string>{"back:began", "front:ended", "front alive"}));
    testenv::frame();
    testenv::tap(Vec2(50, 50));
    // The log still holds the three earlier entries: the second tap finds neither the removed
    // listener nor the removed node.
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(EventTest, ReplaceInsideATouchHandlerWaitsForTheNextFrame)
{
    Scene* first = Scene::create();
    testenv::runScene(first);
    LayerColor* n = box(first, 0);
    Scene* second = Scene::create();
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    l->onTouchEnded = [&](Touch*, Event*) {
        // Only asks for the change. The handler runs on a node of the first scene, so switching at
        // once would take that scene down beneath it.
        Director::getInstance()->replaceScene(second);
        log.push_back(Director::getInstance()->getRunningScene() == first ? "still first" : "switched");
    };
    events()->addEventListenerWithSceneGraphPriority(l, n);
    testenv::tap(Vec2(50, 50));
    testenv::frame();
    EXPECT_EQ(log, (std::vector<std::string>{"still first"}));
    EXPECT_EQ(Director::getInstance()->getRunningScene(), second);
}

TEST_F(EventTest, CustomEventsCarryUserDataAndBackKeyReachesKeyboardListeners)
{
    int payload = 7;
    int seen = 0;
    auto* custom = events()->addCustomEventListener("logic_done", [&](EventCustom* e) {
        // User data travels as an untyped pointer, so sender and listener must agree on the type.
        // A local's address works here because the handler has run by the time dispatchCustomEvent
        // returns.
        seen = *static_cast<int*>(e->getUserData());
    });
    // Listeners are matched by event name, so an event with another name must leave the value at 0
    // even though it carries the same payload.
    events()->dispatchCustomEvent("other", &payload);
    EXPECT_EQ(seen, 0);
    events()->dispatchCustomEvent("logic_done", &payload);
    EXPECT_EQ(seen, 7);
    // The handler refers to a local variable, so it is removed before that variable goes out of
    // scope.
    events()->removeEventListener(custom);

    Scene* scene = Scene::create();
    testenv::runScene(scene);
    auto* keys = EventListenerKeyboard::create();
    bool back = false;
    keys->onKeyReleased = [&](KeyCode k, Event*) { back = k == KeyCode::KEY_BACK; };
    events()->addEventListenerWithSceneGraphPriority(keys, scene);
    // The false marks the key as released, which is why the released handler is the one that
    // answers.
    EventKeyboard ev(KeyCode::KEY_BACK, false);
    events()->dispatchEvent(&ev);
    EXPECT_TRUE(back);
}

} // namespace
