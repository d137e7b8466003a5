/*
 * Checks on real pixels that a picture used as a shape limits where strokes change a scribble
 * canvas, for painting, wiping and erasing alike. Each test builds a fresh 40 x 40 canvas, lays
 * strokes on it and reads the canvas back as a picture. Strokes add to what is already there, so
 * the order of painting, setting a shape and reading back decides each expected colour.
 */
#include "tests/support/Pixels.h"

#include "kit/scribble/ScribbleShapeNode.h"

using namespace eng;

namespace {

class ScribbleShapeNodeTest : public testenv::EngineTest {};

const Color4B kClear(0, 0, 0, 0);
const Color4B kRed(255, 0, 0, 255);

std::string opaqueBrush(int size)
{
    return pixels::writeSolidPng("shape_brush_" + std::to_string(size) + ".png", size, size, Color4B::WHITE);
}

// 20 x 20, opaque on its left half, transparent on its right half.
std::string halfShape()
{
    return pixels::writePng("half_shape.png", 20, 20,
                            [](int x, int) { return x < 10 ? Color4B::WHITE : Color4B(255, 255, 255, 0); });
}

// A 40 x 40 canvas whose lower-left corner is the screen's.
ScribbleShapeNode* shapeCanvas()
{
    ScribbleShapeNode* node = ScribbleShapeNode::create(Size(40, 40));
    EXPECT_NE(node, nullptr);
    // ASSERT_NE returns from a void function and cannot be used here, so null goes back to the
    // caller, who asserts on it again.
    if (!node) return nullptr;
    node->setPosition(20, 20);
    node->useTargetColor(Color4F(1, 0, 0, 1));
    node->useBrush(opaqueBrush(4));
    return node;
}

TEST_F(ScribbleShapeNodeTest, StrokesCountOnlyOnTheShapesOpaquePixelsCentredOnTheCanvas)
{
    ScribbleShapeNode* node = shapeCanvas();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->setShape(halfShape())); // on the canvas: x 10 .. 30, y 10 .. 30, opaque for x < 20
    // The 4 pixel brush makes a band around y 20. It crosses every column of the shape: x 19 is
    // the last opaque one and x 20 the first transparent one.
    node->paint(Vec2(0, 20), Vec2(40, 20));
    node->paint(Vec2(15, 0), Vec2(15, 40));
    pixels::Picture px = pixels::readBack(node->getCanvas());
    EXPECT_EQ(pixels::at(px, 10, 20), kRed);
    EXPECT_EQ(pixels::at(px, 19, 20), kRed);
    EXPECT_EQ(pixels::at(px, 15, 10), kRed);
    EXPECT_EQ(pixels::at(px, 15, 29), kRed);
    EXPECT_EQ(pixels::at(px, 20, 20), kClear) << "transparent part of the shape";
    EXPECT_EQ(pixels::at(px, 28, 20), kClear);
    EXPECT_EQ(pixels::at(px, 8, 20), kClear) << "beside the shape";
    EXPECT_EQ(pixels::at(px, 35, 20), kClear);
    EXPECT_EQ(pixels::at(px, 15, 8), kClear) << "below the shape";
    EXPECT_EQ(pixels::at(px, 15, 31), kClear) << "above it";
}

TEST_F(ScribbleShapeNodeTest, TheShapeLimitsWipingTooAndABadShapeKeepsTheOldOne)
{
    ScribbleShapeNode* node = shapeCanvas();
    ASSERT_NE(node, nullptr);
    // Painted all over before any shape.
    node->useBrush(opaqueBrush(40));
    // One stamp of the 40 pixel brush at the centre covers the whole canvas, so the pixels outside
    // the later shape start red.
    node->paint(Vec2(20, 20), Vec2(20, 20));
    ASSERT_EQ(pixels::at(pixels::readBack(node->getCanvas()), 35, 35), kRed);

    ASSERT_TRUE(node->setShape(halfShape()));
    {
        LogCapture logs;
        EXPECT_FALSE(node->setShape("no/such/shape.png"));
        EXPECT_TRUE(logs.contains("no/such/shape.png"));
    }
    // The nail's remover: a transparent target laid on with the plain (overwriting) brush.
    node->setAntiAliasingBrush(false);
    node->useTargetColor(Color4F(0, 0, 0, 0));
    node->useBrush(opaqueBrush(4));
    node->paint(Vec2(0, 20), Vec2(40, 20));
    pixels::Picture px = pixels::readBack(node->getCanvas());
    EXPECT_EQ(pixels::at(px, 15, 20), kClear) << "wiped inside the shape";
    EXPECT_EQ(pixels::at(px, 25, 20), kRed) << "kept where the shape is transparent";
    EXPECT_EQ(pixels::at(px, 5, 20), kRed) << "kept outside the shape";

    // And the erase brush likewise.
    node->useBrush(opaqueBrush(4), Scribble::kBrushErase, 1.f);
    node->paint(Vec2(0, 12), Vec2(40, 12));
    px = pixels::readBack(node->getCanvas());
    EXPECT_EQ(pixels::at(px, 15, 12), kClear);
    EXPECT_EQ(pixels::at(px, 25, 12), kRed);
    EXPECT_EQ(pixels::at(px, 5, 12), kRed);

    node->clearShape();
    // The erase brush is still in use. Pixel (35, 30) lies outside the shape's x 10 to 29 and
    // stayed red until now, so finding it clear proves the limit is gone.
    node->paint(Vec2(0, 30), Vec2(40, 30));
    EXPECT_EQ(pixels::at(pixels::readBack(node->getCanvas()), 35, 30), kClear) << "no limit once cleared";
}

TEST_F(ScribbleShapeNodeTest, SoftShapeEdgesLetStrokesInByTheirAlpha)
{
    ScribbleShapeNode* node = shapeCanvas();
    ASSERT_NE(node, nullptr);
    std::string soft = pixels::writeSolidPng("soft_shape.png", 40, 40, Color4B(255, 255, 255, 128));
    ASSERT_TRUE(node->setShape(soft));
    // An opaque stroke through alpha 128 leaves 255 * 128 / 255 = 128; the tolerance of 2 allows
    // for rounding.
    node->paint(Vec2(20, 20), Vec2(20, 20));
    EXPECT_PIXEL_NEAR(pixels::at(pixels::readBack(node->getCanvas()), 20, 20), Color4B(255, 0, 0, 128), 2);
}

} // namespace
