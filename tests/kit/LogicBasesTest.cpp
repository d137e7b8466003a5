/*
 * Runs the tool logics on a real armature by feeding them touches in world coordinates, then reads
 * the outcome from canvas pixels, the logic's results or a bone's opacity. logicFor makes a tool,
 * hands it a filled bean and returns the logic the tool then holds. A painting canvas belongs to
 * the bone it is shown on, so logics on the same bone see each other's paint. Fades and wiping run
 * on timers and need testenv::tick before they can be checked.
 */
#include "tests/kit/ToolTestSupport.h"

#include "engine/audio/AudioEngine.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/Bone.h"
#include "kit/tool/BubbleLogics.h"
#include "kit/tool/PaintLogics.h"
#include "kit/tool/RectLogics.h"
#include "kit/tool/RuntimeFactory.h"

#include <functional>

using namespace eng;
using tooltest::calls;
using tooltest::joined;

namespace {

// The lip (40x20) at the armature's origin, world (300..340, 470..490); the
// cheek (20x20, left half opaque) 100 to the left, world (210..230, 470..490).
const char* kFace = R"({
  "armatures": [{
    "name": "make",
    "bones": [
      {"name": "lip", "x": 0, "y": 0, "z": 1, "displays": [{"image": "lip_skin.png"}]},
      {"name": "cheek", "x": -100, "y": 0, "z": 2, "displays": [{"image": "half.png"}]}
    ]
  }]
})";

const Color4B kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255), kClear(0, 0, 0, 0);

class LogicBasesTest : public tooltest::ToolStage {
protected:
    void SetUp() override
    {
        // Comes first, because the asset root and the content node used below are made by the base
        // classes.
        ToolStage::SetUp();
        png("lip_skin.png", 40, 20, [](int, int) { return Color4B(250, 200, 180, 255); });
        // Opaque for x 0 to 9 and clear from 10 on, so a test can touch the picture's rectangle
        // without touching a visible pixel.
        png("half.png", 20, 20, [](int x, int) { return x < 10 ? Color4B(255, 255, 255, 255) : kClear; });
        png("makeup/lip_gross/1.png", 40, 20, [](int, int) { return kRed; });
        png("makeup/lip_gross/2.png", 40, 20, [](int, int) { return kBlue; });
        png("brush.png", 8, 8, [](int, int) { return Color4B::WHITE; });
        png("bubble.png", 6, 6, [](int, int) { return Color4B::WHITE; });
        writeAsset("sound/loop.wav", kittest::wavBytes());
        writeAsset("make.ExportJson", kFace);
        // The pictures and the model file have to be on disk before the armature is loaded and
        // built.
        ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo("make.ExportJson"));
        _face = Armature::create("make");
        ASSERT_NE(_face, nullptr);
        _face->setPosition(320, 480);
        _content->addChild(_face, -1);
        testenv::frame(0);
    }
    void TearDown() override
    {
        // The stage and its nodes go first, then the armature data they were built from.
        ToolStage::TearDown();
        ArmatureDataManager::getInstance()->removeAll();
    }

    void png(const std::string& name, int w, int h, const std::function<Color4B(int, int)>& fill)
    {
        testenv::writePng(assetRoot() + "/" + name, w, h, fill);
    }

    // A tool with the logic, its bean on the face (or the given model).
    OperateLogic* logicFor(const std::string& logic, const std::string& bone, const std::string& target,
                           Node* model = nullptr)
    {
        Tool* tool = addTool(logic + ":" + bone, Vec2(40, 40), logic);
        ToolBean bean;
        // A null model means the face; another node is passed to try a logic on something that is
        // no armature.
        bean.model = model ? model : _face;
        bean.boneName = bone;
        bean.targetPath = target;
        bean.brushPath = "brush.png";
        bean.soundLoop = "sound/loop.wav";
        tool->setLogicData(bean);
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
        // void. Callers check the pointer themselves.
        EXPECT_NE(tool->getLogic(), nullptr);
        return tool->getLogic();
    }

    // Reads the canvas back into a new image that the caller owns, hence the release. If no image
    // comes back the result is a default colour.
    static Color4B canvasPixel(ScribbleNode* canvas, int x, int y)
    {
        Image* img = canvas->getCanvas()->newImage(true);
        Color4B c = img ? pixels::at(*img, x, y) : Color4B();
        safeRelease(img);
        return c;
    }

    // One move covers the whole way from start to end, so the logic itself has to fill in the
    // paint between the two points.
    static void stroke(OperateLogic* logic, const Vec2& from, const Vec2& to)
    {
        logic->touchDown(from);
        logic->touchMove(from, to);
        logic->touchEnd(to);
    }

    // Not retained here; the content node keeps the armature alive.
    Armature* _face = nullptr;
};

