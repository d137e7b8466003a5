/*
 * Checks that layout files become the right node trees, and that damaged, missing or wrong ones
 * give null and a log line. Layouts are read by two routes, compiled binaries through createNode()
 * and createTimeline() and JSON text through the createWidgetFromJson functions, and one test
 * compares the resulting trees node by node. Good trees are checked by looking nodes up by name.
 * Bad input is made by altering good bytes or writing small files, and is read while a LogCapture
 * is already listening, so that the messages can be checked as well as the null.
 */
#include "tests/engine/UiTestSupport.h"

#include "engine/studio/LayoutDescription.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

using namespace eng;
using namespace eng::ui;

namespace {

class LayoutReaderTest : public uitest::UiTest {};

// Gives null both when no node has the name and when the node is not a T, so one null check after
// it covers both failures.
template <typename T>
T* find(Node* root, const std::string& name)
{
    return dynamic_cast<T*>(Helper::findNodeByName(root, name));
}

TEST_F(LayoutReaderTest, ACompiledLayoutBuildsItsWidgetTree)
{
    Node* root = LayoutReader::createNode(uitest::compiledLayout("screen"));
    ASSERT_NE(root, nullptr);
    EXPECT_NE(dynamic_cast<Panel*>(root), nullptr);
    EXPECT_EQ(root->getName(), "screen");
    EXPECT_EQ(root->getContentSize(), Size(640, 960));

    auto* shade = find<Panel>(root, "shade");
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->getContentSize(), Size(640, 960)) << "docked to all four edges it fills the root";
    EXPECT_EQ(shade->getBackGroundColorType(), Panel::BackGroundColorType::SOLID);
    EXPECT_EQ(shade->getBackGroundColor(), Color3B(10, 20, 30));
    EXPECT_EQ(shade->getBackGroundColorOpacity(), 128);
    EXPECT_FALSE(shade->isTouchEnabled()) << "panels take no touches unless asked";

    auto* home = find<Button>(root, "btn_home");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->getTag(), 7);
    EXPECT_EQ(home->getLocalZOrder(), 3);
    EXPECT_EQ(home->getNormalFile(), "ui/red.png");
    EXPECT_EQ(home->getPressedFile(), "ui/green.png");
    EXPECT_EQ(home->getTitleText(), "Home");
    EXPECT_FLOAT_EQ(home->getTitleFontSize(), 30);
    EXPECT_EQ(home->getTitleColor(), Color3B(0, 0, 0));
    EXPECT_TRUE(home->isPressedActionEnabled());
    EXPECT_FLOAT_EQ(home->getZoomScale(), 0.2f);
    EXPECT_TRUE(home->isTouchEnabled());
    // The position is that of the anchor, which lies 20 inside the button's left and top edges: 20
    // + 20 = 40 across, and 960 - 30 - 20 = 910 up.
    EXPECT_EQ(home->getPosition(), Vec2(40, 910)) << "20 from the left, 30 from the top";
    // The click sound hangs on the button as a child node, named after the button with "_Audio"
    // added.
    auto* sound = dynamic_cast<SoundComponent*>(home->getChildByName("btn_home_Audio"));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getSoundFile(), "sound/button_common2.mp3");

    auto* music = find<CheckBox>(root, "btn_music");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isSelected());
    EXPECT_EQ(music->getBackPressedFile(), "ui/blue.png");
    EXPECT_EQ(music->getPosition(), Vec2(500, 900));

    auto* logo = find<ImageView>(root, "logo");
    ASSERT_NE(logo, nullptr);
    // The content size stays unscaled: with the scales below, the picture covers 200 by 25 before
    // it is rotated.
    EXPECT_EQ(logo->getContentSize(), Size(100, 50));
    EXPECT_FLOAT_EQ(logo->getScaleX(), 2);
    EXPECT_FLOAT_EQ(logo->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(logo->getRotation(), 15);
    EXPECT_EQ(logo->getOpacity(), 200);
    EXPECT_EQ(logo->getColor(), Color3B(255, 0, 0));

    auto* message = find<Text>(root, "message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getString(), "Are you sure?");
    EXPECT_FLOAT_EQ(message->getFontSize(), 30);
    EXPECT_EQ(message->getTextColor(), Color4B(0, 0, 255, 255));
    EXPECT_EQ(message->getTextHorizontalAlignment(), TextHAlignment::CENTER);

    auto* list = find<ScrollView>(root, "list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getContentSize(), Size(200, 300));
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 900));
    EXPECT_TRUE(list->isBounceEnabled());
    EXPECT_FALSE(list->isScrollBarEnabled());
    EXPECT_TRUE(list->isClippingEnabled());
    // The view is 300 high and its content 900, so an offset of 300 - 900 = -600 lines up their
    // top edges: the list starts at its top.
    EXPECT_EQ(list->getContentOffset(), Vec2(0, -600));
    auto* item = find<Button>(root, "item_1");
    ASSERT_NE(item, nullptr);
    // Children of a scroll view belong to its inner container, since that is the node that moves
    // when the list scrolls.
    EXPECT_EQ(item->getParent(), list->getInnerContainer());

    Node* box = Helper::findNodeByName(root, "photo_box");
    ASSERT_NE(box, nullptr);
    // This one is a plain node and no widget, so the lookup by name has to reach beyond widgets.
    EXPECT_EQ(dynamic_cast<Widget*>(box), nullptr);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->getContentSize(), Size(300, 400));
    EXPECT_EQ(box->getAnchorPoint(), Vec2(0.5f, 0.5f));

    auto* star = find<Sprite>(root, "star");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->getContentSize(), Size(100, 50));

    auto* off = find<Button>(root, "btn_off");
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->isEnabled());
    EXPECT_FALSE(off->isTouchEnabled());
    EXPECT_FALSE(off->isSwallowTouches());
}

