/*
 * Checks RenderTexture by its pixels: a test draws nodes between begin() or beginWithClear() and
 * end(), then reads the texture back or shows it on the stage and samples the frame. Several tests
 * follow what becomes of buffers once a render texture is gone, through the static counts of
 * RenderTarget. Those tests first empty the autorelease pool and then call purgeSpares(); the
 * other way round, the dying render textures would refill the store. pixels::at counts y from the
 * bottom, and samples lie a little off the edges so that rounding does not decide the result.
 */
#include "tests/support/Pixels.h"

#include "engine/render/RenderTarget.h"

#include <jpeglib.h>

#include <cstdio>
#include <filesystem>

using namespace eng;

namespace {

class RenderTextureTest : public testenv::EngineTest {};

const Color4B kRed(255, 0, 0, 255);
const Color4B kClear(0, 0, 0, 0);

using pixels::readBack;

// drawNode must place the sprite by its own position and scale and ignore its parents. If the
// parent's offset of (300, 400) leaked in, the sprite would land outside the 64 x 64 texture and
// the red samples would read clear.
TEST_F(RenderTextureTest, DrawsANodeWithOnlyItsOwnTransform)
{
    std::string red = pixels::writeSolidPng("rt_red.png", 10, 10, kRed);
    // The same sprite transform, once deep in a moved and scaled tree on the stage, once in no scene.
    for (bool onStage : {true, false}) {
        SCOPED_TRACE(onStage ? "on stage" : "in no scene");
        Sprite* sprite = Sprite::create(red);
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(20, 30); // centre anchor
        sprite->setScale(2);         // covers x 10..30, y 20..40
        if (onStage) {
            Scene* scene = Scene::create();
            Node* parent = Node::create();
            parent->setPosition(300, 400);
            parent->setScale(3);
            parent->setRotation(30);
            parent->addChild(sprite);
            scene->addChild(parent);
            testenv::runScene(scene);
        }
        RenderTexture* rt = RenderTexture::create(64, 64);
        ASSERT_NE(rt, nullptr);
        rt->begin();
        rt->drawNode(sprite);
        rt->end();

        pixels::Picture img = readBack(rt); // the texture is complete as soon as end() returned
        EXPECT_EQ(img.getWidth(), 64);
        EXPECT_EQ(img.getHeight(), 64);
        EXPECT_EQ(pixels::at(img, 20, 30), kRed);
        EXPECT_EQ(pixels::at(img, 11, 21), kRed);
        EXPECT_EQ(pixels::at(img, 29, 39), kRed);
        EXPECT_EQ(pixels::at(img, 8, 30), kClear);
        EXPECT_EQ(pixels::at(img, 20, 42), kClear);
        EXPECT_EQ(pixels::at(img, 32, 30), kClear);
        EXPECT_EQ(pixels::at(img, 20, 18), kClear);
    }
}

TEST_F(RenderTextureTest, BeginKeepsWhatIsThereAndClearReplacesIt)
{
    RenderTexture* rt = RenderTexture::create(32, 32, true);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(pixels::at(readBack(rt), 16, 16), kClear) << "a new render texture is transparent";

    rt->beginWithClear(0, 0, 1, 1);
    rt->end();
    LayerColor* corner = LayerColor::create(kRed, 8, 8);
    rt->begin();
    rt->drawNode(corner);
    rt->end();
    pixels::Picture img = readBack(rt);
    EXPECT_EQ(pixels::at(img, 2, 2), kRed);
    EXPECT_EQ(pixels::at(img, 20, 20), Color4B(0, 0, 255, 255));

    // clear() works by itself, with no begin() and end() around it, and replaces the pixels
    // instead of blending. A fully transparent colour blended over the picture would leave (2, 2)
    // red.
    rt->clear(0, 0, 0, 0);
    EXPECT_EQ(pixels::at(readBack(rt), 2, 2), kClear);
}

// The picture is red above blue. Seen through the render texture's own sprite, or with that
// sprite's flip copied, red is on top. A sprite made straight from the texture shows blue on top,
// since the texture's rows start at the bottom.
TEST_F(RenderTextureTest, SpriteShowsThePictureUprightThePlainTextureUpsideDown)
{
    RenderTexture* rt = RenderTexture::create(40, 40);
    ASSERT_NE(rt, nullptr);
    LayerColor* topHalf = LayerColor::create(kRed, 40, 20);
    topHalf->setPosition(0, 20);
    rt->beginWithClear(0, 0, 1, 1);
    rt->drawNode(topHalf);
    rt->end();

    Scene* scene = Scene::create();
    Sprite* upright = Sprite::createWithSpriteFrame(rt->getSprite()->getSpriteFrame());
    upright->setFlippedY(rt->getSprite()->isFlippedY());
    upright->setPosition(100, 100);
    Sprite* plain = Sprite::createWithTexture(rt->getTexture());
    plain->setPosition(200, 100);
    rt->setPosition(300, 100); // the render texture itself on the stage
    scene->addChild(upright);
    scene->addChild(plain);
    scene->addChild(rt);
    testenv::runScene(scene);

    pixels::Picture frame = pixels::frame();
    for (int x : {100, 300}) {
        EXPECT_EQ(pixels::at(frame, x, 110), kRed) << x;
        EXPECT_EQ(pixels::at(frame, x, 90), Color4B(0, 0, 255, 255)) << x;
    }
    EXPECT_EQ(pixels::at(frame, 200, 110), Color4B(0, 0, 255, 255));
    EXPECT_EQ(pixels::at(frame, 200, 90), kRed);
}

TEST_F(RenderTextureTest, TextureOutlivesItsRenderTexture)
{
    // Made with new instead of create(), so the test holds the reference itself and release()
    // below destroys the object at once, without waiting for the autorelease pool.
    auto* rt = new RenderTexture();
    ASSERT_TRUE(rt->initWithSize(16, 16, true));
    rt->beginWithClear(0, 1, 0, 1);
    rt->end();
    // A skin keeps the frame, a sprite the texture; neither keeps the render texture.
    SpriteFrame* frame = rt->getSprite()->getSpriteFrame();
    frame->retain();
    Sprite* shown = Sprite::createWithTexture(rt->getTexture());
    long before = Ref::liveObjects();
    rt->release();
    EXPECT_LT(Ref::liveObjects(), before) << "the render texture itself is gone";

    Scene* scene = Scene::create();
    shown->setPosition(50, 50);
    Sprite* skin = Sprite::createWithSpriteFrame(frame);
    skin->setPosition(100, 50);
    scene->addChild(shown);
    scene->addChild(skin);
    frame->release();
    testenv::runScene(scene);
    testenv::frame();
    pixels::Picture img = pixels::frame();
    EXPECT_EQ(pixels::at(img, 50, 50), Color4B(0, 255, 0, 255));
    EXPECT_EQ(pixels::at(img, 100, 50), Color4B(0, 255, 0, 255));
}

// Captures its content into a render texture while the frame is being built,
// then shows that texture in the same frame.
class CapturingNode : public Node {
public:
    enum class When { Visit, Execution };
    static CapturingNode* create(When when, Node* content)
    {
        auto* n = createWith<CapturingNode>();
        n->_when = when;
        n->_content = content;
        // The node holds its own references to the content and the texture until the destructor,
        // since neither is added as a child.
        content->retain();
        n->_rt = RenderTexture::create(20, 20, true);
        n->_rt->retain();
        // The texture is drawn around its centre, so (10, 10) puts its 20 x 20 picture over 0..20
        // of this node. With the node at (100, 100) it covers 100..120 on the stage.
        n->_rt->setPosition(10, 10);
        return n;
    }
    ~CapturingNode() override
    {
        safeRelease(_content);
        safeRelease(_rt);
    }
    // Replaces the base visit without calling it, so children added to this node would not be
    // drawn. In both modes the capture is run or queued before the texture is visited, because the
    // picture must be finished when the texture's own draw command runs.
    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t flags) override
    {
        if (_when == When::Visit) {
            capture();
        } else {
            // The command runs later and holds a bare this pointer, so the node has to live until
            // the renderer has executed it.
            renderer.addCustom(_globalZOrder, [this] { capture(); });
        }
        _rt->visit(renderer, parentTransform * getNodeToParentTransform(), flags);
    }
    void capture()
    {
        _rt->beginWithClear(0, 0, 0, 0);
        _rt->drawNode(_content);
        _rt->end();
        ++captures;
    }
    int captures = 0;

private:
    When _when = When::Visit;
    Node* _content = nullptr;
    RenderTexture* _rt = nullptr;
};

