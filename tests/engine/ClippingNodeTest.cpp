/*
 * Checks clipping by a stencil node: which pixels of the children survive, on the screen and in
 * render textures, and what happens when the stencil buffer is absent or has too few bits. Most
 * tests build a blue background with green content under a clip, so green means let through and
 * blue means cut away, while red shows where a stencil is itself visible or a sibling was drawn.
 * The later tests follow the life of the screen's stencil buffer from scene to scene and the
 * running state of the stencil node. Log captures are opened before the drawing that should write
 * to them.
 */
#include "tests/support/Pixels.h"
#include "engine/render/Framebuffer.h"

using namespace eng;

namespace {

class ClippingNodeTest : public testenv::EngineTest {};

const Color4B kBlue(0, 0, 255, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kRed(255, 0, 0, 255);

// A 40 x 40 stencil picture: the left half opaque; on the right, alpha 0.05
// (below a threshold of 0.1) except a band along the top at alpha 0.16 (above it).
std::string stencilPicture()
{
    // Rows of the picture count from the top, while node coordinates count from the bottom. The
    // band in rows 0 to 9 therefore lies at y 30 to 40 in the clip, which is why its sample is
    // taken at y 35. The alphas are 40 / 255 = 0.157 and 13 / 255 = 0.051, one on each side of the
    // threshold of 0.1.
    return pixels::writePng("stencil.png", 40, 40, [](int x, int y) {
        if (x < 20) return Color4B(255, 0, 0, 255);
        if (y < 10) return Color4B(255, 0, 0, 40);
        return Color4B(255, 0, 0, 13);
    });
}

// Blue background, a clip of 40 x 40 at (100, 100) holding a green layer that
// reaches 20 points past it on every side.
struct ClipScene {
    Scene* scene = nullptr;
    ClippingNode* clip = nullptr;
    Sprite* stencil = nullptr;
};

ClipScene makeClipScene(bool stencilAlsoShown)
{
    ClipScene s;
    s.scene = Scene::create();
    s.scene->addChild(LayerColor::create(kBlue));
    s.stencil = Sprite::create(stencilPicture());
    s.stencil->setPosition(20, 20);
    s.clip = ClippingNode::create(s.stencil);
    s.clip->setContentSize(Size(40, 40));
    s.clip->setPosition(100, 100);
    // With the flag set, one sprite is both mask and content and there is no green layer.
    // Otherwise the sprite serves as mask only, and the green layer spans -20 to 60 in clip space,
    // which is 80 to 160 on the stage.
    if (stencilAlsoShown) s.clip->addChild(s.stencil, 0, 4387);
    else {
        LayerColor* green = LayerColor::create(kGreen, 80, 80);
        green->setPosition(-20, -20);
        s.clip->addChild(green);
    }
    s.scene->addChild(s.clip);
    return s;
}

// Samples in clip space: the opaque half, the faint region, the band above the threshold.
constexpr int kOpaque[2] = {10, 20};
constexpr int kFaint[2] = {30, 15};
constexpr int kBand[2] = {30, 35};

TEST_F(ClippingNodeTest, AlphaThresholdKeepsOnlyTheStencilsOpaqueArea)
{
    struct Case {
        const char* name;
        float threshold;
        bool inverted;
        Color4B opaque, faint, band;
    };
    const Case cases[] = {
        {"threshold 0.1", 0.1f, false, kGreen, kBlue, kGreen},
        {"threshold 0.1 inverted", 0.1f, true, kBlue, kGreen, kBlue},
        {"threshold 1: the whole rectangle", 1.f, false, kGreen, kGreen, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipScene s = makeClipScene(false);
        // Threshold and inversion are set before the scene runs, and a new scene is made for each
        // case so that no setting carries over. At a threshold of 1 even the faint pixels of alpha
        // 13 count as stencil; at 0.1 they don't.
        s.clip->setAlphaThreshold(c.threshold);
        s.clip->setInverted(c.inverted);
        testenv::runScene(s.scene);
        pixels::Picture frame = pixels::frame();
        EXPECT_EQ(pixels::at(frame, 100 + kOpaque[0], 100 + kOpaque[1]), c.opaque);
        EXPECT_EQ(pixels::at(frame, 100 + kFaint[0], 100 + kFaint[1]), c.faint);
        EXPECT_EQ(pixels::at(frame, 100 + kBand[0], 100 + kBand[1]), c.band);
        // Outside the stencil's rectangle: shown only when inverted.
        EXPECT_EQ(pixels::at(frame, 150, 120), c.inverted ? kGreen : kBlue);
        EXPECT_EQ(pixels::at(frame, 60, 60), kBlue) << "the green layer itself ends here";
    }
}

TEST_F(ClippingNodeTest, ClipsInsideARenderTextureWithAStencilBuffer)
{
    // The nail's case: drawn off screen, the same sprite shown and used as the mask.
    ClipScene s = makeClipScene(true);
    s.clip->setAlphaThreshold(0.1f);
    // At the origin, clip space and the 40 x 40 target coincide, so the sample points can be used
    // without the offset of 100 that the stage needs.
    s.clip->setPosition(0, 0);
    RenderTexture* rt = RenderTexture::create(40, 40, true);
    ASSERT_NE(rt, nullptr);
    rt->beginWithClear(0, 0, 1, 1);
    rt->drawNode(s.clip);
    rt->end();
    pixels::Picture img = pixels::readBack(rt);
    EXPECT_EQ(pixels::at(img, kOpaque[0], kOpaque[1]), kRed);
    EXPECT_EQ(pixels::at(img, kFaint[0], kFaint[1]), kBlue) << "a faint stencil pixel does not count, even as its own picture";
    // The band passes the mask and is then drawn as a picture: its premultiplied red of 40 lies
    // over blue that keeps 255 - 40 = 215. The faint area would have read about (13, 0, 242) had
    // it been drawn, so its pure blue shows that it was cut.
    EXPECT_PIXEL_NEAR(pixels::at(img, kBand[0], kBand[1]), Color4B(40, 0, 215, 255), 2);

    // The same drawn on the stage.
    s.clip->setPosition(100, 100);
    testenv::runScene(s.scene);
    pixels::Picture frame = pixels::frame();
    EXPECT_EQ(pixels::at(frame, 100 + kFaint[0], 100 + kFaint[1]), kBlue);
    EXPECT_EQ(pixels::at(frame, 100 + kOpaque[0], 100 + kOpaque[1]), kRed);
}

TEST_F(ClippingNodeTest, NestedClipsShowOnlyWhereBothLetThrough)
{
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(kBlue));
    LayerColor* leftHalf = LayerColor::create(kRed, 20, 40);
    LayerColor* bottomHalf = LayerColor::create(kRed, 40, 20);
    ClippingNode* outer = ClippingNode::create(leftHalf);
    ClippingNode* inner = ClippingNode::create(bottomHalf);
    outer->setPosition(100, 100);
    outer->addChild(inner);
    inner->addChild(LayerColor::create(kGreen, 40, 40));
    scene->addChild(outer);
    // A sibling clip drawn after the nest is not hindered by what the nest left in the stencil.
    ClippingNode* sibling = ClippingNode::create(LayerColor::create(kRed, 40, 40));
    sibling->setPosition(200, 100);
    sibling->addChild(LayerColor::create(kGreen, 40, 40));
    scene->addChild(sibling);
    testenv::runScene(scene);

    pixels::Picture frame = pixels::frame();
    // The stencils are 20 x 40 and 40 x 20, so only the square from 100 to 120 on both axes lies
    // in both. The next three samples lie in the bottom half only, in the left half only and in
    // neither. The sibling is sampled in its far corner, where a mask left over from the nest
    // would show.
    EXPECT_EQ(pixels::at(frame, 110, 110), kGreen);
    EXPECT_EQ(pixels::at(frame, 130, 110), kBlue);
    EXPECT_EQ(pixels::at(frame, 110, 130), kBlue);
    EXPECT_EQ(pixels::at(frame, 130, 130), kBlue);
    EXPECT_EQ(pixels::at(frame, 230, 130), kGreen);
}

TEST_F(ClippingNodeTest, AChildWithAHigherGlobalZDrawsOutsideTheClipInGlobalOrder)
{
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(kBlue));
    ClippingNode* clip = ClippingNode::create(LayerColor::create(kRed, 20, 20));
    clip->setPosition(100, 100);
    LayerColor* held = LayerColor::create(kGreen, 60, 20); // reaches 40 points past the clip
    // The raised global order takes the layer out of its parent's place in the drawing order, and
    // with it out of the clip. It covers x 100 to 160: the sample at 125 is past the 20 wide
    // stencil, the one at 140 also lies under the later red sibling.
    held->setGlobalZOrder(1);
    clip->addChild(held);
    scene->addChild(clip);
    LayerColor* later = LayerColor::create(kRed, 20, 20); // a later sibling at global z 0
    later->setPosition(130, 100);
    scene->addChild(later);
    testenv::runScene(scene);

    pixels::Picture frame = pixels::frame();
    EXPECT_EQ(pixels::at(frame, 110, 110), kGreen);
    EXPECT_EQ(pixels::at(frame, 125, 110), kGreen) << "not clipped";
    EXPECT_EQ(pixels::at(frame, 140, 110), kGreen) << "over the later sibling";
    EXPECT_EQ(pixels::at(frame, 110, 125), kBlue);
}

TEST_F(ClippingNodeTest, TheScreensStencilBufferGoesBetweenScenesAndComesBackForTheNextClip)
{
    const Framebuffer* screen = Director::getInstance()->getOpenGLView()->getFramebuffer();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->hasStencilTwin());
    ClipScene first = makeClipScene(false);
    testenv::runScene(first.scene);
    Scene* plain = Scene::create();
    plain->addChild(LayerColor::create(kBlue));
    testenv::runScene(plain);
    // The check for a released buffer comes after one more turn of the main loop, not straight
    // after the change of scene. Zero elapsed time keeps the turn from advancing the scene.
    Director::getInstance()->mainLoop(0);
    EXPECT_FALSE(screen->holdsDepthStencil()) << "a scene without clips holds no depth-stencil buffer";

