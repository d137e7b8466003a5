/*
 * Draws small scenes and checks the pixels that come out, what the renderer counted while drawing
 * them, or both. Tests that read counters bring the scene up first, reset the statistics and then
 * draw one more frame, so the numbers belong to that frame alone. Where the renderer has a
 * shortcut, the same picture is drawn with and without it and the two frames are compared, either
 * exactly or within one level per channel. Many of the pictures change colour from pixel to pixel,
 * which lets a shifted or mirrored result show up.
 */
#include "tests/support/Pixels.h"

#include <algorithm>
#include <vector>

using namespace eng;

namespace {

class RenderTest : public testenv::EngineTest {};

const Color4B kRed(255, 0, 0, 255);
const Color4B kBlueOpaque(0, 0, 255, 255);

TEST_F(RenderTest, ColourLayerAndSpriteLandWhereTheirTransformsSay)
{
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    Sprite* red = Sprite::create(pixels::writeSolidPng("red.png", 20, 10, Color4B(255, 0, 0, 255)));
    ASSERT_NE(red, nullptr);
    red->setPosition(100, 200); // centre anchor: covers x 90..110, y 195..205
    scene->addChild(red);
    testenv::runScene(scene);

    Image frame;
    ASSERT_TRUE(testenv::readFrame(frame));
    EXPECT_EQ(frame.getWidth(), 640);
    EXPECT_EQ(testenv::framePixel(frame, 100, 200), Color4B(255, 0, 0, 255));
    // Just inside the lower-left corner at (90, 195). The next two probes lie outside, left of x
    // 90 and above y 205.
    EXPECT_EQ(testenv::framePixel(frame, 91, 196), Color4B(255, 0, 0, 255));
    EXPECT_EQ(testenv::framePixel(frame, 88, 200), Color4B(0, 0, 255, 255));
    EXPECT_EQ(testenv::framePixel(frame, 100, 207), Color4B(0, 0, 255, 255));
}

TEST_F(RenderTest, SpritesOfOneTextureShareOneDrawCall)
{
    std::string file = pixels::writeSolidPng("dot.png", 4, 4, Color4B(0, 255, 0, 255));
    Scene* scene = Scene::create();
    for (int i = 0; i < 500; ++i) {
        Sprite* s = Sprite::create(file);
        // Sprite 7 sits at (7, 3). All centres fall in x 0..499 and y 0..249, inside the frame, so
        // culling takes nothing from the count.
        s->setPosition(static_cast<float>(i % 600), static_cast<float>(i / 2));
        scene->addChild(s);
    }
    testenv::runScene(scene);
    Renderer* r = Director::getInstance()->getRenderer();
    // The scene is already up, so the counts below cover just the frame drawn by the next mainLoop
    // call.
    r->resetStats();
    Director::getInstance()->mainLoop(0);
    EXPECT_EQ(r->getDrawCalls(), 1u);
    EXPECT_EQ(r->getDrawnQuads(), 500u);
}

TEST_F(RenderTest, MissingOrCorruptImageGivesNullAndNamesTheFile)
{
    std::string bad = testenv::scratchDir() + "/corrupt.png";
    // The PNG signature is right but no valid chunk follows, so the file looks like a PNG by its
    // first bytes and fails only on decoding.
    FileUtils::getInstance()->writeStringToFile("\x89PNG\r\n\x1a\n garbage", bad);
    LogCapture logs;
    EXPECT_EQ(Sprite::create(bad), nullptr);
    EXPECT_EQ(Sprite::create("no/such/file.png"), nullptr);
    EXPECT_TRUE(logs.contains("corrupt.png"));
    EXPECT_TRUE(logs.contains("no/such/file.png"));
}


TEST_F(RenderTest, DrawsWhollyOffTheTargetAreCulledAndEveryOtherIsDrawn)
{
    // A 40 x 40 red square (centre anchor) on a blue 640 x 960 frame; `seen` is a
    // frame pixel that shows red when the square is drawn, or -1 when it lies off screen.
    struct Case {
        const char* name;
        Vec2 centre;
        float rotation;
        int seenX, seenY;
    };
    // The square reaches 20 from its centre: at x -19 it covers -39..1 and column 0 is red, at -21
    // it ends at -1 and is off. Turned by 45 degrees it reaches about 28.3, so from -22 a corner
    // comes in to about x 6. Unturned it would stop at -2, so culling has to go by the turned
    // corners.
    const Case cases[] = {
        {"inside", {320, 480}, 0, 320, 480},
        {"over the left edge", {-19, 480}, 0, 0, 480},
        {"over the right edge", {659, 480}, 0, 639, 480},
        {"over the bottom edge", {320, -19}, 0, 320, 0},
        {"over the top edge", {320, 979}, 0, 320, 959},
        {"turned, a corner reaching in", {-22, 480}, 45, 3, 480},
        {"off to the left", {-21, 480}, 0, -1, -1},
        {"off the top", {320, 981}, 0, -1, -1},
        {"far off", {-1e7f, 1e7f}, 0, -1, -1},
    };
    std::string file = pixels::writeSolidPng("cull_red.png", 40, 40, kRed);
    Renderer* r = Director::getInstance()->getRenderer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(kBlueOpaque));
        Sprite* s = Sprite::create(file);
        s->setPosition(c.centre);
        s->setRotation(c.rotation);
        scene->addChild(s);
        testenv::runScene(scene);
        r->resetStats();
        Director::getInstance()->mainLoop(0);
        pixels::Picture frame = pixels::frame();
        if (c.seenX >= 0) {
            // The background is counted too, so zero says that neither it nor the square was
            // dropped.
            EXPECT_EQ(r->getCulledQuads(), 0u);
            EXPECT_EQ(pixels::at(frame, c.seenX, c.seenY), kRed);
        } else {
            EXPECT_EQ(r->getCulledQuads(), 1u);
        }
    }

    // Inside a render texture its own size counts, not the screen's.
    RenderTexture* rt = RenderTexture::create(32, 32);
    ASSERT_NE(rt, nullptr);
    Sprite* in = Sprite::create(file);
    in->setPosition(40, 16); // reaches 20 points to the left: x 20..60
    Sprite* out = Sprite::create(file);
    out->setPosition(100, 16); // on screen, but beyond the texture
    r->resetStats();
    // The blue expected at (15, 16) comes from this clear, as no background layer is drawn into
    // the texture.
    rt->beginWithClear(0, 0, 1, 1);
    rt->drawNode(in);
    rt->drawNode(out);
    rt->end();
    // Only the second square, covering x 80..120, is dropped; the first still fills columns
    // 20..31.
    EXPECT_EQ(r->getCulledQuads(), 1u);
    pixels::Picture img = pixels::readBack(rt);
    EXPECT_EQ(pixels::at(img, 25, 16), kRed);
    EXPECT_EQ(pixels::at(img, 15, 16), kBlueOpaque);
}

