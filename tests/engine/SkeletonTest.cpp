/*
 * Checks SkeletonNode, which is built from a JSON file and an atlas file. SetUp writes a small
 * page, skeleton and atlas to the scratch folder and runs a black scene. A test then loads a node,
 * adds it to the scene, lets frames pass and compares slot corners, pixels or log lines with
 * values worked out from kSkeleton and kAtlas, so a changed number in those texts shifts results
 * in several tests. Other tests feed damaged files and look for the complaint in the log.
 */
#include "tests/support/TestEnv.h"

#include "engine/studio/SkeletonNode.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace eng;


namespace {

std::string folder() { return testenv::scratchDir() + "/skeleton"; }

// Puts the text into a file in the scratch folder and returns its full path. A failed write is
// recorded as a test failure, but the path is returned all the same.
std::string writeFile(const std::string& name, const std::string& text)
{
    FileUtils::getInstance()->createDirectory(folder());
    std::string path = folder() + "/" + name;
    EXPECT_TRUE(FileUtils::getInstance()->writeStringToFile(text, path));
    return path;
}

// A 64x32 page: the left half red, the right half green.
void writePage(const std::string& name)
{
    // The split at x 32 matches the two regions of kAtlas: body starts at 0 and is red, roof
    // starts at 32 and is green, so a pixel's colour tells which region was drawn.
    testenv::writePng(folder() + "/" + name, 64, 32,
                      [](int x, int) { return x < 32 ? Color4B(255, 0, 0, 255) : Color4B(0, 255, 0, 255); });
}

const char* kAtlas = R"(# the makeup building
page: page.png
region: body
  xy: 0, 0
  size: 32, 32
region: roof
  xy: 32, 0
  size: 32, 32
)";

// Bones add up along their parents: body sits at (0, 20) and roof at (0, 60). The body attachment
// sets its own size of 40 x 30, while roof and glow take the 32 x 32 of their regions. The glow
// slot starts empty; the open animation fills it from 0.25 s.
const char* kSkeleton = R"({
  "bones": [
    {"name": "root"},
    {"name": "body", "parent": "root", "y": 20},
    {"name": "roof", "parent": "body", "y": 40}
  ],
  "slots": [
    {"name": "body", "bone": "body", "attachment": "body"},
    {"name": "roof", "bone": "roof", "attachment": "roof"},
    {"name": "glow", "bone": "root"}
  ],
  "attachments": {
    "body": {"body": {"width": 40, "height": 30}},
    "roof": {"roof": {}},
    "glow": {"glow": {"region": "body"}}
  },
  "animations": {
    "animation": {"bones": {"roof": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 90}, {"time": 1, "angle": 0}]}}},
    "open": {"bones": {"body": {"translate": [{"time": 0}, {"time": 0.5, "x": 10, "curve": "stepped"}, {"time": 1, "x": 30}]}},
             "slots": {"glow": {"attachment": [{"time": 0.25, "name": "glow"}]}}}
  }
})";

const Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBack(0, 0, 0, 255);

class SkeletonTest : public testenv::EngineTest {
protected:
    void SetUp() override
    {
        testenv::EngineTest::SetUp();
        writePage("page.png");
        _json = writeFile("skeleton.json", kSkeleton);
        _atlas = writeFile("skeleton.atlas", kAtlas);
        _scene = Scene::create();
        _scene->addChild(LayerColor::create(kBack), -10);
        testenv::runScene(_scene);
    }

    // Returns x and y of the bottom left, top left, top right and bottom right corner, in that
    // order for an unrotated slot. An unknown slot gives an empty list, which makes expectCorners
    // stop at its size check.
    static std::vector<float> corners(const SkeletonNode* s, const char* slot)
    {
        const SkeletonSlot* found = s->findSlot(slot);
        EXPECT_NE(found, nullptr) << slot;
        return found ? std::vector<float>(found->corners.begin(), found->corners.end()) : std::vector<float>();
    }

    // A failed ASSERT leaves this helper, not the test that called it. It keeps the loop from
    // reading past the end of expected.
    static void expectCorners(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "value " << i;
    }

