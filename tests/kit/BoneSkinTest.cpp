#include "tests/kit/KitTestEnv.h"

#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/Bone.h"
#include "kit/util/BoneSkin.h"

#include <string>

using namespace eng;

namespace {

const char* kModel = R"({
  "armatures": [{
    "name": "model",
    "bones": [
      {"name": "skin", "x": 0, "y": 0, "z": 1, "displays": [{"image": "red.png"}], "display": -1},
      {"name": "bare", "x": 0, "y": 0, "z": 2, "displays": []}
    ]
  }]
})";

class BoneSkinTest : public kittest::KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        testenv::writeSolidPng(assetRoot() + "/red.png", 8, 8, Color4B(255, 0, 0, 255));
        testenv::writeSolidPng(assetRoot() + "/blue.png", 10, 4, Color4B(0, 0, 255, 255));
        writeAsset("model.ExportJson", kModel);
        ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo("model.ExportJson"));
        model = Armature::create("model");
        ASSERT_NE(model, nullptr);
        model->retain();
    }
    void TearDown() override
    {
        model->release();
        ArmatureDataManager::getInstance()->removeAll();
        KitTest::TearDown();
    }
    Size shownSize(const char* bone) const
    {
        Node* d = model->getBone(bone)->getDisplayRenderNode();
        return d ? d->getContentSize() : Size(-1, -1);
    }
    Armature* model = nullptr;
};

TEST_F(BoneSkinTest, APictureGoesOnDisplayZeroByOneRule)
{
    Bone* skin = model->getBone("skin");
    Bone* bare = model->getBone("bare");
    Sprite* blue = Sprite::create("blue.png");

    // A hidden skin is shown again and takes the picture's frame.
    EXPECT_TRUE(BoneSkin::put(skin, blue));
    EXPECT_EQ(skin->getCurrentDisplayIndex(), 0);
    EXPECT_EQ(shownSize("skin"), Size(10, 4));

    // Without a sprite display: kept as it is, or the picture becomes display 0.
    EXPECT_FALSE(BoneSkin::put(bare, blue, BoneSkin::NoSprite::Keep));
    EXPECT_EQ(bare->getDisplayRenderNode(), nullptr);
    Sprite* added = Sprite::create("red.png");
    EXPECT_TRUE(BoneSkin::put(bare, added));
    EXPECT_EQ(bare->getDisplayRenderNode(), added);

    // A sprite put there before is no skin of the file, yet it too takes the frame and keeps its place.
    added->setPosition(Vec2(5, 7));
    EXPECT_TRUE(BoneSkin::put(bare, Sprite::create("blue.png")));
    EXPECT_EQ(bare->getDisplayRenderNode(), added);
    EXPECT_EQ(added->getPosition(), Vec2(5, 7));
    EXPECT_EQ(shownSize("bare"), Size(10, 4));

    // No picture: only the switch to display 0; no bone: nothing.
    skin->changeDisplayWithIndex(-1, true);
    EXPECT_FALSE(BoneSkin::put(skin, nullptr));
    EXPECT_EQ(skin->getCurrentDisplayIndex(), 0);
    EXPECT_FALSE(BoneSkin::put(nullptr, blue));
}

TEST_F(BoneSkinTest, MissingItemFilesLoadAsNothingWithoutALogLine)
{
    LogCapture logs;
    EXPECT_EQ(BoneSkin::loadQuietly("content/makeup/hat/9.png"), nullptr);
    EXPECT_EQ(BoneSkin::loadQuietly(""), nullptr);
    EXPECT_TRUE(logs.lines().empty());
    EXPECT_NE(BoneSkin::loadQuietly("red.png"), nullptr);
}

} // namespace