TEST_F(RenderTest, AFirstOpaqueFullScreenLayerBecomesTheClearWithTheSamePixels)
{
    // The same picture twice: once with one full-screen layer (folded into the
    // clear), once with the layer cut in two halves (nothing to fold).
    std::string file = pixels::writeSolidPng("fold_red.png", 40, 40, Color4B(255, 0, 0, 128));
    auto build = [&](bool whole) {
        Scene* scene = Scene::create();
        const Color4B teal(0, 128, 128, 255);
        if (whole) {
            scene->addChild(LayerColor::create(teal));
        } else {
            // The halves cover y 0..480 and 480..960, together the same area as the single layer,
            // but neither fills the frame alone.
            scene->addChild(LayerColor::create(teal, 640, 480));
            LayerColor* top = LayerColor::create(teal, 640, 480);
            top->setPosition(0, 480);
            scene->addChild(top);
        }
        Sprite* s = Sprite::create(file);
        // The square covers y 450..490 and so lies across the seam at 480, where a gap or an
        // overlap between the halves would show.
        s->setPosition(300, 470);
        scene->addChild(s);
        scene->addChild(LayerColor::create(Color4B(255, 255, 0, 60), 200, 200));
        return scene;
    };
    Renderer* r = Director::getInstance()->getRenderer();
    testenv::runScene(build(true));
    r->resetStats();
    Director::getInstance()->mainLoop(0);
    EXPECT_EQ(r->getFoldedQuads(), 1u);
    pixels::Picture folded = pixels::frame();
    testenv::runScene(build(false));
    r->resetStats();
    Director::getInstance()->mainLoop(0);
    EXPECT_EQ(r->getFoldedQuads(), 0u);
    pixels::Picture drawn = pixels::frame();
    EXPECT_TRUE(folded.data == drawn.data) << "folding the layer into the clear changed pixels";

    // The same in a capture: the texture's clear takes the layer's colour.
    std::vector<pixels::Picture> captures;
    // The order matters: the folded capture becomes captures[0] and the unfolded one captures[1].
    for (bool whole : {true, false}) {
        RenderTexture* rt = RenderTexture::create(640, 960);
        ASSERT_NE(rt, nullptr);
        Scene* scene = build(whole);
        r->resetStats();
        rt->beginWithClear(0, 0, 0, 0);
        // The scene is not run here. Its children are drawn straight into the texture, and the
        // first one meets the same fold as on screen.
        for (Node* layer : scene->getChildren()) rt->drawNode(layer);
        rt->end();
        EXPECT_EQ(r->getFoldedQuads(), whole ? 1u : 0u);
        captures.push_back(pixels::readBack(rt));
    }
    EXPECT_TRUE(captures[0].data == captures[1].data) << "folding the layer into a capture's clear changed pixels";

    // Not folded: a translucent layer, or one that does not reach every edge.
    struct Case {
        const char* name;
        Color4B color;
        Size size;
    };
    // Alpha 200 lets the old clear colour through, and a width of 639 leaves column 639 uncovered.
    // Replacing the clear would change pixels in both cases.
    const Case kept[] = {
        {"translucent", Color4B(0, 128, 128, 200), Size(640, 960)},
        {"a pixel short", Color4B(0, 128, 128, 255), Size(639, 960)},
    };
    for (const Case& c : kept) {
        SCOPED_TRACE(c.name);
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(c.color, c.size.width, c.size.height));
        testenv::runScene(scene);
        r->resetStats();
        Director::getInstance()->mainLoop(0);
        EXPECT_EQ(r->getFoldedQuads(), 0u);
        // The layer has to turn up as an ordinary quad, which shows that it was not simply lost.
        EXPECT_EQ(r->getDrawnQuads(), 1u);
    }
}


