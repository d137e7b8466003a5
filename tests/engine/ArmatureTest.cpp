#include "tests/support/TestEnv.h"

#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/scene/RenderTexture.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace eng;

namespace {

std::string folder() { return testenv::scratchDir() + "/armature"; }

std::string writeSolidPng(const std::string& name, int w, int h, Color4B c)
{
    return testenv::writeSolidPng(folder() + "/" + name, w, h, c);
}

std::string writeFile(const std::string& name, const std::string& text)
{
    FileUtils::getInstance()->createDirectory(folder());
    std::string path = folder() + "/" + name;
    EXPECT_TRUE(FileUtils::getInstance()->writeStringToFile(text, path));
    return path;
}

const Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kBack(0, 0, 0, 255);

class ArmatureTest : public testenv::EngineTest {
protected:
    void SetUp() override
    {
        testenv::EngineTest::SetUp();
        writeSolidPng("red.png", 20, 10, kRed);
        writeSolidPng("green.png", 10, 10, kGreen);
        writeSolidPng("blue.png", 8, 8, kBlue);
        _scene = Scene::create();
        _scene->addChild(LayerColor::create(kBack), -10);
        testenv::runScene(_scene);
    }
    void TearDown() override
    {
        ArmatureDataManager::getInstance()->removeAll();
        testenv::EngineTest::TearDown();
    }

    // Loads an armature file and makes the armature named in it.
    Armature* load(const std::string& file, const std::string& json, const std::string& name)
    {
        std::string path = writeFile(file, json);
        EXPECT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(path));
        return Armature::create(name);
    }

    Color4B pixelAt(int x, int y)
    {
        testenv::frame(0);
        Image frame;
        EXPECT_TRUE(testenv::readFrame(frame));
        return testenv::framePixel(frame, x, y);
    }

    Scene* _scene = nullptr;
};

void expectNear(Vec2 actual, Vec2 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << "x";
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << "y";
}

// A hand turned a quarter clockwise and doubled, a finger on it, a nail on the finger.
const char* kHand = R"({
  "armatures": [{
    "name": "hand",
    "bones": [
      {"name": "nail", "parent": "finger", "x": 5, "z": 2, "displays": [{"image": "blue.png"}]},
      {"name": "hand", "x": 100, "y": 50, "rotation": 90, "scale": 2, "z": 0, "displays": [{"image": "red.png"}]},
      {"name": "finger", "parent": "hand", "x": 10, "z": 1, "displays": [{"image": "green.png"}]}
    ]
  }]
})";

TEST_F(ArmatureTest, BoneWorldPositionsHoldRightAfterCreation)
{
    Armature* a = load("hand.ExportJson", kHand, "hand");
    ASSERT_NE(a, nullptr);
    a->setPosition(300, 400);
    a->setScale(0.5f);

    // Before the armature is in any scene or has seen a frame.
    Bone* hand = a->getBone("hand");
    Bone* finger = a->getBone("finger");
    Bone* nail = a->getBone("nail");
    ASSERT_TRUE(hand && finger && nail);
    EXPECT_EQ(nail->getParentBone(), finger);
    EXPECT_EQ(finger->getParentBone(), hand);
    expectNear(hand->convertToWorldSpace(Vec2::ZERO), Vec2(350, 425));
    expectNear(finger->convertToWorldSpace(Vec2::ZERO), Vec2(350, 415));
    expectNear(nail->convertToWorldSpace(Vec2::ZERO), Vec2(350, 410));
    // The display's own centre is the bone's origin.
    Node* nailDisplay = nail->getDisplayRenderNode();
    ASSERT_NE(nailDisplay, nullptr);
    expectNear(nailDisplay->convertToWorldSpace(Vec2(4, 4)), Vec2(350, 410));
    BoneWorldInfo info = nail->getWorldInfo();
    expectNear(info.position, Vec2(100, 20));
    EXPECT_NEAR(info.rotation, 90, 1e-3);
    EXPECT_NEAR(info.scaleX, 2, 1e-4);
    // The file's set-up values stay readable.
    EXPECT_EQ(nail->getBoneData()->x, 5);
    EXPECT_EQ(hand->getBoneData()->scaleX, 2);

    // Drawn where the transforms say, in bone z-order (nail over finger over hand).
    _scene->addChild(a);
    EXPECT_EQ(pixelAt(350, 407), kBlue);
    EXPECT_EQ(pixelAt(350, 418), kGreen);
    EXPECT_EQ(pixelAt(350, 432), kRed);
    EXPECT_EQ(pixelAt(360, 432), kBack);
    expectNear(nailDisplay->convertToWorldSpace(Vec2(4, 4)), Vec2(350, 410));
}