    Color4B pixelAt(int x, int y)
    {
        Image frame;
        EXPECT_TRUE(testenv::readFrame(frame));
        return testenv::framePixel(frame, x, y);
    }

    std::string _json, _atlas;
    Scene* _scene = nullptr;
};

TEST_F(SkeletonTest, SlotCornersAreWhereTheRegionsWereLastDrawn)
{
    SkeletonNode* s = SkeletonNode::createWithFile(_json, _atlas, 1.0f);
    ASSERT_NE(s, nullptr);
    s->setPosition(100, 200);
    s->setScale(2);
    ASSERT_EQ(s->getSlotCount(), 3u);
    // Nothing drawn yet.
    expectCorners(corners(s, "body"), std::vector<float>(8, 0.f), 0);

    _scene->addChild(s);
    // A frame with no time passed draws the setup pose and fills in the corners. Body is centred
    // at (100, 220) with half sizes 20 and 15, giving x 80..120 and y 205..235.
    testenv::frame(0);
    // Skeleton space plus the node's position; the node's scale is not in them.
    expectCorners(corners(s, "body"), {80, 205, 80, 235, 120, 235, 120, 205}, 1e-4f);
    expectCorners(corners(s, "roof"), {84, 244, 84, 276, 116, 276, 116, 244}, 1e-4f);
    expectCorners(corners(s, "glow"), std::vector<float>(8, 0.f), 0);
    // The pictures themselves are drawn with the whole node transform.
    EXPECT_EQ(pixelAt(100, 240), kRed);
    // With the scale of 2 the roof's centre is at 200 + 2 * 60 = 320 and its top edge at 352, so
    // 360 is already background.
    EXPECT_EQ(pixelAt(100, 320), kGreen);
    EXPECT_EQ(pixelAt(100, 360), kBack);

    // Hidden: not drawn, so the corners stay as they were.
    s->setPosition(0, 0);
    s->setVisible(false);
    testenv::frame(0);
    expectCorners(corners(s, "body"), {80, 205, 80, 235, 120, 235, 120, 205}, 1e-4f);
}

TEST_F(SkeletonTest, AnimationsPlayByNameAndLoopOnTrackZero)
{
    SkeletonNode* s = SkeletonNode::createWithFile(_json, _atlas);
    ASSERT_NE(s, nullptr);
    _scene->addChild(s);
    ASSERT_TRUE(s->setAnimation(0, "animation", true));
    EXPECT_EQ(s->getCurrentAnimationName(0), "animation");
    // At 0.5 s the roof has reached its 90 degree key. Its bottom left corner, (-16, -16) from the
    // bone, turns to (-16, 16), which is (-16, 76) on the stage.
    testenv::tick(0.5);
    // A quarter turn clockwise about the roof bone at (0, 60): bottom left goes to top left.
    expectCorners(corners(s, "roof"), {-16, 76, 16, 76, 16, 44, -16, 44}, 0.2f);
    testenv::tick(0.6); // wrapped: 0.1 s into the next round
    EXPECT_NEAR(s->getTrackTime(0), 0.1f, 1e-3f);

    // Not looping: holds the end. Stepped keys hold; attachment keys switch slots.
    ASSERT_TRUE(s->setAnimation(0, "open", false));
    // The body is now between its keys at 0.5 and 1 s. The stepped key holds x at 10, so the left
    // edge is -20 + 10 = -10; a linear curve would give x 20 and an edge at 0. One second later
    // the time stops at the end, where x 30 puts the edge at 10.
    testenv::tick(0.75);
    EXPECT_NEAR(corners(s, "body")[0], -10, 1e-3);
    expectCorners(corners(s, "glow"), {-16, -16, -16, 16, 16, 16, 16, -16}, 1e-3f);
    testenv::tick(1.0);
    EXPECT_NEAR(corners(s, "body")[0], 10, 1e-3);
    EXPECT_NEAR(s->getTrackTime(0), 1, 1e-6);

    LogCapture logs;
    EXPECT_FALSE(s->setAnimation(0, "dance", true));
    EXPECT_TRUE(logs.contains("dance"));
    EXPECT_EQ(s->getCurrentAnimationName(0), "open");
}