TEST_F(LogicBasesTest, ColourPaintingRevealsTheChosenPictureOnTheBonesSharedCanvas)
{
    auto* lipstick = dynamic_cast<Logic_10*>(logicFor("Logic_10", "lip", "lip_gross"));
    ASSERT_NE(lipstick, nullptr);
    ScribbleArmatureNode* canvas = lipstick->getCanvas();
    ASSERT_NE(canvas, nullptr);
    // The canvas replaces the lip's picture as the bone's display and takes over its size of
    // 40x20.
    EXPECT_EQ(_face->getBone("lip")->getDisplayRenderNode(), canvas);
    EXPECT_EQ(canvas->getContentSize(), Size(40, 20));
    // A second tool on the bone paints on the same canvas.
    auto* second = dynamic_cast<Logic_10*>(logicFor("Logic_10", "lip", "lip_gross"));
    EXPECT_EQ(second->getCanvas(), canvas);

    stroke(lipstick, Vec2(305, 480), Vec2(315, 480)); // canvas x 5..15
    // Switches the picture for later strokes only. The first stroke stays red, which is checked
    // again after the second one turned blue.
    lipstick->updateIndex(2);
    EXPECT_TRUE(pixels::near(canvasPixel(canvas, 10, 10), kRed)) << pixels::str(canvasPixel(canvas, 10, 10));
    stroke(lipstick, Vec2(325, 480), Vec2(335, 480)); // canvas x 25..35
    EXPECT_TRUE(pixels::near(canvasPixel(canvas, 10, 10), kRed));
    EXPECT_TRUE(pixels::near(canvasPixel(canvas, 30, 10), kBlue)) << pixels::str(canvasPixel(canvas, 30, 10));
    // Untouched by either stroke: they run along y 10 with a brush 8 wide, so they stay within
    // about y 6 to 14 and never reach y 2.
    EXPECT_EQ(canvasPixel(canvas, 20, 2).a, 0);

    // Cleared make-up fades to black and is gone after 0.3 s.
    lipstick->clearResults();
    // Within the fade of 0.3 s, so the canvas is only partly faded; the second tick takes it to
    // 0.4 s and past the end.
    testenv::tick(0.2);
    EXPECT_LT(canvas->getCanvas()->getOpacity(), 255);
    testenv::tick(0.2);
    EXPECT_EQ(canvasPixel(canvas, 10, 10).a, 0);
    // Opacity and colour must be back to normal after the fade, or the next paint on this canvas
    // would come out black or invisible.
    EXPECT_EQ(canvas->getCanvas()->getOpacity(), 255);
    EXPECT_EQ(canvas->getCanvas()->getColor(), Color3B::WHITE);
    EXPECT_TRUE(lipstick->getResults().empty());
}