TEST_F(ArmatureTest, DisplayDrawnAloneLandsAtItsPlaceInTheArmature)
{
    Armature* a = load("hand.ExportJson", kHand, "hand");
    ASSERT_NE(a, nullptr);
    a->setPosition(300, 400); // the armature's own place and scale do not count here
    a->setScale(0.5f);
    Bone* nail = a->getBone("nail"); // at (100, 20) in armature space, scaled 2 by the hand
    Node* display = nail->getDisplayRenderNode();
    RenderTexture* rt = RenderTexture::create(200, 200);
    ASSERT_NE(rt, nullptr);
    rt->beginWithClear(0, 0, 0, 0);
    // Shifted by (50, 60) from its place, as a snapshot of chosen bones does.
    display->visit(*Director::getInstance()->getRenderer(),
                   AffineTransform::translation(50, 60) * nail->getNodeToArmatureTransform(), 0);
    rt->end();
    Image picture;
    ASSERT_TRUE(rt->readImage(picture));
    EXPECT_EQ(testenv::framePixel(picture, 150, 80), kBlue);
    EXPECT_EQ(testenv::framePixel(picture, 143, 73), kBlue);
    EXPECT_EQ(testenv::framePixel(picture, 150, 90).a, 0);
    EXPECT_EQ(testenv::framePixel(picture, 100, 20).a, 0);
}

const char* kDress = R"({
  "armatures": [{
    "name": "model",
    "bones": [
      {"name": "dress_1", "x": 100, "y": 100, "displays": [{"image": "red.png"}, {"image": "green.png"}]},
      {"name": "shoes_1", "x": 200, "y": 100, "displays": [], "display": -1}
    ]
  }]
})";