TEST_F(RenderTest, PicturesArePremultipliedFromTheirFirstSeeThroughPixelOn)
{
    // Opaque pixels first (skipped when premultiplying), then a half and a fully transparent one.
    const Color4B row[4] = {kRed, kRed, Color4B(255, 0, 0, 128), Color4B(0, 255, 0, 0)};
    std::string file = pixels::writePng("late_alpha.png", 4, 1, [&](int x, int) { return row[x]; });
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(kBlueOpaque));
    Sprite* s = Sprite::create(file);
    ASSERT_NE(s, nullptr);
    // Without filtering, each enlarged pixel keeps its own flat colour, so the probes do not pick
    // up a neighbour.
    s->getTexture()->setAliasTexParameters();
    s->setAnchorPoint(Vec2::ZERO);
    // Picture pixel n now covers x 10n to 10n + 10, so x 15, 25 and 35 are the middles of pixels
    // 1, 2 and 3.
    s->setScale(10);
    scene->addChild(s);
    testenv::runScene(scene);
    pixels::Picture frame = pixels::frame();
    EXPECT_EQ(pixels::at(frame, 15, 5), kRed);
    // Red adds 128 and the blue ground keeps 255 - 128 = 127.
    EXPECT_PIXEL_NEAR(pixels::at(frame, 25, 5), Color4B(128, 0, 127, 255), 2);
    EXPECT_EQ(pixels::at(frame, 35, 5), kBlueOpaque) << "a transparent pixel adds no colour";
}