TEST_F(LogicBasesTest, TheRemoverErasesTheListedBonesThatShowACanvas)
{
    auto* lipstick = dynamic_cast<Logic_10*>(logicFor("Logic_10", "lip", "lip_gross"));
    stroke(lipstick, Vec2(302, 480), Vec2(338, 480));
    // Braces list several bones. The lip shows a canvas and is taken at once; the cheek still
    // shows a plain picture, so its name waits.
    auto* remover = dynamic_cast<Logic_11*>(logicFor("Logic_11", "{lip,cheek}", ""));
    ASSERT_NE(remover, nullptr);
    EXPECT_EQ(remover->getCanvases().size(), 1u);
    EXPECT_EQ(remover->getWaitingNames(), std::vector<std::string>{"cheek"});
    calls().clear();
    auto* listener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        "logic_begin", [](EventCustom* e) { calls().push_back(static_cast<LogicData*>(e->getUserData())->name); });
    stroke(remover, Vec2(302, 480), Vec2(318, 480));
    // One stroke sends a single logic_begin carrying the whole bone string, not one per bone.
    EXPECT_EQ(joined(), "{lip,cheek}");
    // The stroke covers canvas x 2 to 18, about 22 with the brush's half width, so x 10 is erased
    // and x 34 keeps its red.
    EXPECT_EQ(canvasPixel(lipstick->getCanvas(), 10, 10).a, 0);
    EXPECT_TRUE(pixels::near(canvasPixel(lipstick->getCanvas(), 34, 10), kRed));
    // The listener would otherwise stay with the dispatcher and keep adding names to the shared
    // list.
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);

    // A canvas the cheek gets later is picked up at the next touch-down.
    logicFor("Logic_10", "cheek", "lip_gross");
    // The point is far from the face: waiting bones are looked up at any touch-down, whether or
    // not it hits one.
    remover->touchDown(Vec2(0, 0));
    remover->touchEnd(Vec2(0, 0));
    EXPECT_EQ(remover->getCanvases().size(), 2u);
    EXPECT_TRUE(remover->getWaitingNames().empty());
}

TEST_F(LogicBasesTest, FoamRisesOnlyOverThePicturesOpaquePixels)
{
    auto* foam = dynamic_cast<Logic_3*>(logicFor("Logic_3", "cheek", "bubble.png"));
    ASSERT_NE(foam, nullptr);
    // The cheek's centre is at 320 - 100 = 220 and 480, so its 20x20 rectangle starts at (210,
    // 470).
    EXPECT_EQ(foam->getRect().origin, Vec2(210, 470));
    foam->touchDown(Vec2(212, 480));
    // World x 212 is picture x 2, inside the opaque half; 225 in the next move is picture x 15, in
    // the clear half.
    foam->touchMove(Vec2(212, 480), Vec2(214, 480)); // over the opaque half
    foam->touchMove(Vec2(225, 480), Vec2(226, 480)); // over the clear half
    foam->touchMove(Vec2(100, 100), Vec2(212, 480)); // outside, then in: one move behind
    // The start of a move is what gets tested and where the bubble is placed. Only the first move
    // starts over an opaque pixel, so there is one bubble, at (212, 480) and not at the move's
    // end.
    ASSERT_EQ(foam->getResults().size(), 1u);
    EXPECT_EQ(foam->getResults()[0]->convertToWorldSpace(foam->getResults()[0]->getAnchorPointInPoints()),
              Vec2(212, 480));
    foam->touchEnd(Vec2(212, 480));
    foam->clearResults();
    testenv::tick(0.4);
    EXPECT_TRUE(foam->getResults().empty());
}

TEST_F(LogicBasesTest, TheWipeLaysItsLayerWholeAndErasesWhileTheFingerIsDown)
{
    auto* wipe = dynamic_cast<Logic_2*>(logicFor("Logic_2", "lip", "makeup/lip_gross/1.png"));
    ASSERT_NE(wipe, nullptr);
    ScribbleArmatureNode* canvas = wipe->getCanvas();
    ASSERT_NE(canvas, nullptr);
    // Samples near two opposite corners and at the centre, to show that the layer covers the whole
    // canvas before any touch.
    for (auto [x, y] : {std::pair{1, 1}, {20, 10}, {38, 18}}) EXPECT_TRUE(pixels::near(canvasPixel(canvas, x, y), kRed));
    wipe->touchDown(Vec2(305, 480));
    wipe->touchMove(Vec2(305, 480), Vec2(315, 480));
    EXPECT_TRUE(pixels::near(canvasPixel(canvas, 10, 10), kRed)); // the timer wipes, not the move
    testenv::tick(0.1);
    EXPECT_EQ(canvasPixel(canvas, 10, 10).a, 0);
    wipe->touchEnd(Vec2(315, 480));
    wipe->touchDown(Vec2(330, 480));
    wipe->touchMove(Vec2(330, 480), Vec2(332, 480));
    // The finger was never lifted, so it is this call that has to stop the timer; canvas x 31, on
    // the path from 30 to 32, keeps its red.
    wipe->stopUse(); // given up: no more wiping
    testenv::tick(0.1);
    EXPECT_TRUE(pixels::near(canvasPixel(canvas, 31, 10), kRed));
}

