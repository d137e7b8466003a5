#include "tests/support/TestEnv.h"

#include <vector>

using namespace eng;

namespace {

class RenderTest : public testenv::EngineTest {};

// A PNG of one colour written to the scratch folder.
std::string writeSolidPng(const std::string& name, int w, int h, Color4B c)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    Image img;
    img.initWithRawData(px.data(), w, h);
    std::string path = testenv::scratchDir() + "/" + name;
    EXPECT_TRUE(img.saveToFile(path));
    return path;
}

TEST_F(RenderTest, ColourLayerAndSpriteLandWhereTheirTransformsSay)
{
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    Sprite* red = Sprite::create(writeSolidPng("red.png", 20, 10, Color4B(255, 0, 0, 255)));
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
    std::string file = writeSolidPng("dot.png", 4, 4, Color4B(0, 255, 0, 255));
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

} // namespace