TEST_F(ArmatureTest, DisplaysSwitchByIndexAndSkinsAreToldFromAddedSprites)
{
    Armature* a = load("model.ExportJson", kDress, "model");
    ASSERT_NE(a, nullptr);
    _scene->addChild(a);
    Bone* dress = a->getBone("dress_1");
    ASSERT_NE(dress, nullptr);
    EXPECT_EQ(dress->getCurrentDisplayIndex(), 0);
    EXPECT_NE(dynamic_cast<Skin*>(dress->getDisplayRenderNode()), nullptr);
    EXPECT_EQ(pixelAt(100, 100), kRed);

    dress->changeDisplayWithIndex(1, false);
    EXPECT_EQ(dress->getCurrentDisplayIndex(), 1);
    EXPECT_EQ(pixelAt(100, 100), kGreen);

    dress->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(dress->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(pixelAt(100, 100), kBack);

    // Not in the list: ignored.
    dress->changeDisplayWithIndex(5, true);
    EXPECT_EQ(dress->getCurrentDisplayIndex(), -1);

    // An added sprite replaces display 0 but is not a skin; the skin at 1 still is.
    Sprite* blue = Sprite::create(folder() + "/blue.png");
    dress->addDisplay(blue, 0);
    EXPECT_EQ(dress->getDisplayRenderNode(), nullptr);
    dress->changeDisplayWithIndex(0, true);
    EXPECT_EQ(dress->getDisplayRenderNode(), blue);
    EXPECT_EQ(dynamic_cast<Skin*>(dress->getDisplayRenderNode()), nullptr);
    EXPECT_NE(dynamic_cast<Skin*>(dress->getDisplayManager()->getDisplayAt(1)), nullptr);
    EXPECT_EQ(blue->getParent(), dress);
    EXPECT_EQ(pixelAt(100, 100), kBlue);

    // Replacing the shown display shows the new node at once; the old one leaves the bone.
    Sprite* green = Sprite::create(folder() + "/green.png");
    blue->retain();
    dress->addDisplay(green, 0);
    EXPECT_EQ(blue->getParent(), nullptr);
    EXPECT_EQ(dress->getDisplayManager()->getDisplayAt(0), green);
    blue->release();
    EXPECT_EQ(pixelAt(100, 100), kGreen);

    // A bone without displays gets one through the usual skin-change steps.
    Bone* shoes = a->getBone("shoes_1");
    shoes->changeDisplayWithIndex(0, true);
    EXPECT_EQ(shoes->getDisplayRenderNode(), nullptr);
    Sprite* red = Sprite::create(folder() + "/red.png");
    shoes->addDisplay(red, 0);
    shoes->changeDisplayWithIndex(0, true);
    EXPECT_EQ(shoes->getDisplayRenderNode(), red);
    EXPECT_EQ(pixelAt(200, 100), kRed);

    // A node that belongs elsewhere is refused.
    LogCapture logs;
    Sprite* elsewhere = Sprite::create(folder() + "/blue.png");
    _scene->addChild(elsewhere);
    shoes->addDisplay(elsewhere, 1);
    EXPECT_EQ(shoes->getDisplayManager()->getDisplayCount(), 1);
    EXPECT_TRUE(logs.contains("shoes_1"));
}

TEST_F(ArmatureTest, AnySkinTakesAnotherFrameAndItsTexture)
{
    Armature* a = load("model.ExportJson", kDress, "model");
    ASSERT_NE(a, nullptr);
    _scene->addChild(a);
    auto* skin = dynamic_cast<Skin*>(a->getBone("dress_1")->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getImageName(), "red.png");
    Sprite* blue = Sprite::create(folder() + "/blue.png");
    skin->setSpriteFrame(blue->getSpriteFrame());
    EXPECT_EQ(skin->getContentSize(), Size(8, 8));
    EXPECT_EQ(skin->getBone(), a->getBone("dress_1"));
    EXPECT_EQ(pixelAt(100, 100), kBlue);
    EXPECT_EQ(pixelAt(106, 100), kBack);
}

const char* kZoom = R"({
  "frameRate": 10,
  "armatures": [{
    "name": "zoom_motion",
    "bones": [{"name": "ring", "x": 50, "y": 50, "displays": [{"image": "blue.png"}]}],
    "movements": [
      {"name": "zoom", "duration": 10, "loop": false,
       "bones": {"ring": [{"frame": 0, "scale": 1}, {"frame": 10, "scale": 3, "x": 20}]}},
      {"name": "wave", "duration": 10, "loop": true,
       "bones": {"ring": [{"frame": 0, "x": 0}, {"frame": 10, "x": 100}]},
       "events": [{"frame": 5, "name": "half", "bone": "ring"}, {"frame": 0, "name": "begin"}]}
    ]
  }]
})";