    ClipScene again = makeClipScene(false);
    again.clip->setAlphaThreshold(0.1f);
    testenv::runScene(again.scene);
    pixels::Picture frame = pixels::frame();
    EXPECT_EQ(pixels::at(frame, 100 + kOpaque[0], 100 + kOpaque[1]), kGreen);
    EXPECT_EQ(pixels::at(frame, 100 + kFaint[0], 100 + kFaint[1]), kBlue);
    EXPECT_EQ(pixels::at(frame, 150, 120), kBlue);
    // Drawing on, the clip keeps its buffer until the scene goes.
    Director::getInstance()->mainLoop(0);
    EXPECT_TRUE(screen->holdsDepthStencil());
}

TEST_F(ClippingNodeTest, WithoutAStencilBufferTheChildrenAreDrawnUnclippedAndLogged)
{
    ClipScene s = makeClipScene(false);
    s.clip->setAlphaThreshold(0.1f);
    s.clip->setPosition(0, 0);
    RenderTexture* rt = RenderTexture::create(40, 40, false);
    // The capture has to exist before the drawing starts, since the message is expected while the
    // clip is drawn into the target. The green layer fills the whole target, so the faint sample
    // turns green only if clipping was dropped; with a mask it would stay blue.
    LogCapture logs;
    rt->beginWithClear(0, 0, 1, 1);
    rt->drawNode(s.clip);
    rt->end();
    EXPECT_TRUE(logs.contains("no stencil buffer"));
    pixels::Picture img = pixels::readBack(rt);
    EXPECT_EQ(pixels::at(img, kFaint[0], kFaint[1]), kGreen);
    EXPECT_EQ(pixels::at(img, kOpaque[0], kOpaque[1]), kGreen) << "the stencil itself stays invisible";
}

