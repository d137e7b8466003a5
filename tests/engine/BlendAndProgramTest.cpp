/*
 * Draws small pictures made on the spot and compares a few pixels of the result with values worked
 * out by hand, to check blend functions, shader programs and texture filters. The usual path is to
 * write a PNG, build a scene from it, run the scene through testenv and read the frame back.
 * Settings of nodes and textures must be in place before the frame is drawn, so the test that
 * changes a filter later draws again before it looks. The compile test needs no scene, only the
 * returned pointer and the log.
 */
#include "tests/support/Pixels.h"

#include "engine/render/GL.h"

using namespace eng;

namespace {

class BlendAndProgramTest : public testenv::EngineTest {};

// Half-transparent red, the kind of pixel an anti-aliased edge has.
std::string edgePicture() { return pixels::writeSolidPng("edge.png", 8, 8, Color4B(255, 0, 0, 128)); }

TEST_F(BlendAndProgramTest, PremultipliedBlendingKeepsAHalfTransparentEdgeTrue)
{
    // Textures from files hold premultiplied alpha. Blending them as straight
    // alpha applies the alpha twice: the edge comes out too dark, on screen and
    // in a capture alike.
    struct Case {
        const char* name;
        BlendFunc blend;
        Color4B onWhite;   // drawn over white on the stage
        Color4B captured;  // drawn into a transparent render texture, read back straight
    };
    // The file's pixel is held as (128, 0, 0, 128). Premultiplied over white: red 128 + 127 = 255,
    // green and blue 127. Straight scales the source again: red 64 + 127 = 191. In the empty
    // texture the expected alpha stays 128 in both cases, so dividing it out gives red 255 for the
    // first and 64 * 255 / 128, about 128, for the second.
    const Case cases[] = {
        {"premultiplied (one, one - src alpha)", BlendFunc::ALPHA_PREMULTIPLIED, Color4B(255, 127, 127, 255),
         Color4B(255, 0, 0, 128)},
        {"straight (src alpha, one - src alpha)", BlendFunc::ALPHA_NON_PREMULTIPLIED, Color4B(191, 127, 127, 255),
         Color4B(128, 0, 0, 128)},
    };
    std::string file = edgePicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B::WHITE));
        Sprite* edge = Sprite::create(file);
        edge->setBlendFunc(c.blend);
        edge->setPosition(50, 50);
        scene->addChild(edge);
        testenv::runScene(scene);
        EXPECT_PIXEL_NEAR(pixels::at(pixels::frame(), 50, 50), c.onWhite, 2);

        RenderTexture* rt = RenderTexture::create(8, 8);
        rt->begin();
        // Centres the 8 x 8 sprite on the 8 x 8 target. At its stage position of (50, 50) it would
        // miss the texture altogether.
        edge->setPosition(4, 4);
        rt->drawNode(edge);
        rt->end();
        EXPECT_PIXEL_NEAR(pixels::at(pixels::readBack(rt), 4, 4), c.captured, 2);
    }
}

TEST_F(BlendAndProgramTest, BlendFunctionIsPerNode)
{
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(100, 0, 0, 255)));
    LayerColor* additive = LayerColor::create(Color4B(100, 0, 0, 255), 10, 10);
    // The additive layer comes before the normal one on purpose: 100 + 100 gives 200 under it, and
    // if its blend state leaked into the next node, the pixel at x 25 would read 200 as well. The
    // sum stays below 255, so clamping can't hide a wrong result.
    additive->setBlendFunc(BlendFunc::ADDITIVE);
    LayerColor* normal = LayerColor::create(Color4B(100, 0, 0, 255), 10, 10);
    normal->setPosition(20, 0);
    scene->addChild(additive);
    scene->addChild(normal);
    testenv::runScene(scene);
    pixels::Picture frame = pixels::frame();
    EXPECT_PIXEL_NEAR(pixels::at(frame, 5, 5), Color4B(200, 0, 0, 255), 1);
    EXPECT_PIXEL_NEAR(pixels::at(frame, 25, 5), Color4B(100, 0, 0, 255), 1);
}

// Sets the program's colour uniform right before it is visited.
class TintedSprite : public Sprite {
public:
    static TintedSprite* create(const std::string& file, Color4F tint)
    {
        auto* s = new TintedSprite();
        s->initWithFile(file);
        s->autorelease();
        s->_tint = tint;
        s->setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::POSITION_TEXTURE_U_COLOR));
        return s;
    }
    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t flags) override
    {
        // Both tinted sprites ask the cache for the same program, so the uniform belongs to shared
        // state and has to be set anew before the base class visits the node. Green is visited
        // after red; if only the last value counted for the whole frame, both squares would come
        // out green.
        getGLProgram()->setUniformVec4("u_color", _tint.r, _tint.g, _tint.b, _tint.a);
        Sprite::visit(renderer, parentTransform, flags);
    }

private:
    Color4F _tint;
};

