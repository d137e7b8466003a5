/*
 * Drives a grid view with simulated touches and timed frames, then checks cell positions, scroll
 * offset, opacity, reported clicks and drawn pixels. Cells reach the grid through an adapter, and
 * the grid lays them out in a container that it moves to scroll. Offsets start at 0 and run to a
 * positive maximum in a vertical grid, but to a negative one in a horizontal grid. Most tests run
 * a frame between setting cells and touching them, and world points must be worked out after the
 * layout they refer to.
 */
#include "tests/support/TestEnv.h"

#include "kit/grid/Adapter.h"
#include "kit/grid/GridView.h"

#include <cmath>
#include <vector>

using namespace eng;

namespace {

// Each call to makeGrid replaces `scene` and `adapter`, but `clicks` keeps growing across grids. A
// test that builds several grids has to clear it before it compares.
class GridViewTest : public testenv::EngineTest {
protected:
    // A scene with a grid whose lower-left corner sits at `origin`, fed through a plain adapter.
    GridView* makeGrid(const Size& view, const Vec2& origin = Vec2(100, 100))
    {
        scene = Scene::create();
        GridView* grid = GridView::create(view);
        // The position names the middle of the view, so half the size is added to the corner.
        // Origin (100, 100) with a 200x300 view gives position (200, 250) and covers world x
        // 100..300, y 100..400, the rectangle behind the touch points used below.
        grid->setPosition(origin.x + view.width / 2, origin.y + view.height / 2);
        scene->addChild(grid);
        adapter = createWith<Adapter>(grid);
        // The index passed to the handler counts from 1, so pressing getCells()[1] records 2.
        grid->setOnItemClick([this](GridView*, int index) { clicks.push_back(index); });
        testenv::runScene(scene);
        return grid;
    }

    // Builds n solid cells of one size. The red channel steps by 40 and wraps at the eighth cell
    // (280 becomes 24), which does no harm because no test tells these cells apart by colour.
    static Adapter::Cells cells(int n, const Size& size)
    {
        Adapter::Cells out;
        for (int i = 0; i < n; ++i)
            out.push_back(LayerColor::create(Color4B(static_cast<uint8_t>(40 * i), 200, 0, 255), size.width, size.height));
        return out;
    }

    // World centre of a cell.
    static Vec2 centreOf(Node* cell)
    {
        // The conversion goes through the cell's parents, so the result includes the current
        // scroll offset. Ask again after scrolling or relayout instead of keeping an old point.
        return cell->convertToWorldSpace(Vec2(cell->getContentSize().width / 2, cell->getContentSize().height / 2));
    }