TEST_F(RenderTest, PointSpritesDrawTheSamePixelsAsTheirQuads)
{
    // A picture whose every pixel differs, so a flip or a shift shows.
    std::string file = pixels::writePng("points.png", 8, 8, [](int x, int y) {
        // The largest values are 210 for the colours and 120 + 16 * 7 = 232 for alpha, so nothing
        // wraps in a byte.
        return Color4B(static_cast<uint8_t>(30 * x), static_cast<uint8_t>(30 * y), 200, static_cast<uint8_t>(120 + 16 * x));
    });
    Texture2D* tex = Director::getInstance()->getTextureCache()->addImage(file);
    ASSERT_NE(tex, nullptr);
    tex->retain(); // drawn by its GL name only: nothing else keeps it past a change of scene
    // Draws the same twelve squares either as point sprites or as quads. It ignores the transform
    // it is given and works in frame coordinates, and both fields must be set before the scene
    // runs.
    struct Squares : Node {
        bool asPoints = true;
        unsigned texture = 0;
        void draw(Renderer& r, const AffineTransform&, uint32_t) override
        {
            // Four sizes by three offsets make the twelve squares. Against the 8-pixel picture
            // they cover shrinking, an odd size, one to one and fourfold enlargement, each on and
            // off whole pixels.
            const float sizes[] = {4, 7, 8, 32};
            int i = 0;
            for (float size : sizes)
                for (float offset : {0.f, 0.5f, 0.25f}) {
                    // The counter runs on across both loops: size 7 with offset 0.25 is number 5,
                    // centred at (290.25, 100.25). Steps of 50 keep even the squares of 32 apart.
                    Vec2 c(40.f + 50.f * static_cast<float>(i++) + offset, 100.f + offset);
                    Color4B tint(255, 200, 100, 230);
                    if (asPoints) {
                        r.addPointSprite(c, size, tint, texture, BlendFunc::ALPHA_PREMULTIPLIED, 0);
                    } else {
                        float h = size / 2;
                        Quad q;
                        // The bottom corners take v = 1 and the top ones v = 0, because picture
                        // rows run downwards while y runs upwards.
                        q.bl = {c.x - h, c.y - h, tint.r, tint.g, tint.b, tint.a, 0, 1};
                        q.br = {c.x + h, c.y - h, tint.r, tint.g, tint.b, tint.a, 1, 1};
                        q.tl = {c.x - h, c.y + h, tint.r, tint.g, tint.b, tint.a, 0, 0};
                        q.tr = {c.x + h, c.y + h, tint.r, tint.g, tint.b, tint.a, 1, 0};
                        r.addQuad(q, texture, nullptr, BlendFunc::ALPHA_PREMULTIPLIED, 0);
                    }
                }
        }
    };
    Renderer* r = Director::getInstance()->getRenderer();
    std::vector<pixels::Picture> frames;
    for (bool asPoints : {true, false}) {
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(20, 40, 60, 255)));
        auto* squares = createWith<Squares>();
        squares->asPoints = asPoints;
        squares->texture = tex->getName();
        scene->addChild(squares);
        testenv::runScene(scene);
        r->resetStats();
        Director::getInstance()->mainLoop(0);
        // The opaque full-screen layer goes into the clear and costs no call, which leaves the one
        // call to the squares.
        EXPECT_EQ(r->getDrawCalls(), 1u) << "one draw for all the squares";
        EXPECT_EQ(r->getPointSprites(), asPoints ? 12u : 0u);
        frames.push_back(pixels::frame());
    }
    // Stops here on a mismatch, since the loop below uses the first frame's size to index both.
    ASSERT_EQ(frames[0].data.size(), frames[1].data.size());
    size_t differing = 0;
    // Steps by four bytes, so a pixel counts once however many of its channels differ.
    for (size_t i = 0; i < frames[0].data.size(); i += 4)
        if (!std::equal(&frames[0].data[i], &frames[0].data[i] + 4, &frames[1].data[i])) ++differing;
    EXPECT_EQ(differing, 0u);
    tex->release();
}

} // namespace

namespace {

// The same pixels in a texture that knows nothing of them (made from data):
// drawn whole and blended, as every picture was before the renderer knew better.
Texture2D* unknownTextureOf(const std::string& file)
{
    Image img;
    if (!img.initWithImageFile(file)) return nullptr;
    // Pictures loaded through the cache are premultiplied, so these bytes must be too, or the two
    // versions would differ before any drawing.
    img.premultiplyAlpha();
    auto* tex = new Texture2D();
    tex->initWithData(img.getData(), img.getWidth(), img.getHeight(), true);
    // Gives up the reference that came with new, so the caller receives a texture it does not own.
    tex->autorelease();
    return tex;
}

} // namespace

