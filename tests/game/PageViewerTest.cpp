/*
 * Checks a paged strip of items with page dots by feeding it touches and clock ticks and reading
 * back positions, clicks and drawn pixels. The fixture's strip() builds a viewer in a running
 * scene, records its items in creation order and collects its clicks, while swipe() and
 * markedDot() drive and read it. Pages are counted from 1 when they are passed in to addItem,
 * setPage, scrollToPage and getItem, but from 0 in click reports, getCurPageIndex and getPages, so
 * expected numbers differ by one between the two sides.
 */
#include "tests/game/GameTestEnv.h"
#include "tests/support/Pixels.h"

#include "Classes/myComponent/PageViewer.h"

#include <cmath>

using namespace eng;

namespace {

const char* const kIcon = "content/naildesign/gem/icon/1.png"; // 110 x 110

class PageViewerTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        gametest::GameTest::SetUp();
        scene = Scene::create();
        testenv::runScene(scene);
    }
    // A strip at (320, 200) with items on the given pages (1-based), dots set.
    PageViewer* strip(const std::vector<int>& pages)
    {
        PageViewer* s = PageViewer::create(137);
        // The position is the strip's middle: 640 by 137 points around (320, 200) reach from 0 to
        // 640 across and from 131.5 to 268.5 upwards. The 110 point icons end at 241.5, which
        // leaves y 260 inside the strip but above them.
        s->setPosition(320, 200);
        for (int p : pages) {
            Sprite* item = Sprite::create(kIcon);
            s->addItem(item, p);
            items.push_back(item);
        }
        s->setIndicate("content/point_1.png", "content/point_2.png");
        s->setItemClickDelegate([this](Ref* item, int page, int index) { clicks.push_back({item, page, index}); });
        scene->addChild(s);
        testenv::frame();
        return s;
    }
    // The strip's top, above the items: a press there is on no item.
    static float freeY() { return 200 + 60; }
    // Drags horizontally by dx in moves of at most 5 points, then lifts.
    static void swipe(float x0, float dx, float y = freeY(), bool lift = true)
    {
        testenv::touchBegin(Vec2(x0, y));
        // A dx of -160 gives 32 moves of 5 points, and -32 gives 7 moves of about 4.6. A dx of 0
        // still sends one move in place.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(dx) / 5)));
        for (int i = 1; i <= steps; ++i) testenv::touchMove(Vec2(x0 + dx * i / steps, y));
        // Without the lift the finger stays down, so a test can read the pages in mid-drag and has
        // to send the touch end itself.
        if (lift) testenv::touchEnd(Vec2(x0 + dx, y));
    }
    static int markedDot(PageViewer* s)
    {
        // Stays -1 when no dot wears a visible mark; a second visible mark fails the check below.
        int marked = -1;
        for (size_t i = 0; i < s->getDots().size(); ++i)
            if (s->getDots()[i]->getChildByTag(PageViewer::kDotMarkTag)->isVisible()) {
                EXPECT_EQ(marked, -1) << "one mark only";
                marked = static_cast<int>(i);
            }
        return marked;
    }
    struct Click {
        Ref* item;
        int page, index;
    };
    Scene* scene = nullptr;
    // Plain pointers that are not retained here. They pile up over several strip() calls, so a
    // test that builds strips in a loop clears them once the strip is removed, and items[1] again
    // means the newest strip's second item.
    std::vector<Sprite*> items;
    std::vector<Click> clicks;
};

TEST_F(PageViewerTest, ItemsStandInEqualColumnsOnTheirPagesFoot)
{
    PageViewer* s = strip({1, 1, 1, 2, 3, 3});
    EXPECT_EQ(s->getPageCount(), 3);
    EXPECT_EQ(s->getContentSize(), Size(640, 137));
    const float w = 640;
    for (int i = 0; i < 3; ++i) {
        // Three items share 640 points in columns of 213.3, with centres at 106.7, 320 and 533.3.
        EXPECT_NEAR(items[i]->getPositionX(), w / 6 * (2 * i + 1), 1e-3);
        EXPECT_EQ(items[i]->getPositionY(), 0);
        EXPECT_EQ(items[i]->getAnchorPoint(), Vec2(0.5f, 0));
    }
    EXPECT_NEAR(items[3]->getPositionX(), w / 2, 1e-3);
    // Second of two items on page 3: columns of 320 put its centre at 480, measured from its own
    // page's left edge.
    EXPECT_NEAR(items[5]->getPositionX(), w * 3 / 4, 1e-3);
    EXPECT_EQ(s->getPages()[1]->getPositionX(), w);
    // getItem counts both page and item from 1 and gives null past the last page; getPageItemIndex
    // counts both from 0 and gives -1 for an item of another page.
    EXPECT_EQ(s->getItem(3, 2), items[5]);
    EXPECT_EQ(s->getItem(4, 1), nullptr);
    EXPECT_EQ(s->getPageItemIndex(0, items[2]), 2);
    EXPECT_EQ(s->getPageItemIndex(1, items[2]), -1);
}