TEST_F(ArmatureTest, MovementCompleteCallbackMayClearItself)
{
    Armature* a = load("zoom.ExportJson", kZoom, "zoom_motion");
    ASSERT_NE(a, nullptr);
    _scene->addChild(a);
    std::vector<std::pair<MovementEventType, std::string>> seen;
    Vec2 poseAtComplete;
    ArmatureAnimation* anim = a->getAnimation();
    anim->setMovementEventCallFunc([&](Armature* arm, MovementEventType type, const std::string& id) {
        seen.emplace_back(type, id);
        if (type == MovementEventType::COMPLETE) {
            poseAtComplete = arm->getBone("ring")->getPosition();
            arm->getAnimation()->setMovementEventCallFunc(nullptr);
        }
    });
    anim->play("zoom");
    EXPECT_TRUE(anim->isPlaying());
    testenv::tick(0.5);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_FALSE(anim->isComplete());
    testenv::tick(0.6);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(MovementEventType::START, std::string("zoom")));
    EXPECT_EQ(seen[1], std::make_pair(MovementEventType::COMPLETE, std::string("zoom")));
    // The last pose was in place when the call-back ran, and stays.
    expectNear(poseAtComplete, Vec2(70, 50));
    EXPECT_TRUE(anim->isComplete());
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_NEAR(a->getBone("ring")->getScaleX(), 3, 1e-4);

    // Cleared: a second play reports nothing.
    anim->play("zoom");
    testenv::tick(1.5);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(anim->isComplete());
}

TEST_F(ArmatureTest, CompleteCallbackCanPlayTheNextMovementAndStopAfterTheLast)
{
    Armature* a = load("zoom.ExportJson", kZoom, "zoom_motion");
    ASSERT_NE(a, nullptr);
    _scene->addChild(a);
    std::vector<std::string> queue = {"wave", "zoom"};
    std::vector<std::string> log;
    ArmatureAnimation* anim = a->getAnimation();
    anim->setMovementEventCallFunc([&](Armature* arm, MovementEventType type, const std::string& id) {
        log.push_back(std::to_string(static_cast<int>(type)) + ":" + id);
        if (type != MovementEventType::COMPLETE) return;
        if (queue.empty()) {
            arm->getAnimation()->setMovementEventCallFunc(nullptr);
            return;
        }
        std::string next = queue.front();
        queue.erase(queue.begin());
        arm->getAnimation()->play(next, -1, 0);
    });
    anim->play("zoom", -1, 0);
    testenv::tick(4);
    EXPECT_EQ(log, (std::vector<std::string>{"0:zoom", "1:zoom", "0:wave", "1:wave", "0:zoom", "1:zoom"}));
    EXPECT_EQ(anim->getCurrentMovementID(), "zoom");
    EXPECT_TRUE(anim->isComplete());
}

TEST_F(ArmatureTest, CompleteCallbackThatRemovesItsArmatureIsSafe)
{
    Armature* a = load("zoom.ExportJson", kZoom, "zoom_motion");
    ASSERT_NE(a, nullptr);
    _scene->addChild(a);
    int completes = 0;
    a->getAnimation()->setMovementEventCallFunc([&](Armature* arm, MovementEventType type, const std::string&) {
        if (type != MovementEventType::COMPLETE) return;
        ++completes;
        arm->removeFromParent();
        // Still usable until the call-back returns.
        EXPECT_EQ(arm->getBone("ring")->getName(), "ring");
    });
    a->getAnimation()->play("zoom");
    long before = Ref::liveObjects();
    testenv::tick(1.5);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(_scene->getChildrenCount(), 1u);
    EXPECT_LT(Ref::liveObjects(), before);
}

