/*
 * Checks how CMVisibleRect fits a 640x960 design to screens of other shapes and places nodes
 * against the screen's edges. A test sets a frame with ScreenShape, asks CMVisibleRect for sizes
 * or positions and compares them with values worked out from the kShapes table. The room beyond
 * the design is split evenly between two opposite sides, and that half is the design offset used
 * by the placement tests. Coordinates run from 0 to the visible size.
 */
#include "tests/kit/KitTestEnv.h"
#include "tests/support/ScreenShape.h"

#include "kit/util/CMVisibleRect.h"

using eng::Node;
using eng::Size;
using eng::Vec2;

namespace {

struct Shape {
    const char* name;
    Size frame;
    // What the fit must give for the 640x960 design.
    float visibleW, visibleH, offX, offY;
};

// The fit takes the smaller of two scales: for 768x1024, 768/640 = 1.2 and 1024/960 = 1.067, so
// the visible size is 720x960 and half of the 80 spare points gives an offset of 40.
const Shape kShapes[] = {
    {"phone 2:3", Size(640, 960), 640, 960, 0, 0},
    {"tall 9:19.5", Size(360, 780), 640, 1386.6667f, 0, 213.3333f},
    {"tablet 3:4", Size(768, 1024), 720, 960, 40, 0},
};

class VisibleRectTest : public kittest::KitTest {};

} // namespace

TEST_F(VisibleRectTest, FitKeepsTheScreenShapeAndCentresTheDesign)
{
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        testenv::ScreenShape screen(s.frame);
        Size visible = CMVisibleRect::getVisibleSize();
        EXPECT_NEAR(visible.width, s.visibleW, 0.01);
        EXPECT_NEAR(visible.height, s.visibleH, 0.01);
        EXPECT_NEAR(visible.width / visible.height, s.frame.width / s.frame.height, 1e-4) << "nothing is cut off";
        Vec2 off = CMVisibleRect::getDesignOffset();
        EXPECT_NEAR(off.x, s.offX, 0.01);
        EXPECT_NEAR(off.y, s.offY, 0.01);
        EXPECT_EQ(eng::Director::getInstance()->getVisibleOrigin(), Vec2::ZERO);
        Vec2 centre = CMVisibleRect::getDesignCenter();
        EXPECT_NEAR(centre.x, visible.width / 2, 0.01);
        EXPECT_NEAR(centre.y, visible.height / 2, 0.01);
    }
}

TEST_F(VisibleRectTest, SetPositionAgainstEachEdge)
{
    // A 100 x 50 node anchored at (0.25, 0.75), placed 20 / 30 points in.
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        testenv::ScreenShape screen(s.frame);
        Node* node = Node::create();
        node->setContentSize(Size(100, 50));
        node->setAnchorPoint(Vec2(0.25f, 0.75f));
        const float W = s.visibleW, H = s.visibleH;
        // An edge distance is measured to the node's side, not to its anchor: 75 of its 100 points
        // lie right of the anchor, so at W = 640 the x for the right edge is 640 - 20 - 75 = 545.
        // With no edge the design offset is added and the size plays no part.
        struct Case {
            int edgeX, edgeY;
            float x, y;
        } cases[] = {
            {kBorderRight, kBorderTop, W - 20 - 75, H - 30 - 12.5f},
            {kBorderLeft, kBorderBottom, 20 + 25, 30 + 37.5f},
            {kBorderNone, kBorderNone, 20 + s.offX, 30 + s.offY},
            {kBorderRight, kBorderNone, W - 20 - 75, 30 + s.offY},
            {kBorderNone, kBorderBottom, 20 + s.offX, 30 + 37.5f},
            // A y flag on the x axis (and the reverse) counts as no edge.
            {kBorderTop, kBorderLeft, 20 + s.offX, 30 + s.offY},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "edges " << c.edgeX << "," << c.edgeY);
            CMVisibleRect::setPosition(node, 20, 30, c.edgeX, c.edgeY);
            EXPECT_NEAR(node->getPositionX(), c.x, 0.01);
            EXPECT_NEAR(node->getPositionY(), c.y, 0.01);
        }
        // The right and top sides really sit 20 / 30 points in from the edges.
        CMVisibleRect::setPosition(node, Vec2(20, 30), kBorderRight, kBorderTop);
        eng::Rect box = node->getBoundingBox();
        EXPECT_NEAR(W - box.getMaxX(), 20, 0.01);
        EXPECT_NEAR(H - box.getMaxY(), 30, 0.01);
    }
}

TEST_F(VisibleRectTest, EdgePlacementUsesTheDrawnSize)
{
    testenv::ScreenShape screen(Size(768, 1024));
    Node* node = Node::create();
    node->setContentSize(Size(100, 50));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setScale(2);
    // Scale 2 draws the node 200x100, so 100 points reach right of the centre anchor and 50 below
    // it, giving x = 610 and y = 60. With the unscaled size x would be 660 and the node would
    // stick out of the screen.
    CMVisibleRect::setPosition(node, 10, 10, kBorderRight, kBorderBottom);
    EXPECT_NEAR(node->getPositionX(), 720 - 10 - 100, 0.01);
    EXPECT_NEAR(node->getPositionY(), 10 + 50, 0.01);
    EXPECT_NEAR(720 - node->getBoundingBox().getMaxX(), 10, 0.01);
}

TEST_F(VisibleRectTest, SetPositionAdaptedScalesTheOffsetByEdge)
{
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        testenv::ScreenShape screen(s.frame);
        Node* node = Node::create();
        node->setContentSize(Size(100, 50)); // the node's size plays no part here
        node->setAnchorPoint(Vec2(0.25f, 0.75f));
        // The offset counts not at all for the left or bottom edge, once for no edge and twice for
        // the right or top edge: on the tablet x = 320 becomes 320, 360 or 400.
        struct Case {
            int edgeX, edgeY;
            float x, y;
        } cases[] = {
            {kBorderNone, kBorderNone, 320 + s.offX, 480 + s.offY},
            {kBorderLeft, kBorderBottom, 320, 480},
            {kBorderRight, kBorderTop, 320 + 2 * s.offX, 480 + 2 * s.offY},
            {kBorderRight, kBorderBottom, 320 + 2 * s.offX, 480},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "edges " << c.edgeX << "," << c.edgeY);
            CMVisibleRect::setPositionAdapted(node, 320, 480, c.edgeX, c.edgeY);
            EXPECT_NEAR(node->getPositionX(), c.x, 0.01);
            EXPECT_NEAR(node->getPositionY(), c.y, 0.01);
            Vec2 p = CMVisibleRect::getPositionAdapted(320, 480, c.edgeX, c.edgeY);
            EXPECT_EQ(p, node->getPosition());
        }
        // The design's right edge with a right edge flag is the screen's right edge.
        CMVisibleRect::setPositionAdapted(node, 640, 0, kBorderRight, kBorderBottom);
        EXPECT_NEAR(node->getPositionX(), s.visibleW, 0.01);
    }
}

TEST_F(VisibleRectTest, NullNodeIsLoggedAndIgnored)
{
    eng::LogCapture logs;
    CMVisibleRect::setPosition(nullptr, 1, 2);
    CMVisibleRect::setPositionAdapted(nullptr, 1, 2);
    // Two messages for two calls: both setters have to check the node before they use it.
    EXPECT_EQ(logs.count("node is null"), 2u);
}