TEST_F(RenderTextureTest, ANewTextureOfASizeUsedBeforeStartsTransparentAndLeavesTheOldPictureAlone)
{
    // Captures of one size reuse the buffers of the one before; the pictures must stay apart.
    const Color4B green(0, 255, 0, 255);
    for (bool depthStencil : {false, true}) {
        SCOPED_TRACE(depthStencil ? "with depth and stencil" : "colour only");
        AutoreleasePool::instance().clear();
        RenderTarget::purgeSpares();
        RenderTexture* first = RenderTexture::create(32, 32, depthStencil);
        ASSERT_NE(first, nullptr);
        first->clear(1, 0, 0, 1);
        // With this extra reference the texture outlives first, so just the buffers become spare.
        // The count goes to 1, and second takes those buffers but must get a different texture.
        Texture2D* kept = first->getTexture();
        kept->retain(); // still shown somewhere after its render texture is gone
        AutoreleasePool::instance().clear();
        EXPECT_EQ(RenderTarget::spareCount(), 1);

        RenderTexture* second = RenderTexture::create(32, 32, depthStencil);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(RenderTarget::spareCount(), 0) << "the spare buffers serve the new texture";
        EXPECT_NE(second->getTexture(), kept);
        EXPECT_EQ(pixels::at(readBack(second), 5, 5), kClear);
        second->beginWithClear(0, 1, 0, 1);
        second->end();

        // The kept picture, drawn on its own, is still red.
        RenderTexture* check = RenderTexture::create(16, 16);
        Sprite* shown = Sprite::createWithTexture(kept);
        shown->setPosition(8, 8);
        check->beginWithClear(0, 0, 0, 0);
        check->drawNode(shown);
        check->end();
        EXPECT_EQ(pixels::at(readBack(check), 5, 5), kRed);
        EXPECT_EQ(pixels::at(readBack(second), 5, 5), green);
        kept->release();

        // The green picture nobody kept serves the next texture of its size, cleared.
        Texture2D* green32 = second->getTexture();
        AutoreleasePool::instance().clear();
        RenderTexture* third = RenderTexture::create(32, 32, depthStencil);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->getTexture(), green32);
        EXPECT_EQ(pixels::at(readBack(third), 5, 5), kClear);
    }
}

