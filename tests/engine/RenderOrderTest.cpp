/*
 * Checks the order in which the renderer runs queued commands and how it batches quads. OrderNode
 * queues callbacks that append to its log when they run, so the log shows execution order, not
 * queueing order. Both tests draw several frames, because the queues are reused from one to the
 * next.
 */
#include "tests/support/TestEnv.h"

#include <string>
#include <vector>

using namespace eng;

namespace {

class RenderOrderTest : public testenv::EngineTest {};

// Queues custom commands and nested groups with mixed global z; records the
// order in which the renderer runs them.
class OrderNode : public Node {
public:
    std::vector<std::string> log;

    void draw(Renderer& r, const AffineTransform&, uint32_t) override
    {
        r.addCustom(0, note("a"));
        r.pushGroup(0);
        r.addCustom(1, note("group late"));
        r.addCustom(0, note("group early"));
        // A group sorts as one unit by its own z. This one runs at 0.5, between "group early" and
        // "group late", and "group late" at 1 still precedes "b" at 0 because its outer group
        // does.
        r.pushGroup(0.5f);
        r.addCustom(0, note("inner"));
        r.popGroup();
        r.popGroup();
        r.addCustom(-1, note("first"));
        r.addCustom(0, note("b"));
    }

private:
    std::function<void()> note(const char* what)
    {
        // The callback runs after draw has returned: the node must still exist then, and the text
        // must be a literal or live as long.
        return [this, what] { log.emplace_back(what); };
    }
};

TEST_F(RenderOrderTest, GroupsAndCustomCommandsRunInGlobalZOrderFrameAfterFrame)
{
    Scene* scene = Scene::create();
    auto* node = createWith<OrderNode>();
    scene->addChild(node);
    testenv::runScene(scene);
    const std::vector<std::string> oneFrame = {"first", "a", "group early", "inner", "group late", "b"};
    ASSERT_EQ(node->log, oneFrame);

    // Later frames reuse the renderer's queues and must not replay or lose anything.
    node->log.clear();
    testenv::tick(2.0 / 60.0);
    std::vector<std::string> twoFrames = oneFrame;
    twoFrames.insert(twoFrames.end(), oneFrame.begin(), oneFrame.end());
    EXPECT_EQ(node->log, twoFrames);
}

TEST_F(RenderOrderTest, QuadsAroundACustomCommandDrawInTwoBatchesInOrder)
{
    Image img;
    std::vector<uint8_t> px(4 * 4 * 4, 255);
    img.initWithRawData(px.data(), 4, 4);
    auto* tex = new Texture2D();
    ASSERT_TRUE(tex->initWithImage(&img));
    tex->autorelease();

    Scene* scene = Scene::create();
    auto* marker = createWith<OrderNode>();
    for (int i = 0; i < 3; ++i) {
        Sprite* s = Sprite::createWithTexture(tex);
        s->setPosition(10.f + 10.f * static_cast<float>(i), 10.f);
        scene->addChild(s);
    }
    scene->addChild(marker);
    for (int i = 0; i < 2; ++i) scene->addChild(Sprite::createWithTexture(tex));
    testenv::runScene(scene);

    Renderer* r = Director::getInstance()->getRenderer();
    for (int frame = 0; frame < 2; ++frame) {
        r->resetStats();
        testenv::frame();
        // Five quads share one texture and would fit one batch; the marker's commands split them
        // into 3 and 2.
        EXPECT_EQ(r->getDrawCalls(), 2u) << "frame " << frame;
        EXPECT_EQ(r->getDrawnQuads(), 5u) << "frame " << frame;
    }
}

} // namespace