TEST_F(ClippingNodeTest, ClipsDeeperThanTheStencilBitsStopClippingButDrawOn)
{
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(kBlue));
    Node* parent = scene;
    for (int i = 0; i < 9; ++i) {
        // The stencils are 40 - i wide: 40 for the first clip, 33 for the eighth and 32 for the
        // ninth. Column 32 lies inside the first eight but outside the ninth, and column 33 is
        // already outside the eighth. These two columns tell whether exactly eight levels take
        // effect.
        ClippingNode* c = ClippingNode::create(LayerColor::create(kRed, 40 - i, 40));
        parent->addChild(c);
        parent = c;
    }
    parent->addChild(LayerColor::create(kGreen, 40, 40));
    LogCapture logs;
    testenv::runScene(scene);
    EXPECT_TRUE(logs.contains("nest deeper"));
    pixels::Picture frame = pixels::frame();
    EXPECT_EQ(pixels::at(frame, 10, 10), kGreen);
    EXPECT_EQ(pixels::at(frame, 32, 10), kGreen) << "inside the eighth clip (32 wide) and the ninth is ignored";
    EXPECT_EQ(pixels::at(frame, 33, 10), kBlue) << "the eight clips that fit still clip";
}

TEST_F(ClippingNodeTest, AStencilOutsideTheTreeLivesWithTheClip)
{
    Scene* scene = Scene::create();
    Sprite* stencil = Sprite::create(stencilPicture());
    ClippingNode* clip = ClippingNode::create(stencil);
    scene->addChild(clip);
    testenv::runScene(scene);
    EXPECT_TRUE(stencil->isRunning());
    int ticks = 0;
    stencil->schedule([&ticks](float) { ++ticks; }, "tick");
    testenv::tick(0.1);
    EXPECT_GT(ticks, 0) << "its timers run";
    // The extra reference keeps the clip, and the stencil it holds, alive after it leaves the
    // tree, so that the running state can still be asked for. The release below balances it.
    clip->retain();
    clip->removeFromParent();
    EXPECT_FALSE(stencil->isRunning());
    clip->release();

    // A stencil that is also a child lives through its parent only.
    Sprite* shown = Sprite::create(stencilPicture());
    ClippingNode* clip2 = ClippingNode::create();
    clip2->addChild(shown);
    clip2->setStencil(shown);
    // The scene is already running, so adding the clip starts its children at once and no second
    // run is needed before the check.
    scene->addChild(clip2);
    EXPECT_TRUE(shown->isRunning());
    clip2->retain();
    clip2->removeFromParent();
    EXPECT_FALSE(shown->isRunning());
    clip2->release();
}

} // namespace