TEST_F(ArmatureTest, LoopingMovementTweensWrapsAndReportsFrameEvents)
{
    Armature* a = load("zoom.ExportJson", kZoom, "zoom_motion");
    ASSERT_NE(a, nullptr);
    _scene->addChild(a);
    std::vector<MovementEventType> types;
    std::vector<std::string> frameEvents;
    ArmatureAnimation* anim = a->getAnimation();
    anim->setMovementEventCallFunc([&](Armature*, MovementEventType t, const std::string&) { types.push_back(t); });
    anim->setFrameEventCallFunc([&](Bone* bone, const std::string& name, int origin, int) {
        frameEvents.push_back(name + "@" + std::to_string(origin) + (bone ? ":" + bone->getName() : ""));
    });
    EXPECT_EQ(anim->getMovementCount(), 2);
    anim->playWithIndex(1);
    EXPECT_EQ(anim->getCurrentMovementID(), "wave");
    testenv::tick(0.55); // 5.5 of 10 frames
    EXPECT_NEAR(a->getBone("ring")->getPositionX(), 105, 1e-2);
    EXPECT_EQ(frameEvents, (std::vector<std::string>{"begin@0", "half@5:ring"}));
    testenv::tick(0.75); // wraps once, to frame 3
    EXPECT_NEAR(a->getBone("ring")->getPositionX(), 80, 1e-2);
    EXPECT_EQ(types, (std::vector<MovementEventType>{MovementEventType::START, MovementEventType::LOOP_COMPLETE}));
    EXPECT_EQ(frameEvents.size(), 3u);
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_FALSE(anim->isComplete());

    // The caller's loop setting wins over the file's.
    anim->play("wave", 0, 0);
    testenv::tick(1.2);
    EXPECT_TRUE(anim->isComplete());
    EXPECT_EQ(types.back(), MovementEventType::COMPLETE);

    // An unknown name changes nothing.
    LogCapture logs;
    anim->play("no_such");
    EXPECT_TRUE(logs.contains("no_such"));
    EXPECT_EQ(anim->getCurrentMovementID(), "wave");
}

const char* kKeys = R"({
  "frameRate": 10,
  "armatures": [{
    "name": "keys",
    "bones": [
      {"name": "a", "x": 100, "y": 100, "z": 1, "displays": [{"image": "red.png"}, {"image": "green.png"}]},
      {"name": "b", "x": 100, "y": 100, "z": 2, "displays": [{"image": "blue.png"}]}
    ],
    "movements": [
      {"name": "ease", "duration": 10, "bones": {"a": [{"frame": 0, "easing": "quadIn"}, {"frame": 10, "x": 100}]}},
      {"name": "hold", "duration": 10, "bones": {"a": [{"frame": 0, "tween": false}, {"frame": 10, "x": 100}]}},
      {"name": "swap", "duration": 10, "bones": {
         "a": [{"frame": 0, "display": 0, "z": 1}, {"frame": 5, "display": 1, "z": 3}],
         "b": [{"frame": 0, "opacity": 255}, {"frame": 10, "opacity": 55, "color": [0, 0, 255]}]}},
      {"name": "away", "duration": 10, "bones": {"a": [{"frame": 0, "x": 200}]}}
    ]
  }]
})";

TEST_F(ArmatureTest, KeysEaseHoldBlendAndSwitchDisplaysAndOrder)
{
    Armature* a = load("keys.ExportJson", kKeys, "keys");
    ASSERT_NE(a, nullptr);
    _scene->addChild(a);
    ArmatureAnimation* anim = a->getAnimation();
    Bone* boneA = a->getBone("a");

    struct Case {
        const char* movement;
        float expectedX;
    };
    for (const Case& c : {Case{"ease", 125}, Case{"hold", 100}}) {
        anim->play(c.movement);
        testenv::tick(0.5);
        EXPECT_NEAR(boneA->getPositionX(), c.expectedX, 0.05) << c.movement;
    }

    // Display and z keys: at frame 5 bone a shows green, above b.
    anim->play("swap");
    testenv::frame(0);
    EXPECT_EQ(pixelAt(100, 100), kBlue);
    testenv::tick(0.6);
    EXPECT_EQ(boneA->getCurrentDisplayIndex(), 1);
    EXPECT_EQ(pixelAt(100, 100), kGreen);
    // Opacity and colour keys tint the bone's display.
    testenv::tick(0.5);
    Node* bDisplay = a->getBone("b")->getDisplayRenderNode();
    EXPECT_EQ(bDisplay->getDisplayedOpacity(), 55);
    EXPECT_EQ(bDisplay->getOpacity(), 255);
    EXPECT_EQ(bDisplay->getDisplayedColor(), Color3B(0, 0, 255));

    // A forced change pins the display against the movement's keys.
    boneA->changeDisplayWithIndex(0, true);
    anim->play("swap");
    testenv::tick(0.7);
    EXPECT_EQ(boneA->getCurrentDisplayIndex(), 0);
    boneA->changeDisplayWithIndex(1, false); // unpinned again
    anim->play("swap");
    testenv::tick(0.1);
    EXPECT_EQ(boneA->getCurrentDisplayIndex(), 0);

    // Blending in: halfway through 10 blend frames the bone is halfway to the new pose.
    anim->play("ease");
    anim->gotoAndPause(10);
    EXPECT_NEAR(boneA->getPositionX(), 200, 1e-3);
    anim->play("away", 10);
    testenv::tick(0.5);
    EXPECT_NEAR(boneA->getPositionX(), 250, 0.5);
    testenv::tick(0.6);
    EXPECT_NEAR(boneA->getPositionX(), 300, 1e-3);
}

