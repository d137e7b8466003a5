#include "tests/engine/PixelHelpers.h"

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
        s->setPosition(static_cast<float>(i % 600), static_cast<float>(i / 2));
        scene->addChild(s);
    }
    testenv::runScene(scene);
    Renderer* r = Director::getInstance()->getRenderer();
    r->resetStats();
    Director::getInstance()->mainLoop(0);
    EXPECT_EQ(r->getDrawCalls(), 1u);
    EXPECT_EQ(r->getDrawnQuads(), 500u);
}

TEST_F(RenderTest, MissingOrCorruptImageGivesNullAndNamesTheFile)
{
    std::string bad = testenv::scratchDir() + "/corrupt.png";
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
    rt->beginWithClear(0, 0, 1, 1);
    rt->drawNode(in);
    rt->drawNode(out);
    rt->end();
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
            scene->addChild(LayerColor::create(teal, 640, 480));
            LayerColor* top = LayerColor::create(teal, 640, 480);
            top->setPosition(0, 480);
            scene->addChild(top);
        }
        Sprite* s = Sprite::create(file);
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
    for (bool whole : {true, false}) {
        RenderTexture* rt = RenderTexture::create(640, 960);
        ASSERT_NE(rt, nullptr);
        Scene* scene = build(whole);
        r->resetStats();
        rt->beginWithClear(0, 0, 0, 0);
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
    s->getTexture()->setAliasTexParameters();
    s->setAnchorPoint(Vec2::ZERO);
    s->setScale(10);
    scene->addChild(s);
    testenv::runScene(scene);
    pixels::Picture frame = pixels::frame();
    EXPECT_EQ(pixels::at(frame, 15, 5), kRed);
    EXPECT_PIXEL_NEAR(pixels::at(frame, 25, 5), Color4B(128, 0, 127, 255), 2);
    EXPECT_EQ(pixels::at(frame, 35, 5), kBlueOpaque) << "a transparent pixel adds no colour";
}


TEST_F(RenderTest, PointSpritesDrawTheSamePixelsAsTheirQuads)
{
    // A picture whose every pixel differs, so a flip or a shift shows.
    std::string file = pixels::writePng("points.png", 8, 8, [](int x, int y) {
        return Color4B(static_cast<uint8_t>(30 * x), static_cast<uint8_t>(30 * y), 200, static_cast<uint8_t>(120 + 16 * x));
    });
    Texture2D* tex = Director::getInstance()->getTextureCache()->addImage(file);
    ASSERT_NE(tex, nullptr);
    tex->retain(); // drawn by its GL name only: nothing else keeps it past a change of scene
    struct Squares : Node {
        bool asPoints = true;
        unsigned texture = 0;
        void draw(Renderer& r, const AffineTransform&, uint32_t) override
        {
            const float sizes[] = {4, 7, 8, 32};
            int i = 0;
            for (float size : sizes)
                for (float offset : {0.f, 0.5f, 0.25f}) {
                    Vec2 c(40.f + 50.f * static_cast<float>(i++) + offset, 100.f + offset);
                    Color4B tint(255, 200, 100, 230);
                    if (asPoints) {
                        r.addPointSprite(c, size, tint, texture, BlendFunc::ALPHA_PREMULTIPLIED, 0);
                    } else {
                        float h = size / 2;
                        Quad q;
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
        EXPECT_EQ(r->getDrawCalls(), 1u) << "one draw for all the squares";
        EXPECT_EQ(r->getPointSprites(), asPoints ? 12u : 0u);
        frames.push_back(pixels::frame());
    }
    ASSERT_EQ(frames[0].data.size(), frames[1].data.size());
    size_t differing = 0;
    for (size_t i = 0; i < frames[0].data.size(); i += 4)
        if (!std::equal(&frames[0].data[i], &frames[0].data[i] + 4, &frames[1].data[i])) ++differing;
    EXPECT_EQ(differing, 0u);
    tex->release();
}

} // namespace
