/*
 * Builds a small armature from JSON and solid-colour pictures, puts it in a make-up layer, and
 * checks the pictures the layer saves of it and the way bones change skin. The fixture writes the
 * files, then registers the armature data, then initialises the layer, in that order because each
 * step reads what the one before left. Saved faces are judged by drawing the returned sprite into
 * a render texture and reading single pixels, skin changes by the size of the display shown.
 */
#include "tests/kit/KitTestEnv.h"
#include "tests/support/Pixels.h"

#include "engine/render/Texture2D.h"
#include "engine/scene/RenderTexture.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/Bone.h"
#include "kit/layers/MakeUpLayer.h"

using eng::Color4B;
using eng::Vec2;

namespace {

// The bones differ in what they can show: "bare" has no display at all, while "hidden" starts with
// a picture like the others and shows nothing only once a test sets its display index to -1.
const char* kFace = R"({
  "armatures": [{
    "name": "make",
    "bones": [
      {"name": "brow_1", "x": 0, "y": 0, "z": 1, "displays": [{"image": "red.png"}]},
      {"name": "blusher_1", "x": -20, "y": 10, "z": 2, "displays": [{"image": "green.png"}]},
      {"name": "hidden", "x": 20, "y": 10, "z": 3, "displays": [{"image": "green.png"}]},
      {"name": "bare", "x": 0, "y": 0, "z": 4, "displays": []}
    ]
  }]
})";

class Face : public MakeUpLayer {
public:
    void initModel() override
    {
        _model = eng::Armature::create("make");
        // A failed create leaves the model null, which the last assert in SetUp reports.
        if (_model) addToContentLayer(_model, -1);
    }
    void initSaveBoneNames(std::vector<std::string>& names) override
    {
        // "missing" names no bone in kFace, so a save also has to get past a name without a bone.
        names = {"brow_1", "missing", "hidden", "blusher_1"};
        setMakeUpSizeAndScale(eng::Size(64, 64), 1.0f);
    }
    eng::Armature* model() const { return _model; }
    // Only the pointer is cleared, which is enough to reach the paths without a model; the
    // armature is not taken off the content layer here.
    void dropModel() { _model = nullptr; }
};

class MakeUpLayerTest : public kittest::KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        solid("red.png", 8, 8, Color4B(255, 0, 0, 255));
        solid("green.png", 6, 6, Color4B(0, 255, 0, 255));
        solid("blue.png", 10, 4, Color4B(0, 0, 255, 255));
        writeAsset("make.ExportJson", kFace);
        ASSERT_TRUE(eng::ArmatureDataManager::getInstance()->addArmatureFileInfo("make.ExportJson"));
        face = new Face();
        ASSERT_TRUE(face->initWithCSBFile("studio/none.csb"));
        ASSERT_NE(face->model(), nullptr);
    }
    void TearDown() override
    {
        face->release();
        eng::ArmatureDataManager::getInstance()->removeAll();
        KitTest::TearDown();
    }
    void solid(const std::string& name, int w, int h, Color4B c)
    {
        testenv::writeSolidPng(assetRoot() + "/" + name, w, h, c);
    }
    // The picture read back upright, through a render texture of its size.
    Color4B pixel(eng::Sprite* picture, int x, int yFromTop)
    {
        auto* rt = eng::RenderTexture::create(64, 64);
        // With its lower-left corner at the origin the picture maps one to one onto the texture.
        // The sprite keeps this anchor and position after the call.
        picture->setAnchorPoint(Vec2::ZERO);
        picture->setPosition(Vec2::ZERO);
        rt->beginWithClear(0, 0, 0, 0);
        rt->drawNode(picture);
        rt->end();
        eng::Image img;
        EXPECT_TRUE(rt->readImage(img));
        return pixels::stored(img, x, yFromTop);
    }
    Face* face = nullptr;
};

} // namespace

TEST_F(MakeUpLayerTest, SavedBonesAreDrawnShiftedFromTheirPlaceInTheArmature)
{
    face->model()->getBone("hidden")->changeDisplayWithIndex(-1, true);
    for (float scale : {1.1f, 0.8f}) {
        SCOPED_TRACE(scale);
        // The face's own scale and place on the screen play no part.
        face->model()->setScale(scale);
        // The armature stands at x 440, then 320; if that counted, the bones would fall outside a
        // picture 64 wide.
        face->model()->setPosition(Vec2(400 * scale, 123));
        eng::Sprite* picture = face->saveMakeUpSprite(0, 16);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->getContentSize(), eng::Size(64, 64));
        EXPECT_TRUE(picture->isFlippedY());
        EXPECT_EQ(picture->getBlendFunc(), eng::BlendFunc::ALPHA_PREMULTIPLIED);
        EXPECT_TRUE(picture->getTexture()->hasMipmaps());
        // brow_1 at (0, 0) lands at (32, 16); blusher_1 at (-20, 10) at (12, 26); y counts from the bottom.
        EXPECT_EQ(pixel(picture, 32, 63 - 16), Color4B(255, 0, 0, 255));
        EXPECT_EQ(pixel(picture, 12, 63 - 26), Color4B(0, 255, 0, 255));
        // "hidden" at (20, 10) would land at (32 + 20, 16 + 10) = (52, 26), the very pixel read
        // here.
        EXPECT_EQ(pixel(picture, 52, 63 - 26).a, 0) << "a bone without a display is skipped";
        EXPECT_EQ(pixel(picture, 32, 63 - 40).a, 0);
    }
}