TEST_F(ArmatureTest, InstancesOutliveTheirFileAndAReloadReadsAfresh)
{
    ArmatureDataManager* m = ArmatureDataManager::getInstance();
    std::string path = writeFile("zoom.ExportJson", kZoom);
    ASSERT_TRUE(m->addArmatureFileInfo(path));
    Armature* kept = Armature::create("zoom_motion");
    ASSERT_NE(kept, nullptr);
    _scene->addChild(kept);
    m->removeArmatureFileInfo(path);
    EXPECT_FALSE(m->isArmatureFileLoaded(path));

    LogCapture logs;
    EXPECT_EQ(Armature::create("zoom_motion"), nullptr);
    EXPECT_TRUE(logs.contains("zoom_motion"));
    kept->getAnimation()->play("zoom");
    testenv::tick(1.1);
    EXPECT_NEAR(kept->getBone("ring")->getScaleX(), 3, 1e-4);
    EXPECT_EQ(kept->getBone("ring")->getBoneData()->x, 50);

    // Adding while loaded reads nothing; remove and add reads the file as it is now.
    auto withX = [](const char* x) {
        std::string text = kZoom;
        text.replace(text.find("\"x\": 50"), 7, std::string("\"x\": ") + x);
        return text;
    };
    writeFile("zoom.ExportJson", withX("80"));
    ASSERT_TRUE(m->addArmatureFileInfo(path));
    writeFile("zoom.ExportJson", withX("90"));
    ASSERT_TRUE(m->addArmatureFileInfo(path));
    EXPECT_EQ(Armature::create("zoom_motion")->getBone("ring")->getBoneData()->x, 80);
    m->removeArmatureFileInfo(path);
    ASSERT_TRUE(m->addArmatureFileInfo(path));
    EXPECT_EQ(Armature::create("zoom_motion")->getBone("ring")->getBoneData()->x, 90);
    EXPECT_EQ(kept->getBone("ring")->getBoneData()->x, 50);
}

