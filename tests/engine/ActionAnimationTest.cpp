#include "tests/support/TestEnv.h"

#include <string>
#include <vector>

using namespace eng;

namespace {

class ActionAnimationTest : public testenv::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        scene = Scene::create();
        testenv::runScene(scene);
        for (int i = 0; i < 3; ++i) files.push_back(writePng("frame" + std::to_string(i) + ".png", 4 + i));
        original = writePng("original.png", 10);
    }

    // A square PNG of its own size, so every frame is told apart by its texture rect.
    static std::string writePng(const std::string& name, int side)
    {
        return testenv::writeSolidPng(testenv::scratchDir() + "/anim-" + name, side, side,
                                      Color4B(200, 200, 200, 200));
    }

    Sprite* addSprite()
    {
        Sprite* s = Sprite::create(original);
        scene->addChild(s);
        return s;
    }

    // Index of the frame file the sprite shows, 6 for the original picture.
    static int shown(const Sprite* s) { return static_cast<int>(s->getTextureRect().size.width) - 4; }

    Scene* scene = nullptr;
    std::vector<std::string> files;
    std::string original;
};

TEST_F(ActionAnimationTest, FramesFollowTheirDelaysAndTheEndKeepsOrRestores)
{
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restore" : "keep");
        Animation* anim = Animation::create();
        anim->setDelayPerUnit(0.1f);
        anim->addSpriteFrameWithFile(files[0]);
        anim->addSpriteFrameWithFile(files[1], 2); // twice as long
        anim->addSpriteFrame(SpriteFrame::create(files[2]));
        anim->setRestoreOriginalFrame(restore);
        EXPECT_NEAR(anim->getDuration(), 0.4f, 1e-6f);

        Sprite* s = addSprite();
        Texture2D* originalTexture = s->getTexture();
        s->runAction(Animate::create(anim));
        EXPECT_EQ(shown(s), 6); // nothing changes before the first frame
        std::vector<int> seen;
        for (int frame = 0; frame <= 24; ++frame) { // 0 .. 0.4 s
            testenv::frame(frame == 0 ? 0.f : 1.f / 60);
            seen.push_back(shown(s));
        }
        // 6 frames of the first, 12 of the second, 6 of the third, then the end.
        std::vector<int> want;
        for (int i = 0; i < 6; ++i) want.push_back(0);
        for (int i = 0; i < 12; ++i) want.push_back(1);
        for (int i = 0; i < 6; ++i) want.push_back(2);
        want.push_back(restore ? 6 : 2);
        EXPECT_EQ(seen, want);
        EXPECT_EQ(s->getTexture() == originalTexture, restore);
        EXPECT_EQ(s->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionAnimationTest, LoopsRepeatTheFramesAndStoppingEarlyRestores)
{
    Animation* anim = Animation::create();
    for (const std::string& f : files) anim->addSpriteFrameWithFile(f);
    anim->setDelayPerUnit(0.1f);
    anim->setLoops(2);
    anim->retain(); // used again below; an Animate plays its own copy
    Sprite* s = addSprite();
    Animate* animate = Animate::create(anim);
    EXPECT_NEAR(animate->getDuration(), 0.6f, 1e-6f);
    s->runAction(animate);
    std::vector<int> changes;
    for (int frame = 0; frame <= 36; ++frame) {
        testenv::frame(frame == 0 ? 0.f : 1.f / 60);
        if (changes.empty() || changes.back() != shown(s)) changes.push_back(shown(s));
    }
    EXPECT_EQ(changes, (std::vector<int>{0, 1, 2, 0, 1, 2}));

    // Stopped half way, a restoring animation gives the original back; a keeping one stays put.
    for (bool restore : {false, true}) {
        anim->setRestoreOriginalFrame(restore);
        Sprite* t = addSprite();
        t->runAction(Animate::create(anim));
        testenv::tick(0.15);
        EXPECT_EQ(shown(t), 1);
        t->stopAllActions();
        EXPECT_EQ(shown(t), restore ? 6 : 1);
    }

    // Reversed, the frames come last to first.
    Sprite* r = addSprite();
    anim->setLoops(1);
    anim->setRestoreOriginalFrame(false);
    r->runAction(Animate::create(anim)->reverse());
    testenv::frame(0);
    EXPECT_EQ(shown(r), 2);
    testenv::tick(0.3);
    EXPECT_EQ(shown(r), 0);
    anim->release();
}

TEST_F(ActionAnimationTest, LaunchSequenceCallsItsEndOnceAfterAnimationAndHold)
{
    Animation* anim = Animation::create();
    anim->setDelayPerUnit(0.1f);
    for (int i = 0; i < 49; ++i) anim->addSpriteFrameWithFile(files[static_cast<size_t>(i % 3)]);
    Animate* animate = Animate::create(anim);
    animate->retain(); // the launch layer keeps it
    Sprite* s = addSprite();
    int ends = 0;
    s->runAction(Sequence::create(animate, DelayTime::create(3.5f), CallFunc::create([&] { ++ends; })));
    testenv::frame(0);
    testenv::tick(4.9);
    EXPECT_EQ(shown(s), 0); // frame 49 is the first file again, and it stays
    testenv::tick(3.5 - 1.0 / 60);
    EXPECT_EQ(ends, 0);
    testenv::frame();
    EXPECT_EQ(ends, 1);
    testenv::tick(1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(shown(s), 0);
    animate->release();
}

TEST_F(ActionAnimationTest, BadFramesAndTargetsAreLoggedAndSkipped)
{
    LogCapture logs;
    Animation* anim = Animation::create();
    anim->retain();
    EXPECT_FALSE(anim->addSpriteFrameWithFile("content/launcher/none.png"));
    anim->addSpriteFrame(nullptr);
    EXPECT_EQ(anim->getFrameCount(), 0u);
    EXPECT_TRUE(logs.contains("content/launcher/none.png"));
    EXPECT_EQ(Animate::create(nullptr), nullptr);

    // An empty animation and a target that is no sprite do nothing, harmlessly.
    Sprite* s = addSprite();
    s->runAction(Animate::create(anim));
    anim->addSpriteFrameWithFile(files[0]);
    anim->setDelayPerUnit(0.1f);
    Node* plain = Node::create();
    scene->addChild(plain);
    plain->runAction(Animate::create(anim));
    testenv::tick(0.2);
    EXPECT_EQ(shown(s), 6);
    EXPECT_TRUE(logs.contains("Animate runs only on a sprite"));
    EXPECT_EQ(plain->getNumberOfRunningActions(), 0u);
    anim->release();
}

} // namespace