    // Neither pointer holds a reference: the scene lives while it is on stage, the adapter while
    // its grid does. A test that needs the adapter for longer has to retain it.
    Scene* scene = nullptr;
    Adapter* adapter = nullptr;
    std::vector<int> clicks;
};

// Checks the layout arithmetic by table. In the vertical case the first centre is 330 - 10 - 50 =
// 270 high and the next row is 100 + 10 lower, at 160. The second column is at 40 + 80 + 20 = 140.
TEST_F(GridViewTest, LaysCellsOutByDirectionMarginsAndSpaces)
{
    struct Case {
        const char* name;
        Size view;
        // Direction 1 is vertical and `count` is then the number of columns; direction 0 is
        // horizontal and `count` is the number of rows.
        int direction, count, cells;
        Size cell;
        float marginTop, hSpace, vSpace;
        Size content;
        // Vertical: content height minus view height, 330 - 300 = 30. Horizontal: view width minus
        // content width, 300 - 430 = -130. It is 0 when the content fits.
        float maxOffset;
        std::vector<Vec2> positions; // the first cells' centres in the container
    };
    const Case cases[] = {
        // 2 columns, 3 rows: 10 + 3 * 100 + 2 * 10 = 330 high.
        {"vertical", Size(200, 300), 1, 2, 5, Size(80, 100), 10, 20, 10, Size(200, 330), 30,
         {{40, 270}, {140, 270}, {40, 160}, {140, 160}, {40, 50}}},
        // 2 rows, 4 columns: 4 * 100 + 3 * 10 = 430 wide, filled top to bottom.
        {"horizontal", Size(300, 120), 0, 2, 7, Size(100, 40), 5, 10, 5, Size(430, 120), -130,
         {{50, 95}, {50, 50}, {160, 95}, {160, 50}, {270, 95}}},
        // Fewer cells than the view holds: the content keeps the view size.
        {"short", Size(200, 300), 1, 1, 2, Size(50, 50), 0, 0, 0, Size(200, 300), 0, {{25, 275}, {25, 225}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridView* grid = makeGrid(c.view);
        grid->setDirection(c.direction, c.count);
        grid->setMarginTop(c.marginTop);
        grid->setHSpace(c.hSpace);
        grid->setVSpace(c.vSpace);
        adapter->setDatas(cells(c.cells, c.cell));
        // Read with no frame since the cells were set, so asking for the maximum must already give
        // the value of the new layout.
        EXPECT_FLOAT_EQ(grid->getMaxOffset(), c.maxOffset);
        EXPECT_EQ(grid->getContainer()->getContentSize(), c.content);
        for (size_t i = 0; i < c.positions.size(); ++i) {
            Node* cell = grid->getCells()[i];
            EXPECT_EQ(cell->getPosition(), c.positions[i]) << "cell " << i + 1;
            EXPECT_EQ(cell->getAnchorPoint(), Vec2(0.5f, 0.5f));
            EXPECT_FALSE(cell->isIgnoreAnchorPointForPosition());
        }
        // The container hangs from the view's top-left corner.
        EXPECT_EQ(grid->getContainer()->getAnchorPoint(), Vec2(0, 1));
        // With the anchor at its top-left, a container at y = view height has its top edge level
        // with the view's top, which is what offset 0 means.
        EXPECT_EQ(grid->getContainer()->getPosition(), Vec2(0, c.view.height));
    }
}

// The row height comes from its tallest cell, 80, so both cells of the first row are centred at
// 300 - 40 = 260. With no horizontal space the second cell's centre is at 50 + 35 = 85. The third
// cell starts a row whose top is at 300 - 80 - 10 = 210 and is 40 high, so its centre is at 190.
TEST_F(GridViewTest, ARowStartsBelowTheTallestCellOfTheRowAbove)
{
    GridView* grid = makeGrid(Size(200, 300));
    grid->setDirection(1, 2);
    grid->setVSpace(10);
    Adapter::Cells list = cells(3, Size(50, 40));
    // The size changes before the list reaches the adapter, so the first layout already sees the
    // tall cell.
    list[1]->setContentSize(Size(70, 80));
    adapter->setDatas(list);
    grid->layoutIfNeeded();
    EXPECT_EQ(list[0]->getPosition(), Vec2(25, 260)); // centred in the 80-high row
    EXPECT_EQ(list[1]->getPosition(), Vec2(85, 260));
    EXPECT_EQ(list[2]->getPosition(), Vec2(25, 300 - 80 - 10 - 20));
}

// No direction is set at first, so this also pins the default: vertical with one column. Five
// cells of 100 make 500, and 500 - 300 = 200 is the maximum.
TEST_F(GridViewTest, ContentOffsetMovesTheContainerAlongTheAxis)
{
    GridView* grid = makeGrid(Size(200, 300));
    adapter->setDatas(cells(5, Size(200, 100)));
    EXPECT_FLOAT_EQ(grid->getMaxOffset(), 200);
    grid->setContentOffset(grid->getMaxOffset());
    // A positive offset raises the container: 300 + 200 = 500.
    EXPECT_EQ(grid->getContainer()->getPosition(), Vec2(0, 500));
    // An offset right at the end is in range, so a frame must not pull it back.
    testenv::frame();
    EXPECT_FLOAT_EQ(grid->getContentOffset(), 200);

    grid->setDirection(0, 1);
    // The same cells in one row are 5 * 200 = 1000 wide, which makes the maximum -800. The offset
    // is now added to x, while y stays at the view height.
    EXPECT_FLOAT_EQ(grid->getMaxOffset(), 200 - 1000);
    grid->setContentOffset(-300);
    EXPECT_EQ(grid->getContainer()->getPosition(), Vec2(-300, 300));
}

// The limit applies to the summed length of the steps, not to the distance from the start. Steps
// of 4, -4 and 2 end only 2 points away but count as 10. The slant of (6, 8) is exactly 10 long,
// and one more point ends the tap.
TEST_F(GridViewTest, APressIsATapWhileTheFingerTravelsAtMostTenPoints)
{
    struct Case {
        std::vector<Vec2> moves; // finger steps after the press
        bool clicks;
    };
    const Case cases[] = {
        {{}, true},
        {{{0, 4}, {0, 3}, {0, 3}}, true},           // exactly 10
        {{{0, 4}, {0, -4}, {0, 2}}, true},          // back and forth still counts every step
        {{{0, 4}, {0, 3}, {0, 3}, {0, 0.5f}}, false}, // 10.5
        {{{6, 8}, {0, 1}}, false},                  // 11 along a slant
    };
    for (const Case& c : cases) {
        GridView* grid = makeGrid(Size(200, 300));
        adapter->setDatas(cells(6, Size(200, 100)));
        testenv::frame();
        clicks.clear();
        Node* second = grid->getCells()[1];
        Vec2 p = centreOf(second);
        testenv::touchBegin(p);
        EXPECT_EQ(second->getOpacity(), 150);
        for (const Vec2& step : c.moves) {
            p += step;
            testenv::touchMove(p);
        }
        // The pressed look (opacity 150) goes as soon as the limit is passed, while the finger is
        // still down, and not just at release.
        EXPECT_EQ(second->getOpacity(), c.clicks ? 150 : 255);
        testenv::touchEnd(p);
        EXPECT_EQ(second->getOpacity(), 255);
        EXPECT_EQ(clicks, c.clicks ? std::vector<int>{2} : std::vector<int>{});
    }
}

// The cell is chosen at touch-down and kept until release. The slide of 8 points stays within the
// tap limit of 10, so it still clicks. With four columns, getCells()[6] is the third cell of the
// second row and reports 7.
TEST_F(GridViewTest, TheClickNamesTheCellPressedAtTheStart)
{
    GridView* grid = makeGrid(Size(200, 300));
    grid->setDirection(1, 4);
    adapter->setDatas(cells(8, Size(20, 20)));
    testenv::frame();
    // A sideways slide in a vertical grid ends over the neighbour; the press still names the first.
    Vec2 p = centreOf(grid->getCells()[0]);
    testenv::touchBegin(p);
    testenv::touchMove(p + Vec2(8, 0));
    testenv::touchEnd(p + Vec2(8, 0));
    EXPECT_EQ(clicks, std::vector<int>{1});
    testenv::tap(centreOf(grid->getCells()[6]));
    EXPECT_EQ(clicks, (std::vector<int>{1, 7}));
}

TEST_F(GridViewTest, TakesTouchesInsideItsOwnRectangleOnly)
{
    GridView* grid = makeGrid(Size(200, 300), Vec2(100, 100));
    // The cell covers world x 100..200, y 300..400. The rest of the view is empty but still takes
    // touches.
    adapter->setDatas(cells(1, Size(100, 100))); // top-left cell only
    testenv::frame();
    // Counts the touches that the grid lets through, which tells "taken without a click" from "not
    // taken".
    testenv::TouchesBelow below;

    testenv::tap(Vec2(250, 150)); // inside the grid, on no cell: taken, no click
    EXPECT_EQ(below.count(), 0);
    EXPECT_TRUE(clicks.empty());
    testenv::tap(Vec2(350, 150)); // outside the view
    EXPECT_EQ(below.count(), 1);
    testenv::tap(Vec2(150, 350)); // on the cell
    EXPECT_EQ(clicks, std::vector<int>{1});

    // Only the grid's own flag counts: a hidden parent does not stop it.
    Node* parent = Node::create();
    scene->addChild(parent);
    // The scene's reference goes away with the removal, so this one keeps the grid alive until the
    // new parent holds it. The parent sits at the origin, so the grid keeps its world rectangle.
    grid->retain();
    grid->removeFromParentAndCleanup(false);
    parent->addChild(grid);
    grid->release();
    parent->setVisible(false);
    testenv::tap(Vec2(150, 350));
    EXPECT_EQ(clicks, (std::vector<int>{1, 1}));
    grid->setVisible(false);
    testenv::tap(Vec2(150, 350));
    EXPECT_EQ(clicks, (std::vector<int>{1, 1}));
    // The hidden grid let the last touch through, making two with the one outside the view. The
    // tap under the hidden parent was taken.
    EXPECT_EQ(below.count(), 2);
}

TEST_F(GridViewTest, ACancelledPressRestoresTheCellWithoutAClick)
{
    GridView* grid = makeGrid(Size(200, 300));
    adapter->setDatas(cells(3, Size(200, 100)));
    testenv::frame();
    Node* cell = grid->getCells()[0];
    testenv::touchBegin(centreOf(cell));
    EXPECT_EQ(cell->getOpacity(), 150);
    // A cancel takes the path of a touch the system withdraws: the pressed look must end as it
    // does on release, but the click handler must not run.
    Director::getInstance()->getEventDispatcher()->dispatchTouch(EventTouch::EventCode::CANCELLED, 0, centreOf(cell),
                                                                 centreOf(cell));
    EXPECT_EQ(cell->getOpacity(), 255);
    EXPECT_TRUE(clicks.empty());
}

// Moving the finger up raises the offset by the same amount: five steps of 20 give 100. The 3
// points sideways in each step are ignored because the grid is vertical.
TEST_F(GridViewTest, DraggedContentFollowsTheAxisAndGlidesOnAfterRelease)
{
    GridView* grid = makeGrid(Size(200, 300));
    adapter->setDatas(cells(20, Size(200, 100))); // max offset 1700
    testenv::frame();
    Vec2 p(200, 250);
    testenv::touchBegin(p);
    for (int i = 0; i < 5; ++i) {
        p += Vec2(3, 20);
        testenv::touchMove(p);
    }
    EXPECT_FLOAT_EQ(grid->getContentOffset(), 100);
    EXPECT_FLOAT_EQ(grid->getContainer()->getPositionX(), 0); // sideways motion ignored
    testenv::touchEnd(p);
    EXPECT_TRUE(grid->isScrolling());
    // The glide takes 29 frames, about half a second at 60 frames a second, so one second is
    // enough for it to stop.
    testenv::tick(1.0);
    EXPECT_FALSE(grid->isScrolling());
    // The last step of 20 goes on, 0.9 of itself a frame, until it is no more than a point.
    float glide = 0, v = 20;
    while (v > 1) {
        glide += v;
        v *= 0.9f;
    }
    EXPECT_NEAR(grid->getContentOffset(), 100 + glide, 0.01);
}

TEST_F(GridViewTest, ContentPulledPastAnEndReturnsInThreeTenthsOfASecond)
{
    GridView* grid = makeGrid(Size(200, 300));
    adapter->setDatas(cells(5, Size(200, 100)));
    testenv::frame();
    Vec2 p(200, 250);
    testenv::touchBegin(p);
    for (int i = 0; i < 3; ++i) {
        p += Vec2(0, -10);
        testenv::touchMove(p);
    }
    // The content follows the finger one to one even past the end; it is neither held at 0 nor
    // slowed.
    EXPECT_FLOAT_EQ(grid->getContentOffset(), -30);
    testenv::touchEnd(p);
    testenv::tick(0.15);
    // The return is linear: half of the 0.3 seconds covers half of the 30 points.
    EXPECT_NEAR(grid->getContentOffset(), -15, 0.01);
    testenv::tick(0.15);
    EXPECT_NEAR(grid->getContentOffset(), 0, 0.01);
    testenv::tick(0.1);
    EXPECT_FLOAT_EQ(grid->getContentOffset(), 0);

    // Leaving the view while dragging settles the content as a release would.
    testenv::touchBegin(Vec2(200, 390));
    testenv::touchMove(Vec2(200, 399));
    testenv::touchMove(Vec2(200, 420)); // above the view: no longer followed
    // The 9 points are within the tap limit and still move the content, so dragging does not wait
    // for the tap to be ruled out. The step to 420 adds nothing.
    EXPECT_FLOAT_EQ(grid->getContentOffset(), 9);
    testenv::tick(0.5);
    // The offset rises although the finger is still down, so the glide began when the finger left
    // the view.
    EXPECT_GT(grid->getContentOffset(), 9);
    testenv::touchEnd(Vec2(200, 420));
}

TEST_F(GridViewTest, ScrollToLeftAndTopStartsAFewFramesLaterAndTakesItsDuration)
{
    GridView* grid = makeGrid(Size(200, 300));
    adapter->setDatas(cells(8, Size(200, 100))); // max offset 500
    // With true the grid first jumps to the far end and then scrolls to the start. With false, as
    // used further down, it starts from the current offset.
    grid->scrollToLeftAndTop(0.5f, true);
    // The call itself moves nothing; the jump to 500 shows only after the delay frames.
    EXPECT_FLOAT_EQ(grid->getContentOffset(), 0);
    for (int i = 0; i < GridView::kScrollDelayFrames; ++i) testenv::frame();
    EXPECT_FLOAT_EQ(grid->getContentOffset(), 500);
    testenv::tick(0.25);
    EXPECT_NEAR(grid->getContentOffset(), 250, 0.5);
    testenv::tick(0.25);
    EXPECT_NEAR(grid->getContentOffset(), 0, 0.5);
    testenv::frame();
    EXPECT_FLOAT_EQ(grid->getContentOffset(), 0);
    EXPECT_FALSE(grid->isScrolling());

    // Horizontal, from where it is.
    grid->setDirection(0, 1);
    grid->setContentOffset(-400);
    grid->scrollToLeftAndTop(1.0f, false);
    // The delay is added to half the duration, so the scroll is measured halfway, at -200.
    testenv::tick(0.5 + GridView::kScrollDelayFrames / 60.0);
    EXPECT_NEAR(grid->getContentOffset(), -200, 0.5);
    testenv::tick(0.6);
    EXPECT_FLOAT_EQ(grid->getContentOffset(), 0);
}

TEST_F(GridViewTest, DrawsOnlyInsideItsViewRectangle)
{
    GridView* grid = makeGrid(Size(200, 300), Vec2(100, 100));
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)), -1);
    Adapter::Cells big = {LayerColor::create(Color4B(255, 0, 0, 255), 400, 600)};
    adapter->setDatas(big);
    // The cell now covers world x 100..500, y -150..450. It reaches past the view on the right,
    // above and below, so each blue pixel checked there lies on the cell and is blue only because
    // of the clipping.
    grid->setContentOffset(50); // the cell's top lies 50 points above the view
    testenv::frame();
    Image frame;
    ASSERT_TRUE(testenv::readFrame(frame));
    const Color4B red(255, 0, 0, 255), blue(0, 0, 255, 255);
    EXPECT_EQ(testenv::framePixel(frame, 101, 101), red);
    EXPECT_EQ(testenv::framePixel(frame, 298, 398), red);
    EXPECT_EQ(testenv::framePixel(frame, 302, 200), blue); // right of the view, on the cell
    EXPECT_EQ(testenv::framePixel(frame, 200, 402), blue); // above the view
    EXPECT_EQ(testenv::framePixel(frame, 200, 98), blue);
    // Nothing leaks to what is drawn after the grid.
    LayerColor* after = LayerColor::create(Color4B(0, 255, 0, 255), 20, 20);
    // The green square lies outside the grid's rectangle and is drawn later, so a clip region left
    // switched on would hide it.
    after->setPosition(500, 500);
    scene->addChild(after, 5);
    testenv::frame();
    ASSERT_TRUE(testenv::readFrame(frame));
    EXPECT_EQ(testenv::framePixel(frame, 510, 510), Color4B(0, 255, 0, 255));
}