TEST_F(LogicBasesTest, RectangleLogicsHideOrFadeTheTouchedBones)
{
    auto* hide = dynamic_cast<Logic_6*>(logicFor("Logic_6", "", ""));
    ASSERT_NE(hide, nullptr);
    // An empty bone name selects every bone of the model, here two.
    EXPECT_EQ(hide->getRects().size(), 2u);
    // The lower-left corner belongs to the rectangle; one unit further left is outside, which is
    // reported as the name "no_rect" and not as an empty string.
    EXPECT_EQ(hide->isInRect(Vec2(300, 470)), "lip");
    EXPECT_EQ(hide->isInRect(Vec2(299, 470)), "no_rect");
    hide->touchMove(Vec2(215, 480), Vec2(216, 480));
    EXPECT_EQ(_face->getBone("cheek")->getDisplayRenderNode()->getOpacity(), 0);
    EXPECT_EQ(_face->getBone("lip")->getDisplayRenderNode()->getOpacity(), 255);

    // Part of a bone's name is enough here: "li" finds the lip.
    auto* fade = dynamic_cast<Logic_8*>(logicFor("Logic_8", "li", ""));
    Node* lip = _face->getBone("lip")->getDisplayRenderNode();
    // The fade works in steps: 41 moves change nothing and the 42nd takes 51 off, from 255 to 204.
    for (int i = 0; i < 41; ++i) fade->touchMove(Vec2(320, 480), Vec2(321, 480));
    EXPECT_EQ(lip->getOpacity(), 255);
    fade->touchMove(Vec2(320, 480), Vec2(321, 480));
    EXPECT_EQ(lip->getOpacity(), 204);
    // Four more steps of 51 bring 204 down to 0. Six rounds go past that, so the opacity has to
    // stop at 0 and not wrap round.
    for (int i = 0; i < 42 * 6; ++i) fade->touchMove(Vec2(320, 480), Vec2(321, 480));
    EXPECT_EQ(lip->getOpacity(), 0);
}

// What is missing leaves a logic with its sounds only; nothing it lacks is touched.
TEST_F(LogicBasesTest, ALogicMissingItsModelBoneOrPictureOnlyPlaysItsSound)
{
    Node* notAFace = Node::create();
    struct Case {
        const char* logic;
        const char* bone;
        const char* target;
        bool model;
    };
    // Eighteen logics with three kinds of gap each make 54 cases.
    std::vector<Case> cases;
    for (const char* logic : {"Logic_10", "Logic_1", "Logic_11", "Logic_2", "Logic_3", "Logic_6", "Logic_8",
                              "Logic_4", "Logic_5", "Logic_7", "Logic_9", "Logic_12", "Logic_1_ext", "Logic_2_ext",
                              "Logic_5_ext", "OperateLogic_rect", "Logic_MakeUp", "OperateLogic"}) {
        cases.push_back({logic, "lip", "lip_gross", false});     // not an armature
        cases.push_back({logic, "nose", "lip_gross", true});     // no such bone
        cases.push_back({logic, "{nose}", "nowhere.png", true}); // no picture
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.logic) + " " + c.bone + (c.model ? "" : " without a face"));
        // The null passed when model is true makes logicFor use the real face, so only the bone or
        // the picture is missing then.
        OperateLogic* logic = logicFor(c.logic, c.bone, c.target, c.model ? nullptr : notAFace);
        ASSERT_NE(logic, nullptr);
        logic->touchDown(Vec2(320, 480));
        // The loop sound starts on touch-down even when there is nothing to work on, and its id
        // must be back to 0 once the touch has ended and the results are cleared.
        EXPECT_TRUE(AudioEngine::getInstance()->isEffectPlaying(logic->getLoopSoundId()));
        logic->touchMove(Vec2(320, 480), Vec2(325, 482));
        logic->touchEnd(Vec2(325, 482));
        logic->touchClick(Vec2(325, 482));
        logic->clearResults();
        EXPECT_EQ(logic->getLoopSoundId(), 0u);
    }
    // Lets timers and fades the cases may have started run out while the stage still stands.
    testenv::tick(0.5);
}

} // namespace
