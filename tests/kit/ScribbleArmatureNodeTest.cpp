#include "tests/support/Pixels.h"

#include "kit/scribble/ScribbleArmatureNode.h"

#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/Bone.h"

using namespace eng;

namespace {

const Color4B kClear(0, 0, 0, 0);
const Color4B kRed(255, 0, 0, 255);
const Color4B kBack(0, 0, 0, 255);

// A face with a lip bone 30 right and 20 up of its origin, and a cheek bone at the origin.
const char* kFace = R"({
  "armatures": [{
    "name": "scribble_face",
    "bones": [
      {"name": "lip", "x": 30, "y": 20, "z": 1, "displays": [{"image": "face_skin.png"}]},
      {"name": "cheek", "z": 0, "displays": [{"image": "face_skin.png"}]}
    ]
  }]
})";

class ScribbleArmatureNodeTest : public testenv::EngineTest {
protected:
    void SetUp() override
    {
        testenv::EngineTest::SetUp();
        pixels::writeSolidPng("face_skin.png", 4, 4, Color4B(0, 0, 255, 255));
        std::string path = testenv::scratchDir() + "/scribble_face.ExportJson";
        ASSERT_TRUE(FileUtils::getInstance()->writeStringToFile(kFace, path));
        ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(path));
        _armature = Armature::create("scribble_face");
        ASSERT_NE(_armature, nullptr);
        _armature->setPosition(300, 400);
        _scene = Scene::create();
        _scene->addChild(_armature);
        testenv::runScene(_scene);
        _brush = pixels::writeSolidPng("armature_brush.png", 2, 2, Color4B::WHITE);
    }
    void TearDown() override
    {
        ArmatureDataManager::getInstance()->removeAll();
        testenv::EngineTest::TearDown();
    }

    // As the painting logics put a canvas on a bone.
    ScribbleArmatureNode* canvasOn(const std::string& boneName, const Size& size)
    {
        Bone* bone = _armature->getBone(boneName);
        EXPECT_NE(bone, nullptr);
        ScribbleArmatureNode* canvas = ScribbleArmatureNode::create(size);
        EXPECT_NE(canvas, nullptr);
        if (!bone || !canvas) return nullptr;
        canvas->bindBone(bone);
        canvas->setTouchEnabled(false);
        canvas->setArmatureTransform(_armature->getNodeToWorldTransform());
        canvas->useTargetColor(Color4F(1, 0, 0, 1));
        canvas->useBrush(_brush, Scribble::kBrushPaint, 1.f);
        bone->addDisplay(canvas, 0);
        bone->changeDisplayWithIndex(0, true);
        return canvas;
    }

    Armature* _armature = nullptr;
    Scene* _scene = nullptr;
    std::string _brush;
};

TEST_F(ScribbleArmatureNodeTest, PaintsWhereTheFingerIsOnTheBoneAndShowsItThere)
{
    ScribbleArmatureNode* canvas = canvasOn("lip", Size(40, 20));
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->getShowingBone(), _armature->getBone("lip"));
    EXPECT_EQ(canvas->getBoneName(), "lip");
    // The lip bone's origin is at screen (330, 420), the canvas centred on it: its pixel (x, y) is at (310 + x, 410 + y).
    canvas->paint(Vec2(315, 413), Vec2(315, 413));
    pixels::Picture px = pixels::readBack(canvas->getCanvas());
    EXPECT_EQ(pixels::at(px, 5, 3), kRed);
    EXPECT_EQ(pixels::at(px, 7, 3), kClear);
    EXPECT_EQ(pixels::at(px, 5, 5), kClear);

    testenv::frame(0);
    pixels::Picture frame = pixels::frame();
    EXPECT_EQ(pixels::at(frame, 315, 413), kRed);
    EXPECT_EQ(pixels::at(frame, 330, 420), kBack) << "the unpainted canvas in place of the skin";

    // A bone display made transparent hides the painting too.
    canvas->setOpacity(0);
    testenv::frame(0);
    EXPECT_EQ(pixels::at(pixels::frame(), 315, 413), kBack);
}

TEST_F(ScribbleArmatureNodeTest, FollowsTheFaceWhenItZoomsAndUsesTheGivenTransformOffTheStage)
{
    ScribbleArmatureNode* canvas = canvasOn("lip", Size(40, 20));
    ASSERT_NE(canvas, nullptr);
    // The face zooms after the canvas was made: lip origin at 300 + 30 * 2 = 360, 400 + 20 * 2 = 440.
    _armature->setScale(2);
    canvas->paint(Vec2(360 - 30, 440 - 14), Vec2(360 - 30, 440 - 14)); // canvas (5, 3) at scale 2
    pixels::Picture px = pixels::readBack(canvas->getCanvas());
    EXPECT_EQ(pixels::at(px, 5, 3), kRed);

    // Off the stage the transform handed over stands for the armature (scale 1 at (300, 400)).
    _armature->retain();
    _armature->removeFromParent();
    ASSERT_FALSE(_armature->isRunning());
    canvas->paint(Vec2(330, 417), Vec2(330, 417)); // canvas (20, 7)
    px = pixels::readBack(canvas->getCanvas());
    EXPECT_EQ(pixels::at(px, 20, 7), kRed);
    _armature->release();
}

TEST_F(ScribbleArmatureNodeTest, OneStrokeAtTheArmaturesPositionLaysAWholeLayer)
{
    // As the wiping logic lays its layer: the picture is target and brush, one dot at the armature.
    std::string layer = pixels::writePng("wipe_layer.png", 30, 16, [](int x, int) {
        return x < 15 ? Color4B(255, 0, 0, 255) : Color4B(0, 255, 0, 255);
    });
    ScribbleArmatureNode* canvas = canvasOn("cheek", Size(30, 16));
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(canvas->useTarget(layer));
    ASSERT_TRUE(canvas->useBrush(layer, Scribble::kBrushPaint, 1.f));
    Vec2 at = _armature->convertToWorldSpace(Vec2::ZERO);
    canvas->paint(at, at);
    pixels::Picture px = pixels::readBack(canvas->getCanvas());
    EXPECT_EQ(pixels::at(px, 0, 0), kRed);
    EXPECT_EQ(pixels::at(px, 0, 15), kRed);
    EXPECT_EQ(pixels::at(px, 29, 0), Color4B(0, 255, 0, 255));
    EXPECT_EQ(pixels::at(px, 29, 15), Color4B(0, 255, 0, 255));
}

TEST_F(ScribbleArmatureNodeTest, ACanvasTakenOffItsBoneKeepsTheBonesPlaceFromBinding)
{
    ScribbleArmatureNode* canvas = canvasOn("lip", Size(40, 20));
    ASSERT_NE(canvas, nullptr);
    canvas->retain();
    _armature->getBone("lip")->changeDisplayWithIndex(-1, true); // shows nothing
    ASSERT_EQ(canvas->getShowingBone(), nullptr);
    canvas->paint(Vec2(315, 413), Vec2(315, 413));
    EXPECT_EQ(pixels::at(pixels::readBack(canvas->getCanvas()), 5, 3), kRed);
    canvas->release();
}

} // namespace
