/*
 * Paints strokes on small canvases and compares the pixels read back with values worked out by
 * hand. A node needs a target, which gives the colour, and a brush, which gives the shape and
 * strength; paint then takes two screen points and stamps the brush between them. Most tests need
 * no scene, because the stroke goes into the node's own canvas and is read from there. Canvas
 * coordinates count from the lower-left corner.
 */
#include "tests/support/Pixels.h"

#include "kit/scribble/ScribbleNode.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace eng;

namespace {

class ScribbleNodeTest : public testenv::EngineTest {};

// Colours here carry straight alpha, not premultiplied: half-transparent red is (255, 0, 0, 128).
// An untouched canvas pixel is zero in all four channels.
const Color4B kClear(0, 0, 0, 0);
const Color4B kRed(255, 0, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kGreen(0, 255, 0, 255);

// A square brush of one alpha all over.
std::string brush(int size, uint8_t alpha)
{
    // Size and alpha are both part of the name, as in brush_8_128.png, so two different brushes
    // never share a file.
    return pixels::writeSolidPng("brush_" + std::to_string(size) + "_" + std::to_string(alpha) + ".png", size, size,
                                 Color4B(255, 255, 255, alpha));
}

// A canvas whose lower-left corner sits at `origin` on screen.
ScribbleNode* canvasAt(const Vec2& origin, int w, int h)
{
    ScribbleNode* node = ScribbleNode::create(Size(static_cast<float>(w), static_cast<float>(h)));
    EXPECT_NE(node, nullptr);
    // The node is placed by its centre: origin (100, 200) with 64 by 32 gives position (132, 216).
    // Screen points are then simply the origin plus the canvas pixel.
    if (node) node->setPosition(origin.x + w / 2.f, origin.y + h / 2.f);
    return node;
}

pixels::Picture canvasPixels(ScribbleNode* node) { return pixels::readBack(node->getCanvas()); }

TEST_F(ScribbleNodeTest, AStrokeRevealsTheTargetUnderTheBrushOnly)
{
    // Left half red, right half blue, the size of the canvas.
    std::string target = pixels::writePng("halves.png", 64, 32, [](int x, int) { return x < 32 ? kRed : kBlue; });
    ScribbleNode* node = canvasAt(Vec2(100, 200), 64, 32);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getContentSize(), Size(64, 32));
    ASSERT_TRUE(node->useTarget(target));
    ASSERT_TRUE(node->useBrush(brush(8, 255), Scribble::kBrushPaint, 1.f));

    // Screen (110, 216) .. (150, 216) is canvas x 10 .. 50 on row 16; the brush reaches 4 either side.
    node->paint(Vec2(110, 216), Vec2(150, 216));
    // The stroke covers x 10 - 4 = 6 up to 53 and rows 16 - 4 = 12 up to 19. The colour must
    // change at x 32 because the target is read at the canvas position, not at the place within
    // the stamp.
    pixels::Picture px = canvasPixels(node);
    for (int x = 6; x < 54; ++x) {
        SCOPED_TRACE("x " + std::to_string(x));
        EXPECT_EQ(pixels::at(px, x, 16), x < 32 ? kRed : kBlue) << "no gaps between stamps";
        EXPECT_EQ(pixels::at(px, x, 12), x < 32 ? kRed : kBlue);
        EXPECT_EQ(pixels::at(px, x, 19), x < 32 ? kRed : kBlue);
    }
    // The clear pixels are taken one further out than the first unpainted ones (5 and 54, rows 11
    // and 20), which leaves room for rounding at the edge.
    EXPECT_EQ(pixels::at(px, 4, 16), kClear);
    EXPECT_EQ(pixels::at(px, 55, 16), kClear);
    EXPECT_EQ(pixels::at(px, 30, 10), kClear);
    EXPECT_EQ(pixels::at(px, 30, 21), kClear);

    // What the canvas holds is what the node shows on screen.
    Scene* scene = Scene::create();
    scene->addChild(node);
    testenv::runScene(scene);
    pixels::Picture frame = pixels::frame();
    // Screen 112 is canvas x 12, in the red half, and 148 is x 48, in the blue half. Row 226 is
    // canvas row 26, above the stroke.
    EXPECT_EQ(pixels::at(frame, 112, 216), kRed);
    EXPECT_EQ(pixels::at(frame, 148, 216), kBlue);
    EXPECT_EQ(pixels::at(frame, 130, 226), Color4B(0, 0, 0, 255)) << "unpainted canvas shows the background";
}

TEST_F(ScribbleNodeTest, ScreenPointsReachTheCanvasThroughTheNodesTransform)
{
    Node* parent = Node::create();
    parent->setPosition(200, 300);
    // Scale and position on both nodes plus a rotation make sure the whole chain of transforms is
    // undone, not just the node's own offset.
    parent->setScale(1.5f);
    ScribbleNode* node = ScribbleNode::create(Size(40, 40));
    ASSERT_NE(node, nullptr);
    node->setPosition(30, 10);
    node->setScale(2);
    node->setRotation(90);
    parent->addChild(node);
    node->useTargetColor(Color4F(0, 1, 0, 1));
    ASSERT_TRUE(node->useBrush(brush(4, 255)));

    // The point lies off the diagonal on purpose: with the axes swapped the dot would land at (30,
    // 10), which is checked to be clear below.
    Vec2 screen = node->convertToWorldSpace(Vec2(10, 30));
    EXPECT_LT(node->convertToCanvasSpace(screen).distance(Vec2(10, 30)), 0.01f);
    node->paint(screen, screen);
    pixels::Picture px = canvasPixels(node);
    EXPECT_EQ(pixels::at(px, 10, 30), kGreen);
    EXPECT_EQ(pixels::at(px, 30, 10), kClear);
    EXPECT_EQ(pixels::at(px, 10, 10), kClear);
}

// One dot of a brush with alpha 128 (about 0.5) on an opaque red target, in each mode.
TEST_F(ScribbleNodeTest, BrushModesSetHowStronglyAStampCounts)
{
    std::string red = pixels::writeSolidPng("red_20.png", 20, 20, kRed);
    std::string halfRed = pixels::writeSolidPng("half_red_20.png", 20, 20, Color4B(255, 0, 0, 128));
    struct Case {
        const char* name;
        uint8_t brushAlpha;
        std::function<void(ScribbleNode*)> setUp;
        int dots;
        uint8_t alpha; // of the painted pixel; its colour is red whenever it is not 0
    };
    // Brush alpha 128 is about 0.502. Laid over twice it gives 0.502 + 0.498 * 0.502 = 0.75, or
    // 192. A solid brush replaces that alpha by its rate, so 0.25 gives 64. The alpha test drops a
    // stamp below its value (0.502 under 0.6) and otherwise leaves the strength alone, so 0.4
    // still gives 128 and not 255.
    const Case cases[] = {
        {"laid over by default", 128, [](ScribbleNode*) {}, 1, 128},
        {"laid over twice builds up", 128, [](ScribbleNode*) {}, 2, 192},
        {"overwritten twice stays", 128, [](ScribbleNode* n) { n->setAntiAliasingBrush(false); }, 2, 128},
        {"solid brush counts fully", 128, [](ScribbleNode* n) { n->setBrushSolid(true, 1.f); }, 1, 255},
        {"solid brush at its rate", 128, [](ScribbleNode* n) { n->setBrushSolid(true, 0.25f); }, 1, 64},
        {"solid brush off keeps the brush alpha", 128, [](ScribbleNode* n) { n->setBrushSolid(false, 0.1f); }, 1, 128},
        {"alpha test above the brush", 128, [](ScribbleNode* n) { n->setBrushAlphaTestValue(0.6f); }, 1, 0},
        {"alpha test below the brush", 128, [](ScribbleNode* n) { n->setBrushAlphaTestValue(0.4f); }, 1, 128},
        {"target solid scales the stamp", 255, [](ScribbleNode* n) { n->setTargetSolid(true, 0.5f); }, 1, 128},
        {"blend builds up at a low rate", 255,
         [](ScribbleNode* n) {
             n->setBrushType(Scribble::kBrushBlend);
             // One stamp at rate 0.05 adds 255 * 0.05 = 12.75, rounded to 13.
             n->setTargetSolid(true, 0.05f);
         },
         1, 13},
        {"blend with the switch off still lays over", 255,
         [](ScribbleNode* n) {
             n->setBrushType(Scribble::kBrushBlend);
             // In the default mode this switch makes a second stamp overwrite the first. Here the
             // two stamps still add up: 0.5 + 0.5 * 0.5 = 0.75, or 191.
             n->setAntiAliasingBrush(false);
             n->setTargetSolid(true, 0.5f);
         },
         2, 191},
        {"blend thickens a soft target", 255,
         [&](ScribbleNode* n) {
             // Each stamp counts 0.502 * 0.5 = 0.251, and twelve of them leave 0.749 to the power
             // 12, about 0.03, uncovered. The result is 247, far denser than the target's own 128.
             n->useTarget(halfRed);
             n->setBrushType(Scribble::kBrushBlend);
             n->setTargetSolid(true, 0.5f);
         },
         12, 247},
        {"alpha blend settles on a soft target", 255,
         [&](ScribbleNode* n) {
             // Here each stamp moves the pixel halfway towards the target's alpha instead of
             // adding to it, so after twelve it has settled at 128 and further stamps would not
             // thicken it.
             n->useTarget(halfRed);
             n->setBrushType(Scribble::kBrushAlphaBlend);
             n->setTargetSolid(true, 0.5f);
         },
         12, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node for each case, so no mode or paint carries over from the one before.
        ScribbleNode* node = ScribbleNode::create(Size(20, 20));
        ASSERT_NE(node, nullptr);
        node->setPosition(10, 10); // the canvas is the screen's lower-left corner
        ASSERT_TRUE(node->useTarget(red));
        ASSERT_TRUE(node->useBrush(brush(8, c.brushAlpha)));
        // Runs after useTarget and useBrush so that it can replace what they set; useBrush takes a
        // brush type as well, and called later it would set the type again.
        c.setUp(node);
        for (int i = 0; i < c.dots; ++i) node->paint(Vec2(10, 10), Vec2(10, 10));
        pixels::Picture px = canvasPixels(node);
        Color4B expected = c.alpha ? Color4B(255, 0, 0, c.alpha) : kClear;
        // The tolerance of 3 takes up the rounding to 8 bits, which can add up over as many as
        // twelve stamps.
        EXPECT_PIXEL_NEAR(pixels::at(px, 10, 10), expected, 3);
        EXPECT_EQ(pixels::at(px, 2, 10), kClear) << "outside the dot";
    }
}

TEST_F(ScribbleNodeTest, EraseRemovesPaintedPixelsAndClearTakesThemWhole)
{
    std::string red = pixels::writeSolidPng("red_40.png", 40, 40, kRed);
    struct Case {
        const char* name;
        Scribble::BrushType type;
        uint8_t brushAlpha;
        uint8_t left; // alpha left under the stroke
    };
    // Erasing keeps one minus the brush alpha: 255 * (1 - 0.502) = 127 for the soft brush and 0
    // for the opaque one. Clearing leaves 0 even with the soft brush.
    const Case cases[] = {
        {"erase with an opaque brush", Scribble::kBrushErase, 255, 0},
        {"erase with a soft brush fades", Scribble::kBrushErase, 128, 127},
        {"clear ignores the brush's softness", Scribble::kBrushClear, 128, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScribbleNode* node = ScribbleNode::create(Size(40, 40));
        ASSERT_NE(node, nullptr);
        node->setPosition(20, 20);
        ASSERT_TRUE(node->useTarget(red));
        // The brush is as large as the canvas, so a single stamp in the middle fills it.
        ASSERT_TRUE(node->useBrush(brush(40, 255)));
        node->paint(Vec2(20, 20), Vec2(20, 20)); // the whole canvas red
        ASSERT_EQ(pixels::at(canvasPixels(node), 5, 5), kRed);

        // The slow-build rate of a colour brush must not weaken the remover.
        node->setTargetSolid(true, 0.05f);
        // If the rate of 0.05 still counted, one stamp of the opaque eraser would leave 255 *
        // 0.95, about 242, instead of 0.
        ASSERT_TRUE(node->useBrush(brush(4, c.brushAlpha), c.type, 1.f));
        // One stamp, canvas 18 .. 21 both ways.
        node->paint(Vec2(20, 20), Vec2(20, 20));
        pixels::Picture px = canvasPixels(node);
        Color4B under = c.left ? Color4B(255, 0, 0, c.left) : kClear;
        EXPECT_PIXEL_NEAR(pixels::at(px, 18, 18), under, 3);
        EXPECT_PIXEL_NEAR(pixels::at(px, 21, 21), under, 3);
        EXPECT_EQ(pixels::at(px, 20, 23), kRed) << "above the stamp";
        EXPECT_EQ(pixels::at(px, 16, 20), kRed) << "beside it";

        // A stroke erases all along its way.
        node->paint(Vec2(2, 10), Vec2(38, 10));
        px = canvasPixels(node);
        // Stamps overlap along a stroke, so a soft eraser may go over a pixel more than once; the
        // value for one stamp is therefore only an upper limit. The stroke covers rows 8 to 11 and
        // stays clear of the earlier stamp on rows 18 to 21.
        for (int x : {2, 20, 38}) EXPECT_LT(pixels::at(px, x, 10).a, c.left + 1) << "x " << x;
        EXPECT_EQ(pixels::at(px, 20, 13), kRed);
    }
}

TEST_F(ScribbleNodeTest, ASpriteTargetCountsWhereItStandsAndAColourReplacesIt)
{
    std::string red = pixels::writeSolidPng("red_10.png", 10, 10, kRed);
    Sprite* target = Sprite::create(red);
    ASSERT_NE(target, nullptr);
    // The sprite has no parent, and its position is read in canvas coordinates.
    target->setPosition(20, 20);
    target->setScale(2); // canvas 10 .. 30
    target->setOpacity(128);

    ScribbleNode* node = canvasAt(Vec2::ZERO, 40, 40);
    ASSERT_NE(node, nullptr);
    node->useTarget(target);
    ASSERT_TRUE(node->useBrush(brush(4, 255)));
    node->setAntiAliasingBrush(false); // a stamp shows exactly what is under it
    // The stroke crosses the whole canvas, yet colour may appear only from x 10 to 30, where the
    // sprite stands.
    node->paint(Vec2(0, 20), Vec2(40, 20));
    pixels::Picture px = canvasPixels(node);
    EXPECT_PIXEL_NEAR(pixels::at(px, 11, 20), Color4B(255, 0, 0, 128), 2) << "the sprite's opacity counts";
    EXPECT_PIXEL_NEAR(pixels::at(px, 28, 20), Color4B(255, 0, 0, 128), 2);
    EXPECT_EQ(pixels::at(px, 8, 20), kClear) << "no target there";
    EXPECT_EQ(pixels::at(px, 32, 20), kClear);

    // Moved after it was given: the next stroke reads it where it is now.
    target->setPosition(20, 30);
    target->setOpacity(255);
    node->paint(Vec2(20, 35), Vec2(20, 35));
    EXPECT_EQ(pixels::at(canvasPixels(node), 20, 35), kRed);

    node->useTargetColor(Color4F(0, 0, 1, 1));
    // (5, 5) lies outside the sprite in both of its places, so blue there shows that a plain
    // colour covers the entire canvas.
    node->paint(Vec2(5, 5), Vec2(5, 5));
    EXPECT_EQ(pixels::at(canvasPixels(node), 5, 5), kBlue);
}

TEST_F(ScribbleNodeTest, MissingPicturesAreLoggedAndPaintNothing)
{
    ScribbleNode* node = canvasAt(Vec2::ZERO, 20, 20);
    ASSERT_NE(node, nullptr);
    std::string red = pixels::writeSolidPng("red_20b.png", 20, 20, kRed);
    {
        // Each block has its own capture, so messages from one step are not counted in the next.
        LogCapture logs;
        ASSERT_TRUE(node->useTarget(red));
        // The failed load leaves the node without a usable brush, so the stroke below paints
        // nothing although the target is good. The warning is logged on this call too, which is
        // why the next one brings the count to 2.
        EXPECT_FALSE(node->useBrush("no/such/brush.png"));
        EXPECT_TRUE(logs.contains("brush is null"));
        EXPECT_TRUE(logs.contains("Warning: Dot use this function frequently"));
        node->paint(Vec2(2, 10), Vec2(18, 10));
        EXPECT_EQ(pixels::at(canvasPixels(node), 10, 10), kClear);

        EXPECT_TRUE(node->useBrush(brush(4, 255)));
        EXPECT_EQ(logs.count("Warning: Dot use this function frequently"), 2u) << "on every call";
        node->paint(Vec2(10, 10), Vec2(10, 10));
        EXPECT_EQ(pixels::at(canvasPixels(node), 10, 10), kRed);
    }
    {
        LogCapture logs;
        EXPECT_FALSE(node->useTarget("no/such/target.png"));
        EXPECT_TRUE(logs.contains("no/such/target.png"));
        // No old colour shows through a target that failed to load.
        node->paint(Vec2(4, 4), Vec2(4, 4));
        EXPECT_EQ(pixels::at(canvasPixels(node), 4, 4), kClear);
    }
    LogCapture logs;
    EXPECT_EQ(ScribbleNode::create(Size(0, 10)), nullptr);
    // Every ordered comparison with NaN is false, so a check for a size of zero or less would not
    // catch this one.
    EXPECT_EQ(ScribbleNode::create(Size(std::numeric_limits<float>::quiet_NaN(), 10)), nullptr);
    EXPECT_TRUE(logs.contains("ScribbleNode"));
}

TEST_F(ScribbleNodeTest, StrokesFarOffOrNotANumberDoNoHarm)
{
    ScribbleNode* node = canvasAt(Vec2::ZERO, 32, 32);
    ASSERT_NE(node, nullptr);
    node->useTargetColor(Color4F(1, 0, 0, 1));
    ASSERT_TRUE(node->useBrush(brush(4, 255)));
    // Only the part of the segment near the canvas is stamped.
    EXPECT_LT(node->getScribble().stampPoints(Size(32, 32), Vec2(-1e9f, 16), Vec2(1e9f, 16)).size(), 60u);
    // The segment is two billion pixels long; stamping all of it would take far too long, so it
    // has to be cut to the canvas first. Both edge pixels are checked below to see that the cut
    // takes nothing off the visible part.
    node->paint(Vec2(-1e9f, 16), Vec2(1e9f, 16));
    // One bad end drops the whole stroke, even though the other end, (8, 3), is on the canvas.
    node->paint(Vec2(std::nanf(""), 3), Vec2(8, 3));
    node->paint(Vec2(100, 100), Vec2(200, 100));
    pixels::Picture px = canvasPixels(node);
    EXPECT_EQ(pixels::at(px, 0, 16), kRed);
    EXPECT_EQ(pixels::at(px, 31, 16), kRed);
    EXPECT_EQ(pixels::at(px, 8, 3), kClear);
}

TEST_F(ScribbleNodeTest, ResetClearsTheCanvasAndRestoresItsPicture)
{
    ScribbleNode* node = canvasAt(Vec2::ZERO, 16, 16);
    ASSERT_NE(node, nullptr);
    node->useTargetColor(Color4F(1, 0, 0, 1));
    ASSERT_TRUE(node->useBrush(brush(16, 255)));
    node->paint(Vec2(8, 8), Vec2(8, 8));
    // These change how the canvas is shown, not its pixels, so clearing alone would leave it
    // invisible.
    node->getCanvas()->setOpacity(0);
    node->getCanvas()->setColor(Color3B::BLACK);

    node->resetCanvas();
    EXPECT_EQ(pixels::at(canvasPixels(node), 8, 8), kClear);
    EXPECT_EQ(node->getCanvas()->getOpacity(), 255);
    EXPECT_EQ(node->getCanvas()->getColor(), Color3B::WHITE);
    // Neither colour nor brush is given again, so both have to survive the reset.
    node->paint(Vec2(8, 8), Vec2(8, 8));
    EXPECT_EQ(pixels::at(canvasPixels(node), 8, 8), kRed) << "the canvas paints again after a reset";
}

TEST_F(ScribbleNodeTest, TheCanvasDrawsIntoAnotherCanvasAsItsPixels)
{
    // The y handed to the function counts from the top, while the pixels are read back from the
    // bottom: the blue quarter is found at (2, 17). A picture turned upside down on the way would
    // show up there.
    std::string target = pixels::writePng("quarters.png", 20, 20, [](int x, int y) { return x < 10 && y < 10 ? kBlue : kRed; });
    ScribbleNode* source = ScribbleNode::create(Size(20, 20));
    ScribbleNode* copy = ScribbleNode::create(Size(20, 20));
    ASSERT_TRUE(source && copy);
    source->setPosition(300, 300);
    ASSERT_TRUE(source->useTarget(target));
    ASSERT_TRUE(source->useBrush(brush(20, 255)));
    source->paint(Vec2(300, 300), Vec2(300, 300));

    // As the nail copies a design: the source node drawn at the copy's centre.
    Vec2 was = source->getPosition();
    // drawNode places the source by its own position, so it must stand at (10, 10), the middle of
    // the 20 by 20 copy, and not at (300, 300). The old position is put back afterwards.
    source->setPosition(10, 10);
    copy->getCanvas()->beginWithClear(0, 0, 0, 0);
    copy->getCanvas()->drawNode(source);
    copy->getCanvas()->end();
    source->setPosition(was);
    pixels::Picture a = canvasPixels(source), b = canvasPixels(copy);
    EXPECT_EQ(pixels::at(b, 2, 17), kBlue) << "top-left of the picture";
    EXPECT_EQ(pixels::at(b, 17, 2), kRed);
    EXPECT_EQ(a.data, b.data);
}

TEST_F(ScribbleNodeTest, TakesTouchesOnlyWhenAskedAndThenPaintsAlongTheFinger)
{
    Scene* scene = Scene::create();
    ScribbleNode* node = canvasAt(Vec2(100, 100), 50, 50);
    ASSERT_NE(node, nullptr);
    node->useTargetColor(Color4F(1, 0, 0, 1));
    ASSERT_TRUE(node->useBrush(brush(4, 255)));
    scene->addChild(node);
    // Counts the touches that get past the canvas, which tells a swallowed touch from one let
    // through.
    testenv::TouchesBelow below;
    testenv::runScene(scene);

    EXPECT_FALSE(node->isTouchEnabled());
    testenv::touchBegin(Vec2(110, 120));
    testenv::touchMove(Vec2(140, 120));
    testenv::touchEnd(Vec2(140, 120));
    EXPECT_EQ(below.count(), 1) << "a canvas takes no touch by default";
    EXPECT_EQ(pixels::at(canvasPixels(node), 25, 20), kClear);

    node->setTouchEnabled(true);
    testenv::touchBegin(Vec2(110, 120));
    // A single move of 30 pixels: the middle pixel, x 25, is painted only if the points are joined
    // into a stroke. Screen x 110 is canvas x 10.
    testenv::touchMove(Vec2(140, 120));
    testenv::touchEnd(Vec2(140, 120));
    EXPECT_EQ(below.count(), 1) << "the canvas took and swallowed the touch";
    pixels::Picture px = canvasPixels(node);
    EXPECT_EQ(pixels::at(px, 10, 20), kRed);
    EXPECT_EQ(pixels::at(px, 25, 20), kRed);
    EXPECT_EQ(pixels::at(px, 40, 20), kRed);

    testenv::tap(Vec2(300, 300));
    EXPECT_EQ(below.count(), 2) << "a touch off the canvas goes on";
    node->setTouchEnabled(false);
    // This tap is inside the canvas, so it reaches the counter only because touches are off again.
    testenv::tap(Vec2(120, 120));
    EXPECT_EQ(below.count(), 3);
}

} // namespace