TEST_F(RenderTest, OpaquePicturesAndTransparentMarginsDrawTheSamePixelsTheFastWay)
{
    // Every pixel differs, so a shift, a flip or a lost edge shows.
    std::string opaque = pixels::writePng("fast_opaque.png", 60, 40, [](int x, int y) {
        return Color4B(static_cast<uint8_t>(4 * x), static_cast<uint8_t>(6 * y), 150, 255);
    });
    // A soft-edged shape in wide transparent margins.
    std::string margins = pixels::writePng("fast_margins.png", 64, 48, [](int x, int y) {
        // The opaque part is x 20..39 and y 12..29. The second test widens it by one pixel each
        // way, which leaves a ring of alpha 90 around it.
        bool inside = x >= 20 && x < 40 && y >= 12 && y < 30;
        bool edge = x >= 19 && x < 41 && y >= 11 && y < 31;
        uint8_t a = inside ? 255 : edge ? 90 : 0;
        // Within the shape red runs from 10 to 220 and green from 12 to 240. Further out they
        // wrap, but alpha is 0 there and premultiplying clears them.
        return Color4B(static_cast<uint8_t>(10 * (x - 18)), static_cast<uint8_t>(12 * (y - 10)), 200, a);
    });
    // A large opaque inside in a soft rim: the inside is drawn unblended.
    std::string framed = pixels::writePng("fast_framed.png", 180, 140, [](int x, int y) {
        // The distance to the nearest border: alpha goes 0, 40, 80 and so on to 200, then 255 from
        // 6 pixels in, leaving an opaque inside of 168 x 128.
        int rim = std::min({x, y, 179 - x, 139 - y});
        uint8_t a = rim >= 6 ? 255 : static_cast<uint8_t>(40 * rim);
        return Color4B(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(3 * (x + y)), a);
    });
    struct Case {
        const char* name;
        float scale, rotation;
        bool flipX, flipY;
        Rect texRect; // empty: the whole picture
        uint8_t opacity;
    };
    // The part starting at (15, 5) still holds the whole soft-edged shape with some empty margin,
    // but shows nothing except opaque pixels of the framed picture, so one rectangle tries both
    // situations.
    const Case cases[] = {
        {"as it is", 1, 0, false, false, Rect(), 255},
        {"scaled and turned", 1.7f, 30, false, false, Rect(), 255},
        {"flipped both ways, shrunk", 0.6f, 0, true, true, Rect(), 255},
        {"flipped sideways, turned", 2.3f, -75, true, false, Rect(), 255},
        {"part of the picture", 3, 10, false, true, Rect(15, 5, 30, 30), 255},
        {"upright, stretched, flipped", 1.37f, 0, true, true, Rect(), 255},
        {"upright part", 2.5f, 0, false, false, Rect(3, 2, 100, 90), 255},
        {"half see-through", 1.5f, 20, false, false, Rect(), 128},
    };
    // The two versions differ only in where the textures come from: the cache, or raw data the
    // renderer has no knowledge about.
    auto build = [&](const Case& c, bool known) {
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(20, 90, 40, 255)));
        // This translucent layer ends at x 320, right under the centre of the second sprite, so
        // blending is tried over two grounds within one picture.
        scene->addChild(LayerColor::create(Color4B(200, 200, 0, 120), 320, 960));
        float x = 110;
        for (const std::string& file : {opaque, margins, framed}) {
            Texture2D* tex = known ? Director::getInstance()->getTextureCache()->addImage(file) : unknownTextureOf(file);
            Sprite* s = c.texRect.size.width > 0 ? Sprite::createWithTexture(tex, c.texRect) : Sprite::createWithTexture(tex);
            s->setPosition(x, 480);
            s->setScale(c.scale);
            s->setRotation(c.rotation);
            s->setFlippedX(c.flipX);
            s->setFlippedY(c.flipY);
            s->setOpacity(c.opacity);
            scene->addChild(s);
            x += 210;
        }
        return scene;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::runScene(build(c, false));
        pixels::Picture slow = pixels::frame();
        testenv::runScene(build(c, true));
        pixels::Picture fast = pixels::frame();
        ASSERT_EQ(slow.data.size(), fast.data.size());
        int worst = 0;
        // The bytes are widened to int before subtracting, so a negative difference is possible
        // and abs is needed.
        for (size_t i = 0; i < slow.data.size(); ++i) worst = std::max(worst, std::abs(slow.data[i] - fast.data[i]));
        EXPECT_LE(worst, 1) << "the fast way changed pixels";
    }
}

TEST_F(RenderTest, AWhollyTransparentPictureDrawsNothing)
{
    std::string clear = pixels::writeSolidPng("fast_clear.png", 16, 16, Color4B(0, 0, 0, 0));
    Scene* scene = Scene::create();
    Sprite* s = Sprite::create(clear);
    ASSERT_NE(s, nullptr);
    s->setPosition(100, 100);
    // There is no background layer, so the count speaks for this sprite alone, and it lies well
    // inside the frame, so its position is not what removes it.
    scene->addChild(s);
    testenv::runScene(scene);
    Renderer* r = Director::getInstance()->getRenderer();
    r->resetStats();
    Director::getInstance()->mainLoop(0);
    EXPECT_EQ(r->getDrawnQuads(), 0u);
}

