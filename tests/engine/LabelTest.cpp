/*
 * Checks labels from two sides: by the size, line count, texture and font file a label reports,
 * and by the pixels it leaves in a frame. The pixel tests place one label on black with its corner
 * at a known point, run that scene, read the frame back and scan one colour channel for the box of
 * lit pixels. On black, whatever is lit comes from the label. Expected sizes are loose ranges or
 * another label's measurements, because exact glyph shapes belong to the font.
 */
#include "tests/support/Pixels.h"

#include <filesystem>

using namespace eng;

namespace {

class LabelTest : public testenv::EngineTest {};

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The bounds start inside out, so the first lit pixel sets all four through min and max. They are
// inclusive, and with nothing lit they keep their start values, so any() has to be asked before
// they are used.
struct Ink {
    int left = 100000, right = -1, bottom = 100000, top = -1;
    int count = 0;
    bool any() const { return count > 0; }
};

// Where a channel is lit (above 128) inside a rectangle of the frame.
Ink inkIn(const pixels::Picture& frame, Rect r, int channel)
{
    Ink ink;
    // The far edges are left out: Rect(100, 300, 300, 60) visits x 100..399 and y 300..359. The
    // rectangle must lie within the frame, since at() indexes without checking.
    for (int y = static_cast<int>(r.getMinY()); y < static_cast<int>(r.getMaxY()); ++y)
        for (int x = static_cast<int>(r.getMinX()); x < static_cast<int>(r.getMaxX()); ++x) {
            Color4B c = pixels::at(frame, x, y);
            int v = channel == 0 ? c.r : channel == 1 ? c.g : c.b;
            // Faint antialiased edge pixels drop out here, so the box can be slightly tighter than
            // the glyphs.
            if (v <= 128) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::min(ink.bottom, y);
            ink.top = std::max(ink.top, y);
            ++ink.count;
        }
    return ink;
}

// A black scene showing the label with its lower-left corner at (x, y).
pixels::Picture show(Label* label, float x = 100, float y = 300)
{
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B::BLACK));
    // With this anchor the content box starts exactly at (x, y), so callers can hand the same
    // numbers to inkIn.
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(x, y);
    scene->addChild(label);
    testenv::runScene(scene);
    return pixels::frame();
}

TEST_F(LabelTest, ContentSizeIsRightAsSoonAsASetterReturns)
{
    // No scene runs in this test, so none of these sizes can come from a draw.
    Label* label = Label::createWithTTF("Hello", "", 24);
    Size one = label->getContentSize();
    EXPECT_GT(one.width, 40);
    EXPECT_LT(one.width, 90);
    EXPECT_GE(one.height, 24);
    EXPECT_LE(one.height, 32);
    EXPECT_EQ(label->getStringNumLines(), 1);

    label->setString("Hello Hello");
    // Two words and the space between them come to more than twice one word.
    EXPECT_GT(label->getContentSize().width, one.width * 2);
    EXPECT_EQ(label->getContentSize().height, one.height);

    // Back to the one word first, so that only the font size differs from the first measurement.
    label->setString("Hello");
    label->setFontSize(48);
    EXPECT_NEAR(label->getContentSize().width, one.width * 2, 4);
    EXPECT_NEAR(label->getContentSize().height, one.height * 2, 3);

    label->setString("Hello\nthere");
    EXPECT_EQ(label->getStringNumLines(), 2);
    // The font size is still 48: two lines, each twice as high as the first, make four times its
    // height.
    EXPECT_NEAR(label->getContentSize().height, one.height * 4, 6);

    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    EXPECT_EQ(label->getTexture(), nullptr);
    // Fixed dimensions are reported as the content size even while the label has no texture.
    label->setDimensions(120, 40);
    EXPECT_EQ(label->getContentSize(), Size(120, 40));
}