// Spares age by frames without use. The loop runs for twice kSpareFrames, longer than an idle
// spare survives, so the texture can stay the same only if reuse starts the age afresh.
TEST_F(RenderTextureTest, KeptBuffersServeCapturesEveryFrameAndGoAfterAPauseWithoutOne)
{
    AutoreleasePool::instance().clear();
    RenderTarget::purgeSpares();
    testenv::runScene(Scene::create());
    RenderTexture* first = RenderTexture::create(24, 24, true);
    ASSERT_NE(first, nullptr);
    Texture2D* texture = first->getTexture();
    // A capture each frame (painting, a nail each tap) keeps drawing through the same texture.
    for (int i = 0; i < RenderTarget::kSpareFrames * 2; ++i) {
        // The frame drops the previous render texture from the autorelease pool, which turns its
        // buffers into the spare that the next create() picks up.
        testenv::frame();
        RenderTexture* again = RenderTexture::create(24, 24, true);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->getTexture(), texture) << "frame " << i;
    }
    // This frame frees the last render texture, kSpareFrames - 1 more leave its buffers in store,
    // and the one after that removes them. If the constant were 5, the spare would be there after
    // frames 1 to 5 and gone after frame 6.
    testenv::frame();
    EXPECT_EQ(RenderTarget::spareCount(), 1);
    for (int i = 1; i < RenderTarget::kSpareFrames; ++i) testenv::frame();
    EXPECT_EQ(RenderTarget::spareCount(), 1);
    testenv::frame();
    EXPECT_EQ(RenderTarget::spareCount(), 0) << "a one-off capture gives its buffers back";
}

