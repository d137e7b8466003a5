// A finger painted, stickered and decorated, its rendered nail read back and
// saved under the build folder for a person to look at.
#include "tests/game/NailTestSupport.h"

#include "Classes/nailpreset/core/NailController.h"

#include <filesystem>

using namespace eng;
using namespace nailtest;

TEST_F(NailTest, ADesignedNailRendersWithPolishStickerAndGems)
{
    NailController* nails = NailController::getInstance();
    nails->loadData();
    FingerLayer* layer = nails->findFingerLayer(FingerLayer::kFinger2);
    scene->addChild(layer);
    testenv::frame();

    nails->setFingerUseBrush(FingerLayer::kFinger2, "content/brush_solid/solid_brush_48.png");
    nails->setFingerStickerScribble(FingerLayer::kFinger2, "content/naildesign/bottle_1/3.png");
    nails->setPaintEnable(FingerLayer::kFinger2, true);
    for (float y = 0.1f; y < 0.95f; y += 0.12f) drag(nailPoint(layer, -0.1f, y), nailPoint(layer, 1.1f, y));
    nails->setFingerStickerSkin(FingerLayer::kFinger2, "content/naildesign/sticker/2.png");
    nails->setPaintEnable(FingerLayer::kFinger2, false);
    for (int i = 1; i <= 3; ++i) nails->addFingerGem(FingerLayer::kFinger2, "content/naildesign/gem/" + std::to_string(i) + ".png");
    nails->addFingerDecorate(FingerLayer::kFinger2, "content/naildesign/decorate/1.png");
    testenv::tick(1.0);

    RenderTexture* rt = nails->renderDesignNail(FingerLayer::kFinger2);
    ASSERT_NE(rt, nullptr);
    rt->retain(); // kept past the next frame
    const Size nail = layer->getNailLayer()->getContentSize();
    EXPECT_EQ(rt->getPixelsWide(), static_cast<int>(nail.width));
    EXPECT_EQ(rt->getPixelsHigh(), static_cast<int>(nail.height));

    // Read back: the sticker's heart in the middle, blue stripes near the foot, a clear top.
    const Size clip = layer->getClipingNode()->getContentSize();
    EXPECT_TRUE(colorNear(texturePixel(rt, int(clip.width / 2), int(clip.height / 2)), kHeartRed));
    const Color4B foot = texturePixel(rt, int(clip.width / 2), 20);
    EXPECT_GT(foot.b, foot.r + 40) << foot;
    EXPECT_EQ(texturePixel(rt, 5, int(nail.height) - 5).a, 0);

    // The test screen: the finger, and beside it the rendered nail as the hand would show it.
    Sprite* shown = Sprite::createWithTexture(rt->getSprite()->getTexture());
    shown->setFlippedY(true);
    shown->setScale(0.5f);
    shown->setPosition(560, 800);
    scene->addChild(shown, 1);
    testenv::frame();
    const std::string dir = testenv::binaryDir() + "/test-output";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(rt->saveToFile(dir + "/designed_nail.png"));
    Image frame;
    ASSERT_TRUE(testenv::readFrame(frame));
    EXPECT_TRUE(frame.saveToFile(dir + "/designed_finger.png"));
    EXPECT_TRUE(colorNear(testenv::framePixel(frame, 560, 800 - int(nail.height / 4) + int(clip.height / 4)), kHeartRed))
        << "the rendered nail shows the heart on screen";
    rt->release();
}