TEST_F(LabelTest, WrapsBetweenWordsAtTheWidth)
{
    const std::vector<std::string> words = {"one", "two", "three", "four", "five", "six", "seven"};
    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
    Label* label = Label::createWithTTF(text, "", 20);
    // Measured before a width is set, so this is the height of a single line.
    float oneLine = label->getContentSize().height;
    label->setDimensions(100, 0);
    // Greedy by whole words: a line takes the next word while it still fits.
    auto width = [](const std::string& s) { return Label::createWithTTF(s, "", 20)->getContentSize().width; };
    int expected = 0;
    std::string line;
    for (const auto& w : words) {
        std::string candidate = line.empty() ? w : line + " " + w;
        // The first word of a line is taken without measuring, so a break never leaves an empty
        // line behind. A candidate exactly 100 wide still fits.
        if (!line.empty() && width(candidate) > 100) {
            ++expected;
            line = w;
        } else {
            line = candidate;
        }
    }
    // The loop counts a line when it is closed; the one still being filled is added here.
    ++expected;
    EXPECT_GT(expected, 2);
    EXPECT_EQ(label->getStringNumLines(), expected);
    EXPECT_EQ(label->getContentSize().width, 100);
    EXPECT_NEAR(label->getContentSize().height, oneLine * expected, 2);

    label->setTextColor(Color4B(255, 0, 0, 255));
    pixels::Picture frame = show(label);
    // The scan starts 10 pixels outside the label's box, which spans x 100..199, so text spilling
    // over the left or right edge is caught below.
    Ink ink = inkIn(frame, Rect(90, 290, 200, label->getContentSize().height + 20), 0);
    ASSERT_TRUE(ink.any());
    EXPECT_GE(ink.left, 100);
    EXPECT_LT(ink.right, 200);
    EXPECT_GT(ink.top - ink.bottom, oneLine * (expected - 1)) << "drawn over all its lines";

    // A word longer than the width breaks where it must.
    label->setString("abcdefghijklmnopqrstuvwxyz");
    EXPECT_GT(label->getStringNumLines(), 1);
}

TEST_F(LabelTest, DrawsInItsColourWhereItsAlignmentSays)
{
    struct Case {
        TextHAlignment align;
        const char* name;
    };
    for (Case c : {Case{TextHAlignment::LEFT, "left"}, Case{TextHAlignment::CENTER, "centre"},
                   Case{TextHAlignment::RIGHT, "right"}}) {
        SCOPED_TRACE(c.name);
        Label* label = Label::createWithTTF("IIII", "", 30);
        label->setTextColor(Color4B(0, 255, 0, 255));
        label->setDimensions(300, 60);
        label->setAlignment(c.align, TextVAlignment::CENTER);
        pixels::Picture frame = show(label);
        Ink ink = inkIn(frame, Rect(100, 300, 300, 60), 1);
        ASSERT_TRUE(ink.any());
        // The last column of the box is 100 + 300 - 1 = 399, so a gap of 0 means ink touching the
        // edge.
        int leftGap = ink.left - 100, rightGap = 399 - ink.right;
        if (c.align == TextHAlignment::LEFT) {
            EXPECT_LT(leftGap, 8);
        } else if (c.align == TextHAlignment::RIGHT) {
            EXPECT_LT(rightGap, 8);
        } else {
            EXPECT_NEAR(leftGap, rightGap, 8);
        }
        int bottomGap = ink.bottom - 300, topGap = 359 - ink.top;
        EXPECT_NEAR(bottomGap, topGap, 10) << "centred vertically";
        // Inside a stroke the colour is the text colour.
        Color4B core = pixels::at(frame, ink.left + 1, (ink.bottom + ink.top) / 2);
        EXPECT_PIXEL_NEAR(core, Color4B(0, 255, 0, 255), 40);
        EXPECT_EQ(inkIn(frame, Rect(100, 300, 300, 60), 0).count, 0) << "no other colour";
    }
}