// newImage gives an Image that the caller has to release. Its pixel memory then goes into a store
// for the next read-back of the same size, and the address in firstPixels shows whether that
// memory was taken again.
TEST_F(RenderTextureTest, AReadBackTakesThePixelsOfAPictureThatWentAndTheyGoAfterAPause)
{
    AutoreleasePool::instance().clear();
    RenderTarget::purgeSpares();
    testenv::runScene(Scene::create());
    RenderTexture* rt = RenderTexture::create(16, 8);
    ASSERT_NE(rt, nullptr);
    rt->clear(1, 0, 0, 1);
    Image* first = rt->newImage(true);
    ASSERT_NE(first, nullptr);
    const uint8_t* firstPixels = first->getData();
    // While a picture lives, the next read-back has pixels of its own.
    rt->clear(0, 1, 0, 1);
    Image* second = rt->newImage(true);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->getData(), firstPixels);
    EXPECT_EQ(pixels::at(pixels::Picture(*first), 3, 3), kRed);
    first->release();
    EXPECT_EQ(RenderTarget::keptPixelsCount(), 1);

    // A read-back of another size leaves them; the next one of this size fills them whole.
    RenderTexture* other = RenderTexture::create(8, 8);
    ASSERT_NE(other, nullptr);
    pixels::readBack(other);
    // readBack lets go of its own image, so the 8 x 8 buffer joins the 16 x 8 one in the store.
    EXPECT_EQ(RenderTarget::keptPixelsCount(), 2);
    rt->clear(0, 0, 1, 0.5f);
    Image* third = rt->newImage(true);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getData(), firstPixels);
    EXPECT_EQ(RenderTarget::keptPixelsCount(), 1);
    // Copied for the comparison after the purge. With the store emptied and the third image still
    // holding its pixels, the read-back compared with this copy has to fill new memory.
    std::vector<uint8_t> taken(third->getData(), third->getData() + third->getDataLen());
    RenderTarget::purgeSpares();
    EXPECT_EQ(RenderTarget::keptPixelsCount(), 0);
    EXPECT_EQ(taken, pixels::readBack(rt).data) << "the same picture as through a new buffer";

    second->release();
    third->release();
    // Since the purge, the comparing read-back, second and third have handed in three buffers. The
    // count expected is kKeptPixels itself, so this line can hold only while that constant is no
    // more than three.
    EXPECT_EQ(RenderTarget::keptPixelsCount(), RenderTarget::kKeptPixels);
    for (int i = 0; i < RenderTarget::kSpareFrames; ++i) testenv::frame();
    EXPECT_EQ(RenderTarget::keptPixelsCount(), RenderTarget::kKeptPixels);
    testenv::frame();
    EXPECT_EQ(RenderTarget::keptPixelsCount(), 0) << "a one-off save gives its picture's memory back";
}

// Soft-edged parts over each other, one clipped: what a face picture holds.
Node* layeredPicture()
{
    // Builds a new tree on each call. The back layer covers x 4..52 and y 6..46. The painted layer
    // would reach from 16 to 56 both ways, but the clip ends at 30 and leaves 16..30 of it. The
    // lips, at y 44..50, overlap the back by two rows.
    Node* root = Node::create();
    auto* back = LayerColor::create(Color4B(40, 90, 200, 200), 48, 40);
    back->setPosition(4, 6);
    root->addChild(back);
    auto* stencil = LayerColor::create(Color4B(255, 255, 255, 255), 20, 20);
    stencil->setPosition(10, 10);
    ClippingNode* clip = ClippingNode::create(stencil);
    auto* painted = LayerColor::create(Color4B(250, 60, 120, 128), 40, 40);
    painted->setPosition(16, 16);
    clip->addChild(painted);
    root->addChild(clip);
    auto* lips = LayerColor::create(Color4B(200, 20, 60, 255), 12, 6);
    lips->setPosition(40, 44);
    root->addChild(lips);
    return root;
}

TEST_F(RenderTextureTest, ACaptureThroughAReusedTextureMatchesAFreshOne)
{
    AutoreleasePool::instance().clear();
    RenderTarget::purgeSpares();
    auto capture = [](RenderTexture* rt) {
        rt->beginWithClear(0, 0, 0, 0);
        rt->drawNode(layeredPicture());
        rt->end();
        return readBack(rt).data;
    };
    RenderTexture* fresh = RenderTexture::create(64, 64, true);
    ASSERT_NE(fresh, nullptr);
    std::vector<uint8_t> expected = capture(fresh);
    AutoreleasePool::instance().clear();

    // Another picture drawn and dropped: its texture serves the next capture.
    RenderTexture* other = RenderTexture::create(64, 64, true);
    // The yellow fill is opaque and covers the whole texture, so anything that the next capture
    // fails to clear would differ from the expected bytes.
    other->beginWithClear(1, 1, 0, 1);
    other->end();
    Texture2D* used = other->getTexture();
    AutoreleasePool::instance().clear();

    RenderTexture* reused = RenderTexture::create(64, 64, true);
    ASSERT_NE(reused, nullptr);
    // Without this check the comparison after it could pass with a brand-new texture and prove
    // nothing about reuse.
    EXPECT_EQ(reused->getTexture(), used);
    EXPECT_EQ(capture(reused), expected);
}