// The module base keeps the last picture saveMakeUpInMap drew, for as long as it stands.
TEST_F(MakeUpLayerTest, TheKeptFacePictureIsTheLastOneDrawnAndOutlivesThePool)
{
    EXPECT_EQ(face->getMakeUpSprite(), nullptr);
    eng::Sprite* first = face->saveMakeUpInMap(0, 16);
    ASSERT_NE(first, nullptr);
    testenv::frame(); // the pool lets its reference go
    ASSERT_EQ(face->getMakeUpSprite(), first);
    EXPECT_EQ(pixel(first, 32, 63 - 16), Color4B(255, 0, 0, 255));

    // The test's own reference keeps the first picture alive, so its count can still be read once
    // the layer drops it: 2 now, 1 after the second save.
    first->retain();
    face->model()->getBone("brow_1")->changeDisplayWithIndex(-1, true);
    eng::Sprite* second = face->saveMakeUpInMap(0, 16);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(face->getMakeUpSprite(), second);
    EXPECT_EQ(first->getReferenceCount(), 1u); // the older one was let go
    first->release();
    EXPECT_EQ(pixel(second, 32, 63 - 16).a, 0) << "drawn anew, without the brow";

    // Nothing to draw: the kept picture stays.
    face->dropModel();
    EXPECT_EQ(face->saveMakeUpInMap(0, 16), nullptr);
    EXPECT_EQ(face->getMakeUpSprite(), second);
}

TEST_F(MakeUpLayerTest, ANonPowerOfTwoSizeIsLoggedAndStillDrawn)
{
    // 64 is a power of two and 60 is not, so one odd side is enough for the message.
    face->setMakeUpSizeAndScale(eng::Size(60, 64), 1.0f);
    eng::LogCapture logs;
    eng::Sprite* picture = face->saveMakeUpSprite(6.5f, 76);
    EXPECT_TRUE(logs.contains("Mipmap texture only works in POT textures"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getContentSize(), eng::Size(60, 64));

    face->dropModel();
    EXPECT_EQ(face->saveMakeUpSprite(6.5f, 76), nullptr);
}

TEST_F(MakeUpLayerTest, ChangeBoneSkin)
{
    eng::Armature* model = face->model();
    // The pictures differ in size (red 8 by 8, green 6 by 6, blue 10 by 4), so the size tells
    // which one is shown. (-1, -1) matches none of them and stands for a bone showing nothing.
    auto shownSize = [&](const char* bone) {
        eng::Node* d = model->getBone(bone)->getDisplayRenderNode();
        return d ? d->getContentSize() : eng::Size(-1, -1);
    };

    // A sprite display takes the new picture whole.
    face->changeBoneSkin("brow_1", "blue.png");
    EXPECT_EQ(shownSize("brow_1"), eng::Size(10, 4));

    // A bone showing nothing is switched back to display 0 first.
    model->getBone("blusher_1")->changeDisplayWithIndex(-1, true);
    face->changeBoneSkin("blusher_1", "blue.png");
    EXPECT_EQ(model->getBone("blusher_1")->getCurrentDisplayIndex(), 0);
    EXPECT_EQ(shownSize("blusher_1"), eng::Size(10, 4));

    // A bone without displays gets the picture as display 0.
    face->changeBoneSkin("bare", "red.png");
    EXPECT_EQ(shownSize("bare"), eng::Size(8, 8));

    // A file that does not load and a missing bone change nothing more.
    face->changeBoneSkin("brow_1", "none.png");
    // Still the size of blue.png from the first change: the failed load does not empty the bone.
    EXPECT_EQ(shownSize("brow_1"), eng::Size(10, 4));
    face->changeBoneSkin("nobody", "red.png");

    eng::LogCapture logs;
    face->dropModel();
    face->changeBoneSkin("brow_1", "red.png");
    EXPECT_TRUE(logs.contains("模特未初始化..."));
}