// The turn is decided by the distance at release against 64 points, a tenth of 640: a drag of 64
// turns and one of 60 does not. At either end the glide returns to the same page.
TEST_F(PageViewerTest, AReleaseTurnsAPageBeyondATenthOfTheWidthAndElseSnapsBack)
{
    struct Case {
        int from;   // 1-based page resting before the drag
        float dx;
        int to;     // 0-based page after the glide
    } cases[] = {
        {1, -160, 1},   // a quarter to the left
        {1, -32, 0},    // a twentieth snaps back
        {1, -64, 1},    // exactly a tenth turns
        {1, -60, 0},
        {2, 160, 0},
        {2, -160, 2},
        {1, 160, 0},    // no page before the first
        {3, -160, 2},   // none after the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.from << " dragged " << c.dx);
        PageViewer* s = strip({1, 2, 3});
        s->setPage(c.from);
        testenv::frame();
        swipe(320, c.dx);
        EXPECT_TRUE(s->isAutoScrolling());
        // The page index changes at the release, before the glide has moved anything; the dots are
        // read after the glide.
        EXPECT_EQ(s->getCurPageIndex(), c.to);
        const double took = gametest::tickUntil([s] { return !s->isAutoScrolling(); }, 1);
        // Frames are whole, so the 0.2 second glide may be measured up to one and a half frames
        // off.
        EXPECT_NEAR(took, 0.2, 1.5 / 60);
        EXPECT_NEAR(s->getPages()[c.to]->getPositionX(), 0, 1e-2);
        EXPECT_EQ(markedDot(s), c.to);
        EXPECT_TRUE(clicks.empty());
        // The next case's strip takes the same place, so this one has to be gone before new
        // touches are sent there.
        s->removeFromParent();
        items.clear();
    }
}

TEST_F(PageViewerTest, DragsStopHalfAPageBeyondEitherEnd)
{
    PageViewer* s = strip({1, 2, 3});
    s->setPage(3);
    testenv::frame();
    // The finger travels 500 points, but the page follows for 320, half the width. The finger
    // stays down so that the limit is read before the glide back begins.
    swipe(600, -500, freeY(), false);
    EXPECT_NEAR(s->getPages()[2]->getPositionX(), -320, 1e-3) << "its right edge met the strip's left edge";
    testenv::touchEnd(Vec2(100, freeY()));
    testenv::tick(0.3);
    EXPECT_EQ(s->getCurPageIndex(), 2);
    EXPECT_NEAR(s->getPages()[2]->getPositionX(), 0, 1e-2);

    s->setPage(1);
    testenv::frame();
    // The same limit at the other end, with the finger still down.
    swipe(40, 500, freeY(), false);
    EXPECT_NEAR(s->getPages()[0]->getPositionX(), 320, 1e-3);
    testenv::touchEnd(Vec2(540, freeY()));
    testenv::tick(0.3);
    EXPECT_NEAR(s->getPages()[0]->getPositionX(), 0, 1e-2);
}

TEST_F(PageViewerTest, ASinglePageDoesNotMove)
{
    PageViewer* s = strip({1, 1});
    swipe(320, -200);
    // Read once straight after the lift and once after the time a glide would take, so neither the
    // drag nor a later snap may shift the page.
    EXPECT_EQ(s->getPages()[0]->getPositionX(), 0);
    testenv::tick(0.3);
    EXPECT_EQ(s->getPages()[0]->getPositionX(), 0);
    EXPECT_EQ(markedDot(s), 0);
}