TEST_F(BlendAndProgramTest, OneProgramDrawsTwoNodesWithTheirOwnUniformsInOneFrame)
{
    std::string white = pixels::writeSolidPng("white.png", 10, 10, Color4B::WHITE);
    Scene* scene = Scene::create();
    auto* red = TintedSprite::create(white, Color4F(1, 0, 0, 1));
    auto* green = TintedSprite::create(white, Color4F(0, 1, 0, 1));
    red->setPosition(20, 20);
    green->setPosition(40, 20);
    scene->addChild(red);
    scene->addChild(green);
    // The textured-only program ignores the node's colour.
    Sprite* plain = Sprite::create(white);
    plain->setColor(Color3B(0, 0, 255));
    plain->setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::POSITION_TEXTURE));
    plain->setPosition(60, 20);
    scene->addChild(plain);
    testenv::runScene(scene);
    pixels::Picture frame = pixels::frame();
    EXPECT_EQ(pixels::at(frame, 20, 20), Color4B(255, 0, 0, 255));
    EXPECT_EQ(pixels::at(frame, 40, 20), Color4B(0, 255, 0, 255));
    EXPECT_EQ(pixels::at(frame, 60, 20), Color4B::WHITE);
}

TEST_F(BlendAndProgramTest, AProgramThatDoesNotCompileIsNullWithALogLine)
{
    LogCapture logs;
    EXPECT_EQ(GLProgram::createWithSources("void main() { gl_Position = vec4(0.0); }", "this is not GLSL"), nullptr);
    EXPECT_TRUE(logs.contains("GLProgram"));
}

TEST_F(BlendAndProgramTest, FilteringIsLinearOrNearest)
{
    // Black and white side by side, magnified ten times.
    std::string file = pixels::writePng("two.png", 2, 1, [](int x, int) { return x ? Color4B::WHITE : Color4B::BLACK; });
    Scene* scene = Scene::create();
    Sprite* smooth = Sprite::create(file);
    smooth->setScale(10);
    smooth->setPosition(100, 100); // covers x 90..110
    scene->addChild(smooth);
    testenv::runScene(scene);
    // The two texel centres fall at x 95 and 105 and pixel 99 has its centre at 99.5, so linear
    // filtering mixes in 45 percent white, about 115. The limits leave room for rounding but
    // exclude pure black and pure white.
    int mid = pixels::at(pixels::frame(), 99, 100).r;
    EXPECT_GT(mid, 60);
    EXPECT_LT(mid, 195);

    smooth->getTexture()->setAliasTexParameters();
    // The filter change shows only in a newly drawn frame. With nearest filtering the texels meet
    // sharply at x 100, hence black at 99 and white at 100.
    testenv::frame();
    pixels::Picture sharp = pixels::frame();
    EXPECT_EQ(pixels::at(sharp, 99, 100).r, 0);
    EXPECT_EQ(pixels::at(sharp, 100, 100).r, 255);
}

TEST_F(BlendAndProgramTest, MipmapsAverageAMinifiedPicture)
{
    // One-pixel black and white stripes drawn at an eighth of their size.
    std::string file =
        pixels::writePng("stripes.png", 64, 64, [](int x, int) { return x % 2 ? Color4B::WHITE : Color4B::BLACK; });
    Texture2D* tex = Director::getInstance()->getTextureCache()->addImage(file);
    ASSERT_NE(tex, nullptr);
    ASSERT_TRUE(tex->generateMipmap());
    tex->setTexParameters({GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
    Scene* scene = Scene::create();
    Sprite* small = Sprite::createWithTexture(tex);
    small->setScale(0.125f);
    small->setPosition(100, 100);
    scene->addChild(small);
    testenv::runScene(scene);
    pixels::Picture frame = pixels::frame();
    // The 64 pixel picture shrinks to 8 and covers x 96 to 104; the loop leaves out the outermost
    // left column. At this scale each pixel stands for four black and four white columns, a mean
    // of about 127.
    for (int x = 97; x <= 103; ++x) {
        int v = pixels::at(frame, x, 100).r;
        EXPECT_GT(v, 90) << x;
        EXPECT_LT(v, 166) << x;
    }
    EXPECT_GT(tex->getBytes(), static_cast<size_t>(64 * 64 * 4)) << "the chain is counted";
}

TEST_F(BlendAndProgramTest, AMipmapFilterWithoutMipmapsStillDraws)
{
    std::string file = pixels::writeSolidPng("plain.png", 8, 8, Color4B(0, 255, 0, 255));
    Texture2D* tex = Director::getInstance()->getTextureCache()->addImage(file);
    // OpenGL treats a texture with a mipmap filter but no chain as incomplete and samples it as
    // black. Drawing at half size makes the minifying filter count, so a green pixel proves the
    // filter did not take effect in that form.
    tex->setTexParameters({GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
    Scene* scene = Scene::create();
    Sprite* s = Sprite::createWithTexture(tex);
    s->setScale(0.5f);
    s->setPosition(50, 50);
    scene->addChild(s);
    testenv::runScene(scene);
    EXPECT_EQ(pixels::at(pixels::frame(), 50, 50), Color4B(0, 255, 0, 255));
}

} // namespace