// Sprites made from the texture or from its frame must keep it from being handed out again.
// Otherwise the green clear of the next capture would paint over the red picture they show.
TEST_F(RenderTextureTest, ACaptureShownBySpritesIsNeverDrawnOverByTheNextOne)
{
    // The photo shows its capture in a sprite and through a sprite frame; the next capture of that size comes after.
    const Color4B green(0, 255, 0, 255);
    AutoreleasePool::instance().clear();
    RenderTarget::purgeSpares();
    Scene* scene = Scene::create();
    Texture2D* shownTexture = nullptr;
    {
        RenderTexture* photo = RenderTexture::create(20, 20, true);
        ASSERT_NE(photo, nullptr);
        photo->clear(1, 0, 0, 1);
        shownTexture = photo->getTexture();
        Sprite* byTexture = Sprite::createWithTexture(photo->getTexture());
        byTexture->setPosition(20, 20);
        Sprite* byFrame = Sprite::createWithSpriteFrame(photo->getSprite()->getSpriteFrame());
        byFrame->setPosition(60, 20);
        scene->addChild(byTexture);
        scene->addChild(byFrame);
    }
    testenv::runScene(scene);
    AutoreleasePool::instance().clear(); // the render texture goes; its sprites stay

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        RenderTexture* next = RenderTexture::create(20, 20, true);
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next->getTexture(), shownTexture);
        next->clear(0, 1, 0, 1);
        EXPECT_EQ(pixels::at(readBack(next), 5, 5), green);
        AutoreleasePool::instance().clear();
        testenv::frame();
        pixels::Picture img = pixels::frame();
        EXPECT_EQ(pixels::at(img, 20, 20), kRed);
        EXPECT_EQ(pixels::at(img, 60, 20), kRed);
    }
}

// A capture redirects drawing in the middle of a frame. The blue layer before it and the red one
// after it show that the frame's own target and state are back in place once capture() ends.
TEST_F(RenderTextureTest, CapturesWhileAFrameIsBeingBuilt)
{
    for (auto when : {CapturingNode::When::Visit, CapturingNode::When::Execution}) {
        SCOPED_TRACE(when == CapturingNode::When::Visit ? "during the visit" : "during the drawing");
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
        LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 20, 20);
        auto* capturing = CapturingNode::create(when, green);
        capturing->setPosition(100, 100);
        scene->addChild(capturing);
        LayerColor* after = LayerColor::create(kRed, 10, 10);
        after->setPosition(200, 200);
        scene->addChild(after);
        testenv::runScene(scene);

        EXPECT_GE(capturing->captures, 1);
        pixels::Picture frame = pixels::frame();
        EXPECT_EQ(pixels::at(frame, 105, 105), Color4B(0, 255, 0, 255)) << "the capture shows in its own frame";
        EXPECT_EQ(pixels::at(frame, 50, 50), Color4B(0, 0, 255, 255)) << "what came before is intact";
        EXPECT_EQ(pixels::at(frame, 205, 205), kRed) << "what came after is intact";
    }
}

// inner is begun and ended while outer is still open, so inner->end() has to hand drawing back to
// outer and not to the screen. The 10 x 10 picture centred at (15, 15) covers 10..20, which leaves
// (2, 2) and (25, 25) blue.
TEST_F(RenderTextureTest, RenderTexturesNest)
{
    RenderTexture* outer = RenderTexture::create(30, 30);
    RenderTexture* inner = RenderTexture::create(10, 10);
    outer->beginWithClear(0, 0, 1, 1);
    inner->beginWithClear(0, 1, 0, 1);
    inner->end();
    inner->setPosition(15, 15);
    outer->drawNode(inner);
    outer->end();
    pixels::Picture img = readBack(outer);
    EXPECT_EQ(pixels::at(img, 15, 15), Color4B(0, 255, 0, 255));
    EXPECT_EQ(pixels::at(img, 2, 2), Color4B(0, 0, 255, 255));
    EXPECT_EQ(pixels::at(img, 25, 25), Color4B(0, 0, 255, 255));
}