TEST_F(SkeletonTest, BrokenFilesAreLoggedWithTheirNamesAndNothingCrashes)
{
    std::string json = kSkeleton;
    struct Case {
        const char* jsonName;
        std::string jsonText;
        const char* atlasName;
        std::string atlasText;
        const char* logged;
    };
    const Case unusable[] = {
        {"truncated.json", json.substr(0, json.size() / 3), "a.atlas", kAtlas, "not a valid JSON"},
        {"bad.json", "{\"bones\": [}", "a.atlas", kAtlas, "not a valid JSON"},
        {"nobones.json", "{\"slots\": []}", "a.atlas", kAtlas, "no \"bones\" list"},
        {"namelessbones.json", "{\"bones\": [{}, 4]}", "a.atlas", kAtlas, "no usable bone"},
        {"good.json", kSkeleton, "empty.atlas", "", "no usable region"},
        {"good.json", kSkeleton, "garbage.atlas", "\x01\x02 nonsense\nregion: x\n  size: 1,1\n", "no usable region"},
        {"good.json", kSkeleton, "sizeless.atlas", "page: page.png\nregion: body\n  xy: 0, 0\n", "no usable region"},
    };
    for (const Case& c : unusable) {
        std::string j = writeFile(c.jsonName, c.jsonText), a = writeFile(c.atlasName, c.atlasText);
        LogCapture logs;
        EXPECT_EQ(SkeletonNode::createWithFile(j, a), nullptr) << c.jsonName << " " << c.atlasName;
        EXPECT_TRUE(logs.contains(c.logged)) << c.jsonName << " " << c.atlasName;
        EXPECT_TRUE(logs.contains(c.jsonName) || logs.contains(c.atlasName)) << c.jsonName;
    }
    {
        LogCapture logs;
        EXPECT_EQ(SkeletonNode::createWithFile("animation/map/none/skeleton.json", _atlas), nullptr);
        EXPECT_TRUE(logs.contains("animation/map/none/skeleton.json"));
        EXPECT_EQ(SkeletonNode::createWithFile(_json, "animation/map/none/skeleton.atlas"), nullptr);
        EXPECT_TRUE(logs.contains("animation/map/none/skeleton.atlas"));
    }

    // Usable files with bad entries: each is logged and skipped.
    const char* partly = R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "ghost", "x": "far"}],
        "slots": [{"name": "a", "bone": "nobody"}, {"name": "b", "bone": "arm", "attachment": "missing"},
                  {"name": "c", "bone": "root", "attachment": "pic"}],
        "attachments": {"c": {"pic": {"region": "no_region"}}, "zz": {}},
        "animations": {"bad": {"bones": {"ghost": {}}, "slots": {"c": {"attachment": 3}}}}})";
    const char* atlas = "page: lost.png\nregion: body\n  xy: 0, 0\n  size: 32, 32\n  rotate: false\nstray line\n";
    std::string j = writeFile("partly.json", partly), a = writeFile("partly.atlas", atlas);
    LogCapture logs;
    SkeletonNode* s = SkeletonNode::createWithFile(j, a);
    ASSERT_NE(s, nullptr);
    for (const char* text : {"parent 'ghost'", "\"x\" is not a number", "unknown bone 'nobody'",
                             "unknown attachment 'missing'", "no region 'no_region'", "slot 'zz'", "bone 'ghost'",
                             "\"attachment\" is not a list", "lost.png", "line 6"}) {
        EXPECT_TRUE(logs.contains(text)) << text;
    }
    _scene->addChild(s);
    // The animation exists under its name although its entries were skipped, so setting it
    // succeeds. The corners keep their initial zeros because no slot has anything to draw: a has
    // no bone, b no attachment and c no region.
    EXPECT_TRUE(s->setAnimation(0, "bad", true));
    testenv::tick(0.1);
    for (const SkeletonSlot& slot : s->getSlots())
        for (float v : slot.corners) EXPECT_EQ(v, 0.f) << slot.name;
}

} // namespace