// Setting the same list again and again must leave the reference counts balanced. A missed release
// would push the count above 4 and a missed retain would bring it below.
TEST_F(GridViewTest, SettingTheSameCellsAgainKeepsThemAlive)
{
    GridView* grid = makeGrid(Size(200, 300));
    Adapter::Cells list = cells(3, Size(200, 100));
    for (Node* c : list) c->retain(); // the screen's cache of cells
    adapter->setDatas(list);
    testenv::frame(); // the pool lets go of the created cells
    for (int i = 0; i < 3; ++i) {
        adapter->setDatas(list);
        testenv::frame();
    }
    EXPECT_EQ(adapter->getCount(), 3);
    ASSERT_EQ(grid->getCells().size(), 3u);
    EXPECT_EQ(grid->getContainer()->getChildrenCount(), 3u);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(grid->getCells()[i], list[i]);
        EXPECT_EQ(list[i]->getParent(), grid->getContainer());
        EXPECT_EQ(list[i]->getReferenceCount(), 4u); // cache, adapter, grid list, container
    }
    // Duplicates and nulls in a list are dropped.
    {
        LogCapture logs;
        // Four entries shrink to two cells, in order of first appearance. The cell left out of the
        // list also leaves the container.
        adapter->setDatas({list[0], nullptr, list[0], list[1]});
    }
    EXPECT_EQ(adapter->getCount(), 2);
    EXPECT_EQ(grid->getCells().size(), 2u);
    EXPECT_EQ(list[2]->getParent(), nullptr);
    for (Node* c : list) c->release();
}