TEST_F(RenderTextureTest, ReadBackIsUprightWithStraightAlpha)
{
    // Rows of 8 x 5 (an odd height: the middle row is its own mirror), drawn
    // from the bottom: clear, opaque, half-covered, faint.
    struct Row {
        Color4B drawn;
        Color4B read;
        int tolerance;
    };
    // Straight colours come back by dividing by alpha, which magnifies rounding: 200 at alpha 16
    // is held as 200 * 16 / 255, about 13, and 13 * 255 / 16 gives 207. Hence the tolerance grows
    // as alpha falls, while the clear and opaque rows must match exactly.
    const Row rows[] = {
        {kClear, kClear, 0},
        {Color4B(10, 200, 30, 255), Color4B(10, 200, 30, 255), 0},
        {Color4B(255, 0, 0, 128), Color4B(255, 0, 0, 128), 2},
        {Color4B(0, 128, 255, 200), Color4B(0, 128, 255, 200), 2},
        {Color4B(200, 100, 50, 16), Color4B(200, 100, 50, 16), 12},
    };
    const int h = 5;
    RenderTexture* rt = RenderTexture::create(8, h);
    ASSERT_NE(rt, nullptr);
    rt->beginWithClear(0, 0, 0, 0);
    for (int y = 0; y < h; ++y) {
        auto* layer = LayerColor::create(rows[y].drawn, 8, 1);
        layer->setPosition(0, static_cast<float>(y));
        rt->drawNode(layer);
    }
    rt->end();
    for (bool flip : {true, false}) {
        SCOPED_TRACE(flip ? "upright" : "as GL holds it");
        Image* img = rt->newImage(flip);
        ASSERT_NE(img, nullptr);
        EXPECT_FALSE(img->isPremultipliedAlpha());
        ASSERT_EQ(img->getWidth(), 8);
        ASSERT_EQ(img->getHeight(), h);
        for (int y = 0; y < h; ++y) {
            // Flipped, the image starts with the top row: drawn row 1 is image row 5 - 1 - 1 = 3,
            // and row 2 stays 2. Unflipped, image rows run from the bottom, like the drawing.
            int imageRow = flip ? h - 1 - y : y;
            for (int x : {0, 7}) {
                SCOPED_TRACE("drawn row " + std::to_string(y) + ", x " + std::to_string(x));
                EXPECT_PIXEL_NEAR(pixels::stored(*img, x, imageRow), rows[y].read, rows[y].tolerance);
            }
        }
        img->release();
    }
}