namespace {

// kSkeleton with one piece of text replaced.
std::string edited(std::string text, const std::string& from, const std::string& to)
{
    // Replaces the first match. If the text is not found, the test is marked as failed and the
    // input comes back unchanged, so a case cannot quietly run on an unaltered file.
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST_F(SkeletonTest, NumbersOutOfRangeAreLoggedWithFileAndKeyAndIgnored)
{
    struct Case {
        const char* from;
        const char* to;
        const char* logged;
    };
    const Case cases[] = {
        {"\"y\": 20", "\"y\": 1e300", "bone 'body': \"y\" 1e+300 is out of range"},
        {"\"y\": 40", "\"y\": 40, \"scale\": 1e300", "bone 'roof': \"scale\" 1e+300 is out of range"},
        {"\"y\": 40", "\"y\": 40, \"scaleX\": -1e30", "\"scaleX\" -1e+30 is out of range"},
        {"\"y\": 40", "\"y\": 40, \"rotation\": 1e200", "\"rotation\" 1e+200 is out of range"},
        {"\"width\": 40", "\"width\": 1e300", "attachment 'body': \"width\" 1e+300 is out of range"},
        {"\"height\": 30", "\"height\": -5", "\"height\" -5 is out of range"},
        {"\"angle\": 90", "\"angle\": 1e300", "bone 'roof': \"angle\" 1e+300 is out of range"},
        {"\"x\": 10", "\"x\": 1e30", "bone 'body': \"x\" 1e+30 is out of range"},
        {"\"time\": 0.5, \"angle\"", "\"time\": 1e30, \"angle\"", "\"time\" 1e+30 is out of range"},
    };
    // Runs on through both loops, giving range1.json to range9.json and then range10.atlas and
    // range11.atlas, so that the name looked for in the log belongs to one case.
    int i = 0;
    for (const Case& c : cases) {
        std::string name = "range" + std::to_string(++i) + ".json";
        std::string j = writeFile(name, edited(kSkeleton, c.from, c.to));
        LogCapture logs;
        SkeletonNode* s = SkeletonNode::createWithFile(j, _atlas);
        ASSERT_NE(s, nullptr) << c.to;
        EXPECT_TRUE(logs.contains(c.logged)) << c.to;
        EXPECT_TRUE(logs.contains(name)) << c.to;
        _scene->addChild(s);
        s->setAnimation(0, "animation", true);
        // 0.6 s is past the middle keys of both animations, where the altered angle, x and time
        // values sit, so they would show if they had been kept. The check below asks for finite
        // corners under 1e6, not for exact places.
        testenv::tick(0.6);
        s->setAnimation(0, "open", true);
        testenv::tick(0.6);
        for (const SkeletonSlot& slot : s->getSlots())
            for (float v : slot.corners) EXPECT_TRUE(std::isfinite(v) && std::fabs(v) < 1e6f) << c.to << " " << slot.name;
        s->removeFromParent();
    }

    const Case atlases[] = {
        {"size: 32, 32", "size: 100000, 32", "line 5: \"size: 100000, 32\" is out of range"},
        {"xy: 32, 0", "xy: 32, 1e5", "line 7: \"xy: 32, 1e5\" is out of range"},
    };
    for (const Case& c : atlases) {
        std::string name = "range" + std::to_string(++i) + ".atlas";
        std::string a = writeFile(name, edited(kAtlas, c.from, c.to));
        LogCapture logs;
        SkeletonNode* s = SkeletonNode::createWithFile(_json, a);
        EXPECT_TRUE(logs.contains(c.logged)) << c.to;
        EXPECT_TRUE(logs.contains(name)) << c.to;
        // Either outcome is accepted after one region was refused: no node, or a node whose
        // corners stay finite.
        if (s) {
            _scene->addChild(s);
            testenv::tick(0.1);
            for (const SkeletonSlot& slot : s->getSlots())
                for (float v : slot.corners) EXPECT_TRUE(std::isfinite(v) && std::fabs(v) < 1e6f) << c.to;
        }
    }
}

} // namespace