TEST_F(GridViewTest, CellsReplacedDuringAPressAreRestoredAndNotClicked)
{
    GridView* grid = makeGrid(Size(200, 300));
    Adapter::Cells first = cells(3, Size(200, 100));
    // Keeps the pressed cell alive after its replacement, so that its opacity can still be read.
    first[0]->retain();
    adapter->setDatas(first);
    testenv::frame();
    Vec2 p = centreOf(first[0]);
    testenv::touchBegin(p);
    EXPECT_EQ(first[0]->getOpacity(), 150);
    // The new cells take the same places, so the release lands on a new cell. It must not click
    // that one either, since the press began on another.
    adapter->setDatas(cells(3, Size(200, 100)));
    testenv::frame(); // the old cells are freed, except the one kept
    EXPECT_EQ(first[0]->getOpacity(), 255);
    testenv::touchEnd(p);
    EXPECT_TRUE(clicks.empty());
    // Only the test's own reference is left, so the grid has dropped the pressed cell completely.
    EXPECT_EQ(first[0]->getReferenceCount(), 1u);
    first[0]->release();
    (void)grid;
}

TEST_F(GridViewTest, TheGridOwnsItsAdapterAndAnAdapterMayOutliveIt)
{
    GridView* grid = makeGrid(Size(200, 300));
    adapter->retain(); // as a screen keeps it
    EXPECT_EQ(adapter->getReferenceCount(), 2u);
    EXPECT_EQ(grid->getAdapter(), adapter);

    // Creating an adapter for a grid installs it at once. The grid releases the former adapter,
    // whose link to the grid is cleared.
    Adapter* second = createWith<Adapter>(grid);
    second->retain();
    testenv::frame();
    EXPECT_EQ(grid->getAdapter(), second);
    EXPECT_EQ(adapter->getReferenceCount(), 1u);
    EXPECT_EQ(adapter->getGridView(), nullptr);

    second->setDatas(cells(2, Size(50, 50)));
    grid->removeFromParent();
    testenv::frame(); // the grid is gone
    // An adapter's link to its grid is not a reference. It has to be null once the grid is freed,
    // or the next setDatas would reach a dead object.
    EXPECT_EQ(second->getGridView(), nullptr);
    second->setDatas(cells(2, Size(50, 50))); // kept, shown nowhere, no crash
    EXPECT_EQ(second->getCount(), 2);
    second->release();
    adapter->release();
}

TEST_F(GridViewTest, RefreshRedoesTheLayoutAndRefreshesEveryCell)
{
    // Records the index of each refreshed cell; like the click index, it counts from 1.
    struct Counting : Adapter {
        std::vector<int> refreshed;
        void itemRefresh(Node*, int index) override { refreshed.push_back(index); }
    };
    GridView* grid = makeGrid(Size(200, 300));
    auto* counting = createWith<Counting>(grid);
    counting->setDatas(cells(3, Size(200, 100)));
    // Finishes the first layout, so that only refresh() can account for the new size. The cells
    // then add up to 150 + 100 + 100 = 350, which is 50 more than the view.
    grid->layoutIfNeeded();
    grid->getCells()[0]->setContentSize(Size(200, 150));
    grid->refresh();
    EXPECT_EQ(counting->refreshed, (std::vector<int>{1, 2, 3}));
    EXPECT_FLOAT_EQ(grid->getMaxOffset(), 50);
}

} // namespace