TEST_F(ArmatureTest, BrokenFilesAreLoggedWithTheirNameAndNothingCrashes)
{
    struct Case {
        const char* name;
        std::string text;
        const char* logged;
    };
    std::string good = kZoom;
    const Case unusable[] = {
        {"truncated.ExportJson", good.substr(0, good.size() / 2), "not a valid JSON"},
        {"bad.ExportJson", "{\"armatures\": [ {\"name\": \"x\", ] }", "not a valid JSON"},
        {"empty.ExportJson", "", "not a valid JSON"},
        {"schema.ExportJson", "{\"armature\": {}}", "no \"armatures\" list"},
        {"list.ExportJson", "[1, 2, 3]", "no \"armatures\" list"},
        {"nameless.ExportJson", "{\"armatures\": [{\"bones\": []}, 7]}", "no usable armature"},
        {"bones.ExportJson", "{\"armatures\": [{\"name\": \"q\", \"bones\": 3}]}", "no usable armature"},
    };
    for (const Case& c : unusable) {
        std::string path = writeFile(c.name, c.text);
        LogCapture logs;
        EXPECT_FALSE(ArmatureDataManager::getInstance()->addArmatureFileInfo(path)) << c.name;
        EXPECT_TRUE(logs.contains(c.name)) << c.name;
        EXPECT_TRUE(logs.contains(c.logged)) << c.name;
    }
    LogCapture missing;
    EXPECT_FALSE(ArmatureDataManager::getInstance()->addArmatureFileInfo("animation/none.ExportJson"));
    EXPECT_TRUE(missing.contains("animation/none.ExportJson"));

    // Bad entries in a usable file are skipped, each with a line naming the file.
    const char* partly = R"({"armatures": [{"name": "partly", "bones": [
        {"name": "root", "x": "far", "displays": [{"image": "gone.png"}, {"image": "blue.png"}], "display": 9},
        {"name": "orphan", "parent": "nobody", "x": 30, "y": 40, "displays": [{"image": "green.png"}]},
        {"name": "loop1", "parent": "loop2"}, {"name": "loop2", "parent": "loop1"},
        {"name": "root"}, {"x": 1}],
      "movements": [{"name": "m", "duration": -4, "bones": {"ghost": [{"frame": 0}], "root": [{"frame": 99, "display": 7}]},
                     "events": [{"frame": 1}]}]}]})";
    std::string path = writeFile("partly.ExportJson", partly);
    LogCapture logs;
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(path));
    for (const char* text : {"\"x\" is not a number", "gone.png", "\"display\" 9", "unknown parent 'nobody'",
                             "each other's ancestors", "second bone named 'root'", "without a name",
                             "unknown bone 'ghost'", "\"duration\" -4", "key frame 99", "key display 7",
                             "frame event needs"}) {
        EXPECT_TRUE(logs.contains(text)) << text;
    }
    for (const std::string& line : logs.lines()) EXPECT_NE(line.find("partly.ExportJson"), std::string::npos) << line;

    Armature* a = Armature::create("partly");
    ASSERT_NE(a, nullptr);
    _scene->addChild(a);
    a->setPosition(100, 100);
    // The orphan hangs on the root; the missing image leaves an empty skin in its place.
    expectNear(a->getBone("orphan")->convertToWorldSpace(Vec2::ZERO), Vec2(130, 140));
    EXPECT_EQ(a->getBone("root")->getDisplayManager()->getDisplayCount(), 2);
    EXPECT_EQ(a->getBone("root")->getCurrentDisplayIndex(), 0);
    EXPECT_NE(a->getBone("loop1"), nullptr);
    a->getAnimation()->play("m");
    testenv::tick(0.2);
    EXPECT_TRUE(a->getAnimation()->isComplete());
}

TEST_F(ArmatureTest, ArmatureShowingItselfIsCutOff)
{
    const char* selfish = R"({"armatures": [
        {"name": "outer", "bones": [{"name": "b", "displays": [{"armature": "inner"}]}]},
        {"name": "inner", "bones": [{"name": "c", "displays": [{"armature": "outer"}]}]}]})";
    std::string path = writeFile("selfish.ExportJson", selfish);
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(path));
    LogCapture logs;
    Armature* a = Armature::create("outer");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(logs.contains("inside itself"));
    Armature* inner = a->getBone("b")->getChildArmature();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getParentBone(), a->getBone("b"));
    EXPECT_NE(dynamic_cast<Skin*>(inner->getBone("c")->getDisplayRenderNode()), nullptr);
}