TEST_F(LabelTest, OutlineWidensTheTextAndShowsItsColour)
{
    Label* plain = Label::createWithTTF("O", "", 40);
    Label* outlined = Label::createWithTTF("O", "", 40);
    outlined->enableOutline(Color4B(0, 0, 255, 255), 3);
    Size plainSize = plain->getContentSize(); // plain is gone with the next frame
    // An outline of 3 adds 3 on both sides of each axis, hence 6.
    EXPECT_EQ(outlined->getContentSize().width, plainSize.width + 6);
    EXPECT_EQ(outlined->getContentSize().height, plainSize.height + 6);

    outlined->setTextColor(Color4B(255, 0, 0, 255));
    pixels::Picture frame = show(outlined);
    Rect box(100, 300, outlined->getContentSize().width, outlined->getContentSize().height);
    // Fill and outline use different channels, so one frame yields a separate box for each.
    Ink red = inkIn(frame, box, 0), blue = inkIn(frame, box, 2);
    ASSERT_TRUE(red.any());
    ASSERT_TRUE(blue.any());
    EXPECT_LT(blue.left, red.left) << "the outline lies around the text";
    EXPECT_GT(blue.right, red.right);

    outlined->disableEffect();
    EXPECT_EQ(outlined->getContentSize(), plainSize);
}

TEST_F(LabelTest, AFontFileComesThroughTheSearchPathsOrFallsBackWithALogLine)
{
    std::string dir = testenv::scratchDir() + "/fonts";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", dir + "/mono.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    // This file is found but cannot be read as a font, while the missing one already fails at the
    // lookup.
    FileUtils::getInstance()->writeStringToFile("not a font", dir + "/broken.ttf");
    // FileUtils is shared, so its paths are kept here and put back at the end. Between the two
    // stand only EXPECT checks, which do not leave the test early.
    std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();
    FileUtils::getInstance()->addSearchPath(dir);

    Label* proportional = Label::createWithTTF("iiii", "", 30);
    Label* mono = Label::createWithTTF("iiii", "mono.ttf", 30);
    EXPECT_EQ(mono->getUsedFontFile(), dir + "/mono.ttf");
    // A fixed-pitch font gives the narrow i a full cell, so a wider result shows the other font in
    // use.
    EXPECT_GT(mono->getContentSize().width, proportional->getContentSize().width) << "the font really changed";

    for (const char* bad : {"missing/nothing.ttf", "broken.ttf"}) {
        SCOPED_TRACE(bad);
        // A fresh capture for each name, so the first failure's line cannot satisfy the second
        // check.
        LogCapture logs;
        Label* fallback = Label::createWithTTF("iiii", bad, 30);
        EXPECT_TRUE(logs.contains(bad));
        EXPECT_EQ(fallback->getUsedFontFile(), kDejaVu);
        EXPECT_EQ(fallback->getContentSize(), proportional->getContentSize());
    }
    // A system font name is no file: the default, quietly.
    LogCapture logs;
    Label* system = Label::createWithSystemFont("iiii", "Arial", 30);
    EXPECT_EQ(system->getUsedFontFile(), kDejaVu);
    EXPECT_TRUE(logs.lines().empty());
    FileUtils::getInstance()->setSearchPaths(searchPaths);
}

TEST_F(LabelTest, TextOfAnyBytesLaysOutWithoutFailing)
{
    Label* accented = Label::createWithTTF("\xC3\xA9t\xC3\xA9", "", 20); // "été"
    Label* plain = Label::createWithTTF("ete", "", 20);
    EXPECT_NEAR(accented->getContentSize().width, plain->getContentSize().width, 2) << "two bytes, one letter";
    // 0xFF occurs nowhere in UTF-8, and 0xC3 opens a two-byte sequence that the text ends before
    // completing.
    Label* broken = Label::createWithTTF(std::string("a\xFF\xC3", 3), "", 20);
    EXPECT_GT(broken->getContentSize().width, 0);
    EXPECT_NE(broken->getTexture(), nullptr);
}

} // namespace