TEST_F(RenderTextureTest, SavesJpegWithoutAlphaAndPngWithIt)
{
    RenderTexture* rt = RenderTexture::create(30, 20);
    rt->beginWithClear(0, 0, 0, 0);
    rt->drawNode(LayerColor::create(Color4B(255, 0, 0, 128), 15, 20));
    rt->end();

    ASSERT_TRUE(rt->saveToFile("capture.jpg")); // relative: the writable folder
    std::string jpg = FileUtils::getInstance()->getWritablePath() + "/capture.jpg";
    ASSERT_TRUE(std::filesystem::exists(jpg));
    FILE* f = std::fopen(jpg.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // libjpeg needs the error manager in place before jpeg_create_decompress, which may already
    // report through it. The standard manager ends the process on a fatal error, so a damaged file
    // would stop the whole test program.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(cinfo.image_width, 30u);
    EXPECT_EQ(cinfo.image_height, 20u);
    EXPECT_EQ(cinfo.num_components, 3) << "no alpha channel";
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    Image decoded;
    ASSERT_TRUE(decoded.initWithImageFile(jpg));
    // Without alpha, half-transparent red stands on black.
    EXPECT_PIXEL_NEAR(pixels::at(decoded, 5, 10), Color4B(128, 0, 0, 255), 8);

    std::string png = testenv::scratchDir() + "/capture.png";
    ASSERT_TRUE(rt->saveToFile(png));
    Image again;
    ASSERT_TRUE(again.initWithImageFile(png));
    EXPECT_TRUE(again.hasAlpha());
    EXPECT_PIXEL_NEAR(pixels::at(again, 5, 10), Color4B(255, 0, 0, 128), 2);
    EXPECT_EQ(pixels::at(again, 25, 10), kClear);
}

TEST_F(RenderTextureTest, AStencilClipMidDrawingKeepsWhatWasDrawnAndClipsAgainNextTime)
{
    // The depth-stencil buffer joins only at the first stencil clip: what was
    // drawn before it, the clip and what follows it all land in one picture,
    // and a later drawing into the same texture clips again.
    const Color4B kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kYellow(255, 255, 0, 255);
    RenderTexture* rt = RenderTexture::create(40, 40, true);
    ASSERT_NE(rt, nullptr);
    // Returns a clip that lets through a strip 20 wide and 40 high starting at x. Without
    // clipping, the content of clipped(0, ...) would also cover (25, 5).
    auto clipped = [](float x, const Color4B& colour) {
        ClippingNode* clip = ClippingNode::create(LayerColor::create(Color4B(255, 255, 255, 255), 20, 40));
        clip->setPosition(x, 0);
        clip->addChild(LayerColor::create(colour, 40, 40)); // wider than the clip
        return clip;
    };
    rt->beginWithClear(0, 0, 0, 0);
    rt->drawNode(LayerColor::create(kRed, 40, 40));
    rt->drawNode(clipped(0, kGreen));
    LayerColor* after = LayerColor::create(kBlue, 4, 4);
    after->setPosition(30, 30);
    rt->drawNode(after);
    rt->end();
    pixels::Picture first = readBack(rt);
    EXPECT_EQ(pixels::at(first, 5, 5), kGreen);
    EXPECT_EQ(pixels::at(first, 25, 5), kRed) << "drawn before the clip, outside it";
    EXPECT_EQ(pixels::at(first, 32, 32), kBlue) << "drawn after the clip";

    // begin() without a clear keeps the first picture. The new strip covers x 20..40, so it paints
    // over the red at (25, 5) and the blue at (32, 32), while (5, 5) stays green. A mask left over
    // from the first clip would show at one of these points.
    rt->begin();
    rt->drawNode(clipped(20, kYellow));
    rt->end();
    pixels::Picture second = readBack(rt);
    EXPECT_EQ(pixels::at(second, 5, 5), kGreen);
    EXPECT_EQ(pixels::at(second, 25, 5), kYellow);
    EXPECT_EQ(pixels::at(second, 32, 32), kYellow);

    // The screen's frames go on unclipped around it.
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(kBlue));
    Sprite* shown = Sprite::createWithTexture(rt->getTexture());
    // The sprite uses the bare texture, so it is flipped here to stand upright. Centred at (100,
    // 100) it covers 80..120, which makes frame points (85, 85) and (105, 85) the texture points
    // (5, 5) and (25, 5).
    shown->setFlippedY(true);
    shown->setPosition(100, 100);
    scene->addChild(shown);
    testenv::runScene(scene);
    pixels::Picture frame = pixels::frame();
    EXPECT_EQ(pixels::at(frame, 85, 85), kGreen);
    EXPECT_EQ(pixels::at(frame, 105, 85), kYellow);
    EXPECT_EQ(pixels::at(frame, 200, 200), kBlue);
}

TEST_F(RenderTextureTest, BadSizesGiveNullWithALogLine)
{
    struct Case {
        int w, h;
    };
    for (Case c : {Case{0, 10}, Case{10, 0}, Case{-4, 4}, Case{100000, 16}}) {
        // A new capture for each size, so that a line logged for an earlier one cannot satisfy the
        // check.
        LogCapture logs;
        EXPECT_EQ(RenderTexture::create(c.w, c.h, true), nullptr) << c.w << "x" << c.h;
        EXPECT_TRUE(logs.contains("RenderTexture")) << c.w << "x" << c.h;
    }
}

TEST_F(RenderTextureTest, MisusedBeginAndEndAreLoggedAndHarmless)
{
    RenderTexture* rt = RenderTexture::create(8, 8);
    LogCapture logs;
    rt->end();
    EXPECT_TRUE(logs.contains("begin() was not called"));
    rt->begin();
    // The second begin() is refused and opens nothing, so a single end() closes the drawing. Had
    // it opened a group of its own, the renderer would still be in one at the final check.
    rt->begin();
    EXPECT_TRUE(logs.contains("already drawing"));
    rt->end();
    EXPECT_FALSE(Director::getInstance()->getRenderer()->isInGroup());
}

} // namespace