TEST_F(ArmatureTest, ChildArmatureDisplayFollowsItsBoneAndPlaysItsOwnMovement)
{
    const char* nested = R"({"frameRate": 10, "armatures": [
        {"name": "star", "bones": [{"name": "dot", "displays": [{"image": "blue.png"}]}],
         "movements": [{"name": "spin", "duration": 10, "loop": true,
                        "bones": {"dot": [{"frame": 0}, {"frame": 10, "x": 10}]}}]},
        {"name": "wand", "bones": [{"name": "tip", "x": 100, "y": 200, "rotation": 90,
                                    "displays": [{"armature": "star", "play": "spin", "x": 5}]}]}]})";
    Armature* wand = load("wand.ExportJson", nested, "wand");
    ASSERT_NE(wand, nullptr);
    _scene->addChild(wand);
    Armature* star = wand->getBone("tip")->getChildArmature();
    ASSERT_NE(star, nullptr);
    expectNear(star->getBone("dot")->convertToWorldSpace(Vec2::ZERO), Vec2(100, 195));
    testenv::tick(0.5);
    expectNear(star->getBone("dot")->convertToWorldSpace(Vec2::ZERO), Vec2(100, 190));
    EXPECT_EQ(pixelAt(100, 190), kBlue);
}

TEST_F(ArmatureTest, BoundingBoxAndContentSizeCoverWhatTheBonesShow)
{
    Armature* a = load("model.ExportJson", kDress, "model");
    ASSERT_NE(a, nullptr);
    Sprite* green = Sprite::create(folder() + "/green.png");
    a->getBone("shoes_1")->addDisplay(green, 0);
    a->getBone("shoes_1")->changeDisplayWithIndex(0, true);
    // red 20x10 about (100, 100), green 10x10 about (200, 100).
    Rect box = a->getBoxInArmatureSpace();
    EXPECT_EQ(box, Rect(90, 95, 115, 10));
    EXPECT_EQ(a->getContentSize(), Size(115, 10));
    a->setPosition(10, 20);
    a->setScale(2);
    EXPECT_EQ(a->getBoundingBox(), Rect(190, 210, 230, 20));
    a->getBone("shoes_1")->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(a->getBoxInArmatureSpace(), Rect(90, 95, 20, 10));
    EXPECT_EQ(a->getContentSize(), Size(20, 10));
}

TEST_F(ArmatureTest, BlendOpacityAndColourReachTheRightDisplays)
{
    Armature* a = load("hand.ExportJson", kHand, "hand");
    ASSERT_NE(a, nullptr);
    _scene->addChild(a);
    // Blend on every bone, also for displays added afterwards.
    std::map<std::string, Bone*> bones = a->getBoneDic();
    for (auto& entry : bones) entry.second->setBlendFunc(BlendFunc::ADDITIVE);
    auto* nailSkin = dynamic_cast<Sprite*>(a->getBone("nail")->getDisplayRenderNode());
    ASSERT_NE(nailSkin, nullptr);
    EXPECT_EQ(nailSkin->getBlendFunc(), BlendFunc::ADDITIVE);
    Sprite* added = Sprite::create(folder() + "/red.png");
    a->getBone("nail")->addDisplay(added, 1);
    EXPECT_EQ(added->getBlendFunc(), BlendFunc::ADDITIVE);
    a->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(nailSkin->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);

    // A bone's colour tints its own display, not its child bones'.
    Bone* finger = a->getBone("finger");
    finger->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(finger->getDisplayRenderNode()->getDisplayedColor(), Color3B(255, 0, 0));
    EXPECT_EQ(nailSkin->getDisplayedColor(), Color3B::WHITE);
    // A display hidden by its own opacity stays hidden under the bone's and the armature's.
    Node* fingerDisplay = finger->getDisplayRenderNode();
    fingerDisplay->setOpacity(0);
    finger->setOpacity(200);
    EXPECT_EQ(fingerDisplay->getDisplayedOpacity(), 0);
    a->setOpacity(128);
    EXPECT_EQ(nailSkin->getDisplayedOpacity(), 128);
    EXPECT_EQ(a->getBone("hand")->getDisplayRenderNode()->getDisplayedOpacity(), 128);
    fingerDisplay->setOpacity(255);
    EXPECT_EQ(fingerDisplay->getDisplayedOpacity(), 200 * 128 / 255);
}

} // namespace