// The limit applies to the step between two events and not to the whole path: sixteen steps of 5
// points add up to 80 and still tap, while 5, 10, 30 ends with a step of 20 and turns into a drag.
TEST_F(PageViewerTest, APressOnAnItemIsATapUnlessOneMoveGoesMoreThanTenPointsSideways)
{
    struct Case {
        const char* name;
        std::vector<float> moves; // x of each move event
        bool tap;
    } cases[] = {
        {"still", {}, true},
        {"ten points at once", {10}, true},
        {"eleven points at once", {11}, false},
        {"a slow swipe of many small moves", {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80}, true},
        {"small moves, then a long one", {5, 10, 30}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        PageViewer* s = strip({1, 1, 1, 2});
        Sprite* second = items[1];
        // The item is anchored at the middle of its foot, so 50 points up is well inside the 110
        // point icon.
        const Vec2 at = second->getParent()->convertToWorldSpace(second->getPosition() + Vec2(0, 50));
        testenv::touchBegin(at);
        // Half opacity marks a press that still counts as a tap; it goes back to 255 as soon as a
        // long step cancels the tap, or else at the lift.
        EXPECT_EQ(second->getOpacity(), 127);
        for (float dx : c.moves) testenv::touchMove(at + Vec2(-dx, 0));
        EXPECT_EQ(second->getOpacity(), c.tap ? 127 : 255);
        // Lifts where the last move ended, so the lift itself brings no extra distance.
        testenv::touchEnd(at + Vec2(c.moves.empty() ? 0 : -c.moves.back(), 0));
        EXPECT_EQ(second->getOpacity(), 255);
        if (c.tap) {
            ASSERT_EQ(clicks.size(), 1u);
            EXPECT_EQ(clicks[0].item, second);
            EXPECT_EQ(clicks[0].page, 0);
            EXPECT_EQ(clicks[0].index, 1);
            EXPECT_EQ(s->getPages()[0]->getPositionX(), 0) << "a tap leaves the pages where they are";
        } else {
            EXPECT_TRUE(clicks.empty());
            // Read before another frame runs, while the glide back has not yet taken the dragged
            // distance away.
            EXPECT_LT(s->getPages()[0]->getPositionX(), 0) << "the pages were dragged";
        }
        s->removeFromParent();
        items.clear();
    }
}

TEST_F(PageViewerTest, TheEntryGlideFromTheLastPageToTheFirstTakesItsDuration)
{
    PageViewer* s = strip({1, 1, 1, 2, 3, 3});
    s->setPage(3);
    testenv::frame();
    EXPECT_EQ(markedDot(s), 2);
    std::vector<int> done;
    s->scrollToPage(1, 1.0f, [&done](int page) { done.push_back(page); });
    testenv::tick(0.5);
    // Page 1 starts two widths to the left, at -1280, and ends at 0, so half the time puts it near
    // -640. A frame covers about 21 points at this speed, hence the wide tolerance.
    EXPECT_NEAR(s->getPages()[0]->getPositionX(), -640, 15) << "half way";
    EXPECT_EQ(markedDot(s), 2) << "the dots follow at the end";
    const double took = gametest::tickUntil([s] { return !s->isAutoScrolling(); }, 1);
    EXPECT_NEAR(0.5 + took, 1.0, 2.0 / 60);
    EXPECT_NEAR(s->getPages()[0]->getPositionX(), 0, 1e-2);
    EXPECT_EQ(markedDot(s), 0);
    // One more frame may pass before the callback is checked. It is given the page as it was asked
    // for, counted from 1.
    testenv::frame();
    EXPECT_EQ(done, std::vector<int>{1});

    // Out-of-range pages and negative durations are ignored; zero jumps.
    s->scrollToPage(0, 1.0f, nullptr);
    s->scrollToPage(4, 1.0f, nullptr);
    s->scrollToPage(2, -1.0f, nullptr);
    EXPECT_FALSE(s->isAutoScrolling());
    s->scrollToPage(2, 0.f, [&done](int page) { done.push_back(page); });
    // With a duration of zero the callback has already run when scrollToPage returns; the position
    // is read a frame later.
    EXPECT_EQ(done.back(), 2);
    testenv::frame();
    EXPECT_EQ(s->getPages()[1]->getPositionX(), 0);
}

TEST_F(PageViewerTest, ATapDuringAGlideOpensTheItemUnderTheFinger)
{
    PageViewer* s = strip({1, 1, 1, 2, 3, 3});
    s->setPage(3);
    testenv::frame();
    s->scrollToPage(1, 1.0f, nullptr);
    testenv::tick(0.5); // page 2 is about in view now
    Sprite* sticker = items[3];
    const Vec2 at = sticker->getParent()->convertToWorldSpace(sticker->getPosition() + Vec2(0, 50));
    // The glide must have brought the item onto the screen, or the tap below would prove nothing.
    ASSERT_GT(at.x, 0);
    ASSERT_LT(at.x, 640);
    testenv::tap(at);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, sticker);
    // The click names the item's own page, although the glide is heading for page 0.
    EXPECT_EQ(clicks[0].page, 1);
    EXPECT_EQ(clicks[0].index, 0);
}