TEST_F(RenderTest, PicturesOnPixelEdgesAtOneToOneSampleNearestWithTheSamePixels)
{
    // A soft picture whose every pixel differs, over a pattern.
    std::string file = pixels::writePng("nearest.png", 24, 16, [](int x, int y) {
        // The last column and row give 230, 225 and alpha 238, so no channel wraps and
        // neighbouring pixels stay distinct.
        return Color4B(static_cast<uint8_t>(10 * x), static_cast<uint8_t>(15 * y), 90, static_cast<uint8_t>(100 + 6 * x));
    });
    Texture2D* tex = Director::getInstance()->getTextureCache()->addImage(file);
    ASSERT_NE(tex, nullptr);
    // The raw quad's scene holds no sprite of it: kept here across the scene changes.
    tex->retain();
    // Its destructor pairs the retain above with a release on whichever path the test body is
    // left.
    struct Release {
        Texture2D* t;
        ~Release() { t->release(); }
    } keep{tex};
    // The same quad queued raw, which always samples as the texture says (linear).
    struct RawQuad : Node {
        unsigned texture = 0;
        bool flip = false;
        void draw(Renderer& r, const AffineTransform&, uint32_t) override
        {
            // Swapping the two u values mirrors the picture sideways, to match a sprite with
            // setFlippedX.
            float u0 = flip ? 1.f : 0.f, u1 = flip ? 0.f : 1.f;
            Quad q;
            // The place of a 24 x 16 sprite centred at (100, 200): x 88..112 and y 192..208. White
            // at full alpha leaves the picture untinted.
            q.bl = {88, 192, 255, 255, 255, 255, u0, 1};
            q.br = {112, 192, 255, 255, 255, 255, u1, 1};
            q.tl = {88, 208, 255, 255, 255, 255, u0, 0};
            q.tr = {112, 208, 255, 255, 255, 255, u1, 0};
            r.addQuad(q, texture, nullptr, BlendFunc::ALPHA_PREMULTIPLIED, 0);
        }
    };
    struct Case {
        const char* name;
        Vec2 position;
        float scale, rotation;
        bool flip;
        bool nearest;
    };
    // Whole-pixel edges alone are not enough. Doubled, the sprite covers x 76..124, and turned a
    // quarter it covers x 92..108, yet both must keep linear sampling. The shifted one starts at x
    // 88.5.
    const Case cases[] = {
        {"on pixel edges", Vec2(100, 200), 1, 0, false, true},
        {"flipped on pixel edges", Vec2(100, 200), 1, 0, true, true},
        {"half a pixel off", Vec2(100.5f, 200), 1, 0, false, false},
        {"scaled", Vec2(100, 200), 2, 0, false, false},
        {"turned a quarter", Vec2(100, 200), 1, 90, false, false},
    };
    Renderer* r = Director::getInstance()->getRenderer();
    // Returns the frame and hands the counter back through the reference, read after the one frame
    // drawn since the reset.
    auto frameOf = [&](Node* picture, unsigned& nearest) {
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(30, 60, 90, 255)));
        // Ends at x 100, the middle of the picture, so its translucent pixels are blended over two
        // different grounds.
        scene->addChild(LayerColor::create(Color4B(250, 10, 10, 100), 100, 960));
        scene->addChild(picture);
        testenv::runScene(scene);
        r->resetStats();
        Director::getInstance()->mainLoop(0);
        nearest = r->getNearestQuads();
        return pixels::frame();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* s = Sprite::createWithTexture(tex);
        s->setPosition(c.position);
        s->setScale(c.scale);
        s->setRotation(c.rotation);
        s->setFlippedX(c.flip);
        unsigned nearest = 0;
        pixels::Picture fast = frameOf(s, nearest);
        EXPECT_EQ(nearest, c.nearest ? 1u : 0u);
        // The remaining cases check only the choice of sampling. The raw quad is fixed at scale 1
        // on whole pixels and would not match them.
        if (!c.nearest) continue;
        auto* raw = createWith<RawQuad>();
        raw->texture = tex->getName();
        raw->flip = c.flip;
        pixels::Picture linear = frameOf(raw, nearest);
        // Confirms that the comparison frame really used linear sampling; otherwise the two frames
        // would agree without proving anything.
        EXPECT_EQ(nearest, 0u);
        int worst = 0;
        for (size_t i = 0; i < linear.data.size(); ++i) worst = std::max(worst, std::abs(linear.data[i] - fast.data[i]));
        EXPECT_LE(worst, 1) << "nearest sampling changed pixels";
    }
}