TEST_F(LayoutReaderTest, AResizedRootLaysItsDockedWidgetsOutAgain)
{
    Node* root = LayoutReader::createNode(uitest::compiledLayout("screen"));
    ASSERT_NE(root, nullptr);
    // The root grows by 1136 - 960 = 176. A button docked to the top keeps its margin of 30, so
    // its y goes from 910 to 1086, while x stays because the width is unchanged.
    root->setContentSize(Size(640, 1136));
    Helper::doLayout(root);
    EXPECT_EQ(find<Button>(root, "btn_home")->getPosition(), Vec2(40, 1086));
    EXPECT_EQ(find<Panel>(root, "shade")->getContentSize(), Size(640, 1136));
}

TEST_F(LayoutReaderTest, ACentredWidgetStaysInTheMiddleOfAResizedRoot)
{
    std::ifstream in(uitest::layoutSource("centred"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    Node* compiled = LayoutReader::createNode(uitest::compiledLayout("centred"));
    Node* read = LayoutReader::createWidgetFromJsonString(text, "centred.json");
    // Both routes go through the same resize, since the docking information has to survive the
    // compiled form as well as the JSON text.
    for (Node* root : {compiled, read}) {
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(find<Button>(root, "box")->getPosition(), Vec2(320, 480));
        root->setContentSize(Size(720, 1386));
        Helper::doLayout(root);
        // Half of the new size: 720 / 2 = 360 and 1386 / 2 = 693.
        EXPECT_EQ(find<Button>(root, "box")->getPosition(), Vec2(360, 693));
        // A design-sized panel centred the same way keeps its children where the design puts them, centred.
        Node* play = find<Button>(root, "play");
        // The button's position is relative to its panel, so it is converted through the parent
        // before it is compared. The result lies 693 - 513 = 180 below the middle of the root.
        EXPECT_EQ(play->getParent()->convertToWorldSpace(play->getPosition()), Vec2(360, 513));
    }
}

// Names, kinds and the main properties of two trees, side by side.
void expectSameTree(Node* a, Node* b, const std::string& path)
{
    // The trace grows by one name per level, so a failure deep in the tree shows the path to the
    // node.
    SCOPED_TRACE(path);
    // A failed ASSERT returns from this call only; the caller goes on with the next sibling.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Taken on the objects rather than the pointers, typeid gives the dynamic type, so a Button on
    // one side and a Panel on the other fail here.
    EXPECT_EQ(typeid(*a), typeid(*b));
    EXPECT_EQ(a->getName(), b->getName());
    EXPECT_EQ(a->getTag(), b->getTag());
    EXPECT_EQ(a->getPosition(), b->getPosition());
    EXPECT_EQ(a->getContentSize(), b->getContentSize());
    EXPECT_EQ(a->getAnchorPoint(), b->getAnchorPoint());
    EXPECT_EQ(a->getScaleX(), b->getScaleX());
    EXPECT_EQ(a->getRotation(), b->getRotation());
    EXPECT_EQ(a->isVisible(), b->isVisible());
    EXPECT_EQ(a->getOpacity(), b->getOpacity());
    EXPECT_EQ(a->getColor(), b->getColor());
    EXPECT_EQ(a->getLocalZOrder(), b->getLocalZOrder());
    // Has to stop on a mismatch, because the loop below indexes both child lists with the count of
    // the first.
    ASSERT_EQ(a->getChildrenCount(), b->getChildrenCount());
    for (size_t i = 0; i < a->getChildrenCount(); ++i)
        expectSameTree(a->getChildren()[i], b->getChildren()[i], path + "/" + a->getChildren()[i]->getName());
}

TEST_F(LayoutReaderTest, AJsonWidgetFileReadsLikeItsCompiledLayout)
{
    Node* compiled = LayoutReader::createNode(uitest::compiledLayout("screen"));
    Widget* fromJson = LayoutReader::createWidgetFromJson(uitest::layoutSource("screen"));
    expectSameTree(compiled, fromJson, "screen");
}

TEST_F(LayoutReaderTest, BrokenLayoutFilesGiveNoTreeAndALineNamingThem)
{
    std::vector<uint8_t> good = uitest::readBytes(uitest::compiledLayout("screen"));
    ASSERT_GT(good.size(), 64u);
    std::vector<uint8_t> otherId = good;
    // Bytes 4 to 7 tell layout files from others. With only these changed the file must be refused
    // as a foreign one, not as a damaged one.
    std::memcpy(otherId.data() + 4, "ABCD", 4);
    std::vector<uint8_t> badOffset = good;
    badOffset[0] = 0xF0; // the root table points far outside the file
    badOffset[1] = 0xFF;
    std::string json = "{\"root\": {\"name\": \"x\"}}";
    // The field says holds the part of the message that each kind of damage must produce. Seven
    // bytes stop one short of the identifier's end, so the file counts as truncated. Half a file
    // still has its identifier, gets past that check and is refused as damaged.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"empty.csb", {}, "empty or truncated"},
        {"seven.csb", std::vector<uint8_t>(good.begin(), good.begin() + 7), "empty or truncated"},
        {"half.csb", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
         "damaged"},
        {"other.csb", otherId, "not a layout file"},
        {"source.csb", std::vector<uint8_t>(json.begin(), json.end()), "not a layout file"},
        {"offset.csb", badOffset, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = uitest::writeBytes(c.name, c.bytes);
        // A new capture for each case, so that a message from an earlier file cannot satisfy this
        // one.
        LogCapture log;
        EXPECT_EQ(LayoutReader::createNode(path), nullptr);
        EXPECT_EQ(LayoutReader::createTimeline(path), nullptr);
        EXPECT_TRUE(log.contains(path));
        EXPECT_TRUE(log.contains(c.says));
    }
    LogCapture log;
    EXPECT_EQ(LayoutReader::createNode("studio/none.csb"), nullptr);
    EXPECT_TRUE(log.contains("studio/none.csb"));
    EXPECT_TRUE(log.contains("not found"));
}

TEST_F(LayoutReaderTest, DamageAnywhereInALayoutIsSurvived)
{
    std::vector<uint8_t> good = uitest::readBytes(uitest::compiledLayout("screen"));
    ASSERT_FALSE(good.empty());
    LogCapture log;
    // The fixed seed gives the same patterns on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Every refusal names the file in a log line; a silent null would hide the damage.
    size_t refused = 0, silent = 0;
    for (size_t i = 0; i < good.size(); ++i) {
        // Each byte is damaged in three ways, one at a time: all bits flipped, only the top bit
        // flipped, and a random pattern. A byte 0x04 becomes 0xFB, then 0x84.
        for (uint8_t pattern : {uint8_t(0xFF), uint8_t(0x80), static_cast<uint8_t>(random())}) {
            std::vector<uint8_t> bytes = good;
            bytes[i] ^= pattern;
            log.clear();
            Node* n = LayoutReader::createNodeFromBuffer(bytes.data(), bytes.size(), "flipped.csb");
            if (!n && !log.contains("flipped.csb")) ++silent;
            // Cleared between the two readers, or the message from the node reader would hide a
            // silent null from the timeline reader.
            log.clear();
            Timeline* t = LayoutReader::createTimelineFromBuffer(bytes.data(), bytes.size(), "flipped.csb");
            if (!t && !log.contains("flipped.csb")) ++silent;
            if (!n) ++refused;
            // Some damage leaves a file that still reads. Its tree and timeline are then run for a
            // moment, because a bad value may do harm only when it is used.
            if (n && t) {
                n->runAction(t);
                t->play("in", true);
                t->step(0.3f);
                n->stopAllActions();
            }
        }
        // The trees and timelines wait in the autorelease pool. Emptying it once per 64 bytes
        // keeps at most 64 x 3 = 192 of each alive, instead of those of the whole file.
        if (i % 64 == 0) AutoreleasePool::instance().clear();
    }
    AutoreleasePool::instance().clear();
    EXPECT_EQ(silent, 0u);
    // Guards the test itself: had nothing been refused, the count of silent refusals would be 0
    // without proving anything.
    EXPECT_GT(refused, 0u) << "the layout's verification never refused a damaged file";
}

TEST_F(LayoutReaderTest, BrokenWidgetFilesGiveNoTreeAndSayWhere)
{
    // Errors inside the tree must name the field, and where a node name is expected too, it is
    // that of the node at fault: 't' for the child, not its parent. The number 1e99999 is too
    // large for a double and is refused as invalid JSON. A root without a type is a plain node,
    // which a function returning a Widget cannot hand out.
    struct Case {
        const char* name;
        const char* text;
        const char* says;
    } cases[] = {
        {"not_json.json", "{\"root\": {\"name\": ", "not valid JSON"},
        {"huge_number.json", "{\"root\": {\"type\": \"Panel\", \"rotation\": 1e99999}}", "not valid JSON"},
        {"no_root.json", "{\"widget\": {}}", "\"root\""},
        {"list.json", "[1, 2]", "\"root\""},
        {"wrong_kind.json", "{\"root\": {\"type\": \"Panel\", \"name\": \"p\", \"opacity\": \"high\"}}",
         "node 'p': field 'opacity'"},
        {"bad_type.json", "{\"root\": {\"type\": \"Buton\", \"name\": \"b\"}}", "field 'type' should be one of"},
        {"bad_child.json", "{\"root\": {\"type\": \"Panel\", \"children\": [{\"type\": \"Text\", \"name\": \"t\", "
                           "\"position\": {\"x\": 1}}]}}",
         "node 't': field 'position'"},
        {"bad_dock.json", "{\"root\": {\"type\": \"Panel\", \"name\": \"p\", \"dock\": \"Left Middle\"}}",
         "field 'dock'"},
        {"plain_root.json", "{\"root\": {\"name\": \"n\"}}", "plain node, not a widget"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = uitest::writeText(c.name, c.text);
        LogCapture log;
        EXPECT_EQ(LayoutReader::createWidgetFromJson(path), nullptr);
        EXPECT_TRUE(log.contains(path));
        EXPECT_TRUE(log.contains(c.says));
    }
    LogCapture log;
    EXPECT_EQ(LayoutReader::createWidgetFromJson("studio/none.json"), nullptr);
    EXPECT_TRUE(log.contains("studio/none.json"));
}

TEST_F(LayoutReaderTest, AnUnknownFieldIsLoggedAndTheRestRead)
{
    // A wrong value in a known field refuses the whole file, but an unknown field costs only a log
    // line: the opacity that follows it is still read.
    std::string path = uitest::writeText(
        "extra.json", "{\"root\": {\"type\": \"Panel\", \"name\": \"p\", \"colour\": {\"r\": 1}, \"opacity\": 9}}");
    LogCapture log;
    Widget* w = LayoutReader::createWidgetFromJson(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getOpacity(), 9);
    EXPECT_TRUE(log.contains("unknown field 'colour'"));
}

TEST_F(LayoutReaderTest, AMissingPictureLeavesTheWidgetWithoutIt)
{
    LogCapture log;
    Node* root = LayoutReader::createNode(uitest::compiledLayout("bare"));
    ASSERT_NE(root, nullptr);
    auto* b = find<Button>(root, "btn_missing");
    ASSERT_NE(b, nullptr) << "the widget is there, so the game can still find it";
    // The button keeps no trace of the picture it could not load. The log names both the picture
    // and the layout that asked for it.
    EXPECT_EQ(b->getNormalFile(), "");
    EXPECT_TRUE(log.contains("ui/missing.png"));
    EXPECT_TRUE(log.contains(uitest::compiledLayout("bare")));
}

TEST_F(LayoutReaderTest, PathsThatLeaveTheAssetTreeAreRefused)
{
    // The picture really exists, so an empty file name below means that the path was refused and
    // not merely that nothing was found.
    uitest::writePng("../outside.png", 4, 4, Color4B(1, 2, 3, 255));
    // Three ways out: a leading "..", a ".." too many after a folder (ui/.. is the root again, and
    // the next one leaves it), and an absolute path.
    for (const char* image : {"../outside.png", "ui/../../outside.png", "/etc/hostname"}) {
        SCOPED_TRACE(image);
        std::string path = uitest::writeText(
            "escape.json", std::string("{\"root\": {\"type\": \"ImageView\", \"name\": \"v\", \"image\": \"") +
                               image + "\"}}");
        LogCapture log;
        auto* v = dynamic_cast<ImageView*>(LayoutReader::createWidgetFromJson(path));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getFile(), "");
        EXPECT_TRUE(log.contains("not inside the asset tree"));
    }
    // Two dots climb only when they are a whole part of the path; inside a name such as "a..b"
    // they are ordinary characters, and spaces are allowed too.
    EXPECT_TRUE(layout::isSafeAssetPath("ui/a..b/c.png"));
    EXPECT_TRUE(layout::isSafeAssetPath("sound/darling dress/So cute.mp3"));
}

TEST_F(LayoutReaderTest, ALayoutWithoutATimelineGivesAnEmptyOne)
{
    // Null is kept for files that cannot be read. A layout without animations gives a timeline
    // that can be run like any other, and playing a name on it only logs.
    Timeline* t = LayoutReader::createTimeline(uitest::compiledLayout("bare"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getDuration(), 0);
    EXPECT_TRUE(t->getAnimationNames().empty());
    Node* root = LayoutReader::createNode(uitest::compiledLayout("bare"));
    scene()->addChild(root);
    root->runAction(t);
    LogCapture log;
    t->play("in", false);
    EXPECT_FALSE(t->isPlaying());
    EXPECT_TRUE(log.contains("no animation 'in'"));
}

TEST_F(LayoutReaderTest, TheDocumentedExampleCompilesAndLoads)
{
    Node* root = LayoutReader::createNode(uitest::compiledLayout("doc_example"));
    ASSERT_NE(root, nullptr);
    EXPECT_NE(find<Button>(root, "btn_yes"), nullptr);
    EXPECT_NE(find<Button>(root, "btn_no"), nullptr);
    Timeline* t = LayoutReader::createTimeline(uitest::compiledLayout("doc_example"));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isAnimationInfoExists("in"));
    EXPECT_TRUE(t->isAnimationInfoExists("out"));
    // This example is read as JSON from the source tree, so the documentation is covered for both
    // routes.
    Widget* w = LayoutReader::createWidgetFromJson(uitest::sourceDir() + "/tests/engine/layouts/doc_widgets.json");
    ASSERT_NE(w, nullptr);
}

} // namespace