TEST_F(PageViewerTest, DotsSitCentredOnTheFootAndAMissingPictureLeavesNone)
{
    PageViewer* s = strip({1, 2, 3});
    ASSERT_EQ(s->getDots().size(), 3u);
    // A row in the middle of the screen on the strip's foot, the dots 20 apart.
    std::vector<Rect> dots;
    for (Sprite* dot : s->getDots()) dots.push_back(testenv::worldBox(dot));
    const float foot = testenv::worldBox(s).getMinY();
    EXPECT_NEAR((dots.front().getMinX() + dots.back().getMaxX()) / 2, 320, 1e-3);
    for (size_t i = 0; i < dots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(dots[i].getMinY(), foot, 1e-3);
        if (i > 0) {
            EXPECT_NEAR(dots[i].getMinX() - dots[i - 1].getMaxX(), 20, 1e-3);
        }
    }
    EXPECT_EQ(markedDot(s), 0);
    // Drawn over the first page's item, which stands behind all three: the first
    // dot wears the mark, the others are plain.
    auto picture = [](const std::string& file) {
        auto* image = new Image();
        EXPECT_TRUE(image->initWithImageFile(FileUtils::getInstance()->fullPathForFilename(file))) << file;
        image->autorelease();
        return image;
    };
    Image *plain = picture("content/point_1.png"), *mark = picture("content/point_2.png"), *icon = picture(kIcon);
    auto over = [](const Color4B& top, const Color4B& under) {
        // Straight alpha blending in whole numbers: 200 at alpha 128 over 100 gives (25600 +
        // 12700) / 255 = 150.
        auto mix = [&](uint8_t t, uint8_t u) { return static_cast<uint8_t>((t * top.a + u * (255 - top.a)) / 255); };
        return Color4B(mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 255);
    };
    const Rect item = testenv::worldBox(items.front());
    Image frame;
    ASSERT_TRUE(testenv::readFrame(frame));
    // Each dot's rim on its left, and the first dot's middle.
    auto expectSeen = [&](const Image& top, int topX, int topY, const Rect& dot, const char* what) {
        const int x = static_cast<int>(dot.getMinX()) + topX, y = static_cast<int>(dot.getMinY()) + topY;
        // The icon's pixel under the dot is found by taking the item's lower left corner off the
        // screen point.
        const Color4B under =
            pixels::at(*icon, x - static_cast<int>(item.getMinX()), y - static_cast<int>(item.getMinY()));
        const Color4B expected = over(pixels::at(top, topX, topY), under), seen = testenv::framePixel(frame, x, y);
        EXPECT_TRUE(pixels::nearRgb(seen, expected, 10))
            << what << ": " << pixels::str(seen) << ", expected " << pixels::str(expected);
    };
    const int rimX = 2, midY = plain->getHeight() / 2;
    for (size_t i = 0; i < dots.size(); ++i)
        expectSeen(*plain, rimX, midY, dots[i], ("rim of dot " + std::to_string(i)).c_str());
    // The mark's box is built from its own picture size around the dot's centre, so the two
    // pictures need not be equally large.
    const Rect markBox(dots[0].getMidX() - mark->getWidth() / 2.f, dots[0].getMidY() - mark->getHeight() / 2.f,
                       mark->getWidth(), mark->getHeight());
    expectSeen(*mark, mark->getWidth() / 2, mark->getHeight() / 2, markBox, "the mark");

    LogCapture logs;
    // This strip is never put on a scene; the log line and the empty dot list are there right
    // after the call.
    PageViewer* bare = PageViewer::create(137);
    bare->addItem(Sprite::create(kIcon));
    bare->setIndicate("content/no_dot.png", "content/point_2.png");
    EXPECT_TRUE(logs.contains("not found img:content/no_dot.png"));
    EXPECT_TRUE(bare->getDots().empty());
}

TEST_F(PageViewerTest, HiddenStripsAndPressesOutsideAreNotTaken)
{
    PageViewer* s = strip({1, 2});
    LayerColor* under = LayerColor::create(Color4B(0, 0, 0, 0), 640, 960);
    scene->addChild(under, -1);
    testenv::TouchesBelow below(under);
    // y 500 is above the strip, so the layer underneath gets this touch; the next tap at y 260 is
    // inside and must not raise its count.
    testenv::tap(Vec2(320, 500));
    EXPECT_EQ(below.count(), 1);
    testenv::tap(Vec2(320, freeY()));
    EXPECT_EQ(below.count(), 1) << "every press inside is swallowed";
    s->setVisible(false);
    testenv::tap(Vec2(320, freeY()));
    EXPECT_EQ(below.count(), 2);
}

} // namespace
