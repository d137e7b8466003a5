/*
 * Drives a finger layer through simulated touches and ticked time, then judges it by rendered
 * pixels, child nodes and screen positions. Tests get a layer from showFinger() or paintable(),
 * act on it through its own methods or through drags, and read the nail back with renderedAt(),
 * which renders the design anew. Fly-ins, hints and shrinking take time, so a test must tick far
 * enough before it looks at their outcome. FingerLayer::_bFirstTips and
 * NailDecoSprite::isHasDecoSelect are static and outlive a layer, so tests that depend on the zoom
 * hint set the first of them themselves.
 */
#include "tests/game/NailTestSupport.h"

#include "Classes/nailpreset/core/NailController.h"
#include "Classes/nailpreset/core/NailDecoSprite.h"
#include "kit/scribble/ScribbleShapeNode.h"

using namespace eng;
using namespace nailtest;

namespace {

// Strokes need this brush set as well as a pattern and painting switched on; paintable() supplies
// the brush and the switch.
const char* const kBrush = "content/brush_solid/solid_brush_48.png";
// The pixel checks compare strokes of this pattern with kRedPolish, so the two have to change
// together.
const char* const kRed = "content/naildesign/bottle_1/1.png";

// Holds the helpers that turn nail fractions, node positions and sibling order into values a test
// can compare. They are static except paintable(), which needs the fixture's showFinger().
class FingerLayerTest : public NailTest {
protected:
    // Leaves the pattern unpicked: a caller that expects polish must still call
    // setStickerScribble(), since strokes without one leave the nail bare.
    FingerLayer* paintable()
    {
        FingerLayer* layer = showFinger();
        layer->setUseBrush(kBrush);
        layer->setPaintEnable(true);
        return layer;
    }
    // The nail's pixel (clip fractions) in a fresh render.
    static Color4B renderedAt(FingerLayer* layer, float fx, float fy)
    {
        // Fractions are scaled by the clip's size, not the texture's, which is taller. On a clip
        // 200 wide, fx 0.02 reads column 4.
        const Size& s = layer->getClipingNode()->getContentSize();
        return texturePixel(layer->renderDesignNail(), static_cast<int>(s.width * fx), static_cast<int>(s.height * fy));
    }
    // The stroke starts 0.2 of the width before the nail and ends 0.2 past it, so both edges are
    // crossed instead of being where the finger lands or lifts.
    static void paintAcross(FingerLayer* layer, float fy)
    {
        drag(nailPoint(layer, -0.2f, fy), nailPoint(layer, 1.2f, fy), 0, 12);
    }
    // Where a node's point of its parent's space lands on the screen.
    static Vec2 onScreen(const Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }
    // Gives the axis-aligned box around the node after the transforms of the node and its
    // ancestors, so rects of nodes with different parents can be compared directly.
    static Rect screenRect(const Node* node)
    {
        return node->getNodeToWorldTransform().applyToRect(Rect(Vec2::ZERO, node->getContentSize()));
    }
    // Drawn over everything else of the finger layer: no sibling has a higher z,
    // and none of the same z came later.
    static bool drawnOnTop(FingerLayer* layer, const Node* node)
    {
        // Turns true once the walk has passed the node. A higher z fails the node wherever that
        // sibling stands in the list, while an equal z fails it only from a later place: with z 5,
        // an earlier sibling of z 5 is fine and a later one is not.
        bool after = false;
        for (const Node* other : layer->getChildren()) {
            if (other == node) {
                after = true;
                continue;
            }
            if (other->getLocalZOrder() > node->getLocalZOrder()) return false;
            if (after && other->getLocalZOrder() == node->getLocalZOrder()) return false;
        }
        return true;
    }
    // The gem layer also holds particle bursts, so children are filtered by type. The first match
    // is returned, which makes this fit for tests that add a single gem; null means none is left.
    static NailDecoSprite* onlyGem(FingerLayer* layer)
    {
        for (Node* n : layer->getGemLayer()->getChildren())
            if (auto* g = dynamic_cast<NailDecoSprite*>(n)) return g;
        return nullptr;
    }
};

TEST_F(FingerLayerTest, PolishShowsOnlyInsideTheOutlineAndOnlyOncePickedAndSwitchedOn)
{
    // Each row drops one condition for polish, and the last row meets both, which shows that the
    // same strokes do colour the nail.
    struct Case {
        const char* name;
        bool pattern, paintOn;
        Color4B centre;
    } cases[] = {
        {"before any pattern", false, true, kBareNail},
        {"painting off", true, false, kBareNail},
        {"pattern and painting", true, true, kRedPolish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FingerLayer* layer = showFinger();
        layer->setUseBrush(kBrush);
        if (c.pattern) layer->setStickerScribble(kRed);
        layer->setPaintEnable(c.paintOn);
        // Ten strokes, at 0.05, 0.15 and so on up to 0.95, spread the paint over the full height,
        // corners included.
        for (float y = 0.05f; y < 1.f; y += 0.1f) paintAcross(layer, y);
        EXPECT_TRUE(colorNear(renderedAt(layer, 0.5f, 0.5f), c.centre)) << renderedAt(layer, 0.5f, 0.5f);
        // The corners of the painting area lie outside the round outline: never polished.
        EXPECT_EQ(renderedAt(layer, 0.02f, 0.98f).a, 0);
        EXPECT_EQ(renderedAt(layer, 0.98f, 0.98f).a, 0);
        // Without this check the transparent corners above would also pass if the strokes had
        // never reached them.
        if (c.pattern && c.paintOn) {
            // The canvas itself was painted there; the outline keeps it from the picture.
            EXPECT_GT(canvasPixelAt(layer, nailPoint(layer, 0.02f, 0.98f)).a, 200);
        }
        layer->removeFromParent();
    }
}

TEST_F(FingerLayerTest, TheTouchParticleFollowsThePaintingFingerOnly)
{
    FingerLayer* layer = showFinger();
    ParticleSystem* particle = layer->getTouchParticle();
    ASSERT_NE(particle, nullptr);
    // The idle particle is parked outside the visible area, so being off screen stands for being
    // hidden throughout this test.
    const Rect screen(Vec2::ZERO, Director::getInstance()->getVisibleSize());
    // Reads the position at each call, so the same lambda serves before, during and after a touch.
    auto offScreen = [&] { return !screen.containsPoint(onScreen(particle)); };
    EXPECT_TRUE(offScreen());
    EXPECT_TRUE(drawnOnTop(layer, particle));

    const Vec2 a = nailPoint(layer, 0.3f, 0.5f), b = nailPoint(layer, 0.7f, 0.6f);
    testenv::touchBegin(a);
    testenv::touchMove(b);
    EXPECT_TRUE(offScreen()) << "painting is off";
    testenv::touchEnd(b);

    layer->setPaintEnable(true);
    testenv::touchBegin(a);
    // Exact equality is meant: the particle sits on the touch point itself, with no offset.
    EXPECT_EQ(onScreen(particle), a);
    testenv::touchMove(b);
    EXPECT_EQ(onScreen(particle), b);
    testenv::touchEnd(b);
    EXPECT_TRUE(offScreen());
}

TEST_F(FingerLayerTest, TheStickerShowsOnTheNailAndIsRemembered)
{
    FingerLayer* layer = showFinger();
    layer->setStickerSkin("content/naildesign/sticker/2.png");
    // The picked path is kept in two places, the controller singleton and the sticker node's name,
    // and both must follow the pick.
    EXPECT_EQ(NailController::getInstance()->getCurFile(), "content/naildesign/sticker/2.png");
    EXPECT_EQ(layer->getSticker()->getName(), "content/naildesign/sticker/2.png");
    EXPECT_TRUE(colorNear(renderedAt(layer, 0.5f, 0.5f), kHeartRed)) << renderedAt(layer, 0.5f, 0.5f);
    layer->setStickerSkin("");
    EXPECT_TRUE(colorNear(renderedAt(layer, 0.5f, 0.5f), kBareNail));
}

TEST_F(FingerLayerTest, TheRemoverWipesThePolishAndThePatternPaintsAgainAfterwards)
{
    FingerLayer* layer = paintable();
    layer->setStickerScribble(kRed);
    for (float y = 0.05f; y < 1.f; y += 0.1f) paintAcross(layer, y);
    // Stops here if there is no polish, because a bare nail after the wipe would then prove
    // nothing.
    ASSERT_TRUE(colorNear(renderedAt(layer, 0.5f, 0.5f), kRedPolish));

    Sprite* pad = layer->getCotton();
    ASSERT_NE(pad, nullptr);
    // Taken before the pad is touched, to compare with where it rests after the release.
    const Vec2 home = pad->getPosition();
    // A point on the pad's vertical centre line, 10 above its bottom edge, converted from the
    // pad's own space to the screen so that the touch lands on the pad.
    const Vec2 grab = pad->convertToWorldSpace(Vec2(pad->getContentSize().width / 2, 10));
    // Down to the nail's middle, across it and back to the bottle.
    std::vector<Vec2> path{grab, nailPoint(layer, -0.1f, 0.5f)};
    // Steps of a tenth of the width wipe a continuous band at mid-height. The finger lifts beyond
    // the right edge; the way home from there is the pad's own movement, not part of this path.
    for (float x = 0; x <= 1.1f; x += 0.1f) path.push_back(nailPoint(layer, x, 0.5f));
    testenv::touchBegin(path[0]);
    for (size_t i = 1; i < path.size(); ++i) testenv::touchMove(path[i]);
    testenv::touchEnd(path.back());
    EXPECT_TRUE(colorNear(renderedAt(layer, 0.5f, 0.5f), kBareNail)) << renderedAt(layer, 0.5f, 0.5f);
    EXPECT_TRUE(colorNear(renderedAt(layer, 0.5f, 0.1f), kRedPolish)) << "away from the pad's path the polish stays";
    // The return takes time, so the position is compared only after this tick.
    testenv::tick(0.2);
    EXPECT_EQ(pad->getPosition(), home) << "the pad went back to its bottle";

    // Painting works again with the pattern picked before the wipe.
    paintAcross(layer, 0.5f);
    EXPECT_TRUE(colorNear(renderedAt(layer, 0.5f, 0.5f), kRedPolish)) << renderedAt(layer, 0.5f, 0.5f);
    EXPECT_EQ(layer->getPatternFile(), kRed);
}

TEST_F(FingerLayerTest, ANewOutlineKeepsTheDesignAndGemsJudgeReleasesByIt)
{
    FingerLayer* layer = paintable();
    layer->setStickerScribble(kRed);
    paintAcross(layer, 0.5f);
    layer->addGem("content/naildesign/gem/1.png");
    // Lets the fly-in finish, so the gem is at rest when its position is used for the drag below.
    testenv::tick(0.5);
    NailDecoSprite* gem = onlyGem(layer);
    ASSERT_NE(gem, nullptr);
    const Rect before = layer->getActiveRect();
    EXPECT_EQ(gem->getActiveRect(), before);

    // A small square outline in the middle of the nail area.
    layer->setFingerStencil(squarePicture("small_outline.png", 60, kBareNail));
    const Rect after = layer->getActiveRect();
    // The active area takes the new picture's width and stays centred on the same x, so a swap of
    // outline does not shift the nail sideways.
    EXPECT_NEAR(after.size.width, 60, 1e-3);
    EXPECT_NEAR(after.getMidX(), before.getMidX(), 1e-3);
    // The gem was added under the old outline, so this shows that the new area is handed on to
    // gems already placed.
    EXPECT_EQ(gem->getActiveRect(), after);
    EXPECT_TRUE(colorNear(renderedAt(layer, 0.5f, 0.5f), kRedPolish)) << "the polish stays";
    EXPECT_EQ(renderedAt(layer, 0.1f, 0.5f).a, 0) << "outside the new outline";
    EXPECT_EQ(layer->getClipingNode()->getChildByTag(FingerLayer::kStencilTag)->getContentSize(), Size(60, 60));

    // Released where it overlaps only the old box: it goes.
    const Vec2 at = gem->getParent()->convertToWorldSpace(gem->getPosition());
    // The target lies 60 left of the new box: if that box spans x 100 to 160, the gem is let go at
    // 40. A gem still judging by the old, wider box would stay.
    drag(at, Vec2(after.getMinX() - 60, at.y));
    testenv::tick(0.3);
    EXPECT_EQ(onlyGem(layer), nullptr);
}

TEST_F(FingerLayerTest, GemsAndDecorationsFlyInAndLandNearTheNailLayersMiddle)
{
    FingerLayer* layer = showFinger();
    // The nail layer's middle, on the screen.
    const Rect nailArea = screenRect(layer->getNailLayer());
    const Vec2 middle(nailArea.getMidX(), nailArea.getMidY());
    // Limits for the landing point relative to the middle, with y pointing up: a gem lands up to
    // 20 to either side and 0 to 40 below it, a decoration within 10 each way.
    struct Case {
        bool gem;
        float dxMax, dyMin, dyMax;
    } cases[] = {
        {true, 20, -40, 0},
        {false, 10, -10, 10},
    };
    std::vector<Vec2> starts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gem ? "gem" : "decoration");
        LayerColor* holder = c.gem ? layer->getGemLayer() : layer->getDecorateLayer();
        // Twelve additions of each kind test the landing range repeatedly instead of trusting one
        // landing.
        for (int i = 0; i < 12; ++i) {
            if (c.gem) layer->addGem("content/naildesign/gem/2.png");
            else layer->addDecorate("content/naildesign/decorate/2.png");
            // An addition appends the sprite and then its burst, so the sprite is second from the
            // end; with two children that is index 0. Counting from the end keeps this right as
            // earlier items pile up.
            auto* sprite = dynamic_cast<NailDecoSprite*>(holder->getChildren()[holder->getChildrenCount() - 2]);
            ASSERT_NE(sprite, nullptr) << "the sprite, then its burst";
            // Has to be read before the tick below, while the sprite is still at its starting
            // point.
            const Vec2 start = onScreen(sprite);
            // One start per kind is enough: starts[0] becomes the gem's and starts[1] the
            // decoration's, which the height comparison after the loops relies on.
            if (i == 0) starts.push_back(start);
            EXPECT_TRUE(dynamic_cast<ParticleSystem*>(holder->getChildren().back()));
            EXPECT_FLOAT_EQ(sprite->getMaxScale(), 2.0f);
            EXPECT_FLOAT_EQ(sprite->getMinScale(), 0.5f);
            testenv::tick(0.25);
            // Up from straight below the nail, onto it.
            const Vec2 landed = onScreen(sprite);
            EXPECT_NEAR(start.x, middle.x, 0.5);
            EXPECT_GT(landed.y - start.y, 150);
            EXPECT_TRUE(layer->getActiveRect().containsPoint(landed)) << landed.x << "," << landed.y;
            const Vec2 d = landed - middle;
            EXPECT_LE(std::fabs(d.x), c.dxMax);
            EXPECT_GE(d.y, c.dyMin);
            EXPECT_LE(d.y, c.dyMax);
        }
    }
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[0].y - starts[1].y, 100, 0.5) << "a gem starts higher than a decoration";
    EXPECT_EQ(NailDecoSprite::create("content/naildesign/gem/none.png"), nullptr);
    // The count taken just before the failing addition is the baseline, because the gems from the
    // loop are still in the layer.
    const size_t gems = layer->getGemLayer()->getChildrenCount();
    layer->addGem("content/naildesign/gem/none.png");
    EXPECT_EQ(layer->getGemLayer()->getChildrenCount(), gems) << "a bad picture adds nothing, not even a burst";
}

TEST_F(FingerLayerTest, TheZoomHintShowsForTheFirstItemOfARunOnlyAndATapRemovesIt)
{
    for (bool gemFirst : {true, false}) {
        SCOPED_TRACE(gemFirst ? "gem first" : "decoration first");
        // The flag is static and is cleared once a hint has shown, so each pass must set it again
        // or the second would show no hint.
        FingerLayer::_bFirstTips = true;
        FingerLayer* layer = showFinger();
        // Searches the layer's direct children afresh at each call, so a removed hint drops out of
        // the result.
        auto hints = [layer] {
            std::vector<Armature*> out;
            for (Node* n : layer->getChildren())
                if (auto* a = dynamic_cast<Armature*>(n)) out.push_back(a);
            return out;
        };
        if (gemFirst) layer->addGem("content/naildesign/gem/3.png");
        else layer->addDecorate("content/naildesign/decorate/3.png");
        EXPECT_TRUE(hints().empty()) << "only once it has landed";
        testenv::tick(0.25);
        ASSERT_EQ(hints().size(), 1u);
        Armature* hint = hints()[0];
        EXPECT_TRUE(drawnOnTop(layer, hint));
        // Minus one on both axes turns the hint by half a turn for a gem; for a decoration it
        // stays upright.
        EXPECT_FLOAT_EQ(hint->getScaleX(), gemFirst ? -1.f : 1.f);
        EXPECT_FLOAT_EQ(hint->getScaleY(), gemFirst ? -1.f : 1.f);
        EXPECT_FALSE(FingerLayer::_bFirstTips);

        layer->addGem("content/naildesign/gem/4.png");
        testenv::tick(0.25);
        EXPECT_EQ(hints().size(), 1u) << "later items show no hint";
        // The hint is a child of the layer, so its position is in the layer's space and is
        // converted to the screen before the tap.
        testenv::tap(layer->convertToWorldSpace(hint->getPosition()));
        testenv::frame();
        EXPECT_TRUE(hints().empty());
        layer->removeFromParent();
    }
}

TEST_F(FingerLayerTest, TheSwipeHintRunsOncePerPickAndIsNotDoubled)
{
    FingerLayer* layer = showFinger();
    Sprite* skin = layer->getFingerSkin();
    layer->setStickerScribble(kRed);
    Node* hint = skin->getChildByTag(FingerLayer::kScribbleTipsTag);
    ASSERT_NE(hint, nullptr);
    // It starts at the top of the finger, inside its width, and sweeps down over the nail.
    const Vec2 start = hint->getPosition();
    const Rect finger = screenRect(skin);
    const Rect first = screenRect(hint);
    EXPECT_NEAR(first.getMaxY(), finger.getMaxY(), 0.5);
    EXPECT_GT(first.getMinX(), finger.getMinX());
    EXPECT_LT(first.getMinX(), finger.getMaxX());
    EXPECT_TRUE(first.intersectsRect(layer->getActiveRect()));
    testenv::tick(1.0);
    EXPECT_TRUE(screenRect(hint).intersectsRect(layer->getActiveRect()));
    // A second pick while the hint is still running must neither add another hint nor restart the
    // first; the checks below cover both.
    layer->setStickerScribble("content/naildesign/bottle_1/2.png");
    int count = 0;
    for (Node* n : skin->getChildren()) count += n->getTag() == FingerLayer::kScribbleTipsTag;
    EXPECT_EQ(count, 1);
    // With the 1.0 above this makes 3.4 since the first pick, near the end of the third sweep,
    // where the hint is about 3 x 70 = 210 below its start. A restart at the second pick would
    // have left it only 2.4 in.
    testenv::tick(2.4);
    // Comparing with the first pointer shows it is the same node, not a replacement, before its
    // position is read.
    ASSERT_EQ(skin->getChildByTag(FingerLayer::kScribbleTipsTag), hint);
    EXPECT_NEAR(hint->getPositionY(), start.y - 210, 5) << "three sweeps, each 70 lower";
    testenv::tick(0.2);
    EXPECT_EQ(skin->getChildByTag(FingerLayer::kScribbleTipsTag), nullptr);
    layer->setStickerScribble(kRed);
    EXPECT_NE(skin->getChildByTag(FingerLayer::kScribbleTipsTag), nullptr) << "the next pick shows it again";
}

TEST_F(FingerLayerTest, AGemReleasedOffTheNailShrinksAwayAndCannotBeGrabbedOnItsWayOut)
{
    FingerLayer* layer = showFinger();
    layer->addGem("content/naildesign/gem/1.png");
    testenv::tick(0.5);
    NailDecoSprite* gem = onlyGem(layer);
    ASSERT_NE(gem, nullptr);
    const Vec2 at = gem->getParent()->convertToWorldSpace(gem->getPosition());
    // Keeps the gem's height and moves it sideways only, to x 40, clear of the nail.
    const Vec2 off(40, at.y);
    drag(at, off);
    // Touch is switched off at the release itself, before any time has been ticked, so there is no
    // moment in which the shrinking gem can be caught.
    EXPECT_FALSE(gem->isTouchEnable());
    testenv::touchBegin(off, 3);
    EXPECT_FALSE(NailDecoSprite::isHasDecoSelect);
    testenv::touchEnd(off, 3);
    testenv::tick(0.15);
    // 0.5 is the minimum scale asserted for added items in the landing test, so a value below it
    // can only come from the shrinking.
    EXPECT_LT(gem->getScale(), 0.5f);
    testenv::tick(0.1);
    EXPECT_EQ(onlyGem(layer), nullptr);
}

TEST_F(FingerLayerTest, TheHeldCopyIsDrawnOverTheNailsEdgeWhileTheGemIsOutsideTheClip)
{
    FingerLayer* layer = showFinger();
    layer->addGem("content/naildesign/gem/1.png"); // a red circle
    testenv::tick(0.5);
    NailDecoSprite* gem = onlyGem(layer);
    ASSERT_NE(gem, nullptr);
    const Vec2 at = gem->getParent()->convertToWorldSpace(gem->getPosition());
    // Half over the nail area's left edge: the gem's left half lies outside the clip.
    const Vec2 edge = layer->getActiveRect().origin + Vec2(0, layer->getActiveRect().size.height / 2);
    const Vec2 outside = edge + Vec2(-12, 0);
    // Draws a frame before reading, so the pixel reflects the latest touch. It uses EXPECT because
    // gtest's ASSERT macros cannot be used in a lambda that returns a value.
    auto pixel = [&outside] {
        testenv::frame();
        Image frame;
        EXPECT_TRUE(testenv::readFrame(frame));
        return testenv::framePixel(frame, static_cast<int>(outside.x), static_cast<int>(outside.y));
    };
    // The baseline must be read before the gem is picked up; both later readings are judged
    // against it.
    const Color4B bare = pixel();
    testenv::touchBegin(at);
    testenv::touchMove(edge);
    const Color4B held = pixel();
    // Red minus green measures redness apart from brightness. If the bare pixel has 200 and 180,
    // the difference is 20, and the held one must exceed 40.
    EXPECT_GT(held.r - held.g, bare.r - bare.g + 20) << bare << " then " << held;
    testenv::touchEnd(edge);
    EXPECT_TRUE(colorNear(pixel(), bare)) << "the clipped gem itself does not show there";
    EXPECT_NE(onlyGem(layer), nullptr) << "it still overlaps the nail";
}

TEST_F(FingerLayerTest, TheRenderedNailIsTheNailLayersSizeWithTheNailAtItsFoot)
{
    FingerLayer* layer = showFinger();
    // Recorded before the render, so the last check can tell whether rendering left the nail layer
    // displaced or scaled.
    const Rect shown = screenRect(layer->getNailLayer());
    RenderTexture* rt = layer->renderDesignNail();
    ASSERT_NE(rt, nullptr);
    const Size nail = layer->getNailLayer()->getContentSize();
    const Size clip = layer->getClipingNode()->getContentSize();
    EXPECT_EQ(rt->getPixelsWide(), static_cast<int>(nail.width));
    // The texture is 200 higher than the clip, and that extra strip stays empty: for a clip 300
    // high it has 500 rows, and the transparency check below reads row 400.
    EXPECT_EQ(rt->getPixelsHigh(), static_cast<int>(clip.height + 200));
    // The outline is cut by a clipping node, which works through the stencil buffer, so a render
    // target without one could not clip the nail.
    EXPECT_TRUE(rt->hasDepthStencil());
    EXPECT_TRUE(rt->getSprite()->getTexture()->isAntiAlias());
    EXPECT_TRUE(colorNear(texturePixel(rt, static_cast<int>(clip.width / 2), static_cast<int>(clip.height / 3)), kBareNail));
    EXPECT_EQ(texturePixel(rt, static_cast<int>(clip.width / 2), static_cast<int>(clip.height + 100)).a, 0);
    // The nail stands where it stood on the screen.
    EXPECT_EQ(screenRect(layer->getNailLayer()), shown);
}

TEST_F(FingerLayerTest, ClosingTheLayerEndsItsHintsLandingsAndDeletions)
{
    FingerLayer* layer = paintable();
    // The parent's reference goes away with removeFromParent() below; this one keeps the layer
    // alive for inspection and for adding it again, and the release() at the end balances it.
    layer->retain();
    layer->setStickerScribble(kRed);
    layer->addGem("content/naildesign/gem/1.png");
    testenv::tick(0.1); // half way in
    layer->removeFromParent(); // with clean-up, as an editor may close
    EXPECT_EQ(layer->getFingerSkin()->getChildByTag(FingerLayer::kScribbleTipsTag), nullptr);
    NailDecoSprite* gem = onlyGem(layer);
    ASSERT_NE(gem, nullptr);
    const Size nail = layer->getNailLayer()->getContentSize();
    // Clean-up stops the fly-in, yet the gem is at its destination instead of half way. The
    // tolerance of 41 covers the 0 to 40 below the middle where gems land, plus 1 for rounding.
    EXPECT_NEAR(gem->getPositionY(), nail.height / 2, 41) << "it sits where it was going";

    scene->addChild(layer);
    testenv::frame();
    // Clean-up during a running hint must not leave the layer believing that one is still showing,
    // or this pick would bring up none.
    layer->setStickerScribble(kRed);
    EXPECT_NE(layer->getFingerSkin()->getChildByTag(FingerLayer::kScribbleTipsTag), nullptr) << "hints show again";
    paintAcross(layer, 0.5f);
    EXPECT_TRUE(colorNear(renderedAt(layer, 0.5f, 0.5f), kRedPolish)) << "its listener came back with it";
    layer->release();
}

} // namespace

namespace {

TEST_F(FingerLayerTest, EverythingTheLayerLoadsIsInTheAssetTree)
{
    // Makes the first item below bring up the zoom hint, so its files are loaded under the log
    // capture too.
    FingerLayer::_bFirstTips = true;
    // Has to exist before the layer is built, otherwise messages from loading the finger, outline
    // and brush would be missed.
    LogCapture logs;
    FingerLayer* layer = paintable(); // finger, outline, shadow, remover, pad, particle, brush
    layer->setStickerScribble("content/naildesign/bottle_3/2.png");
    layer->setStickerSkin("content/naildesign/sticker/6.png");
    layer->setFingerSkin("content/naildesign/fingers/finger_8.png");
    layer->setFingerStencil("content/nailpreset/ch_shape/3_1.png");
    layer->addGem("content/naildesign/gem/9.png"); // with the burst and the zoom hint
    layer->addDecorate("content/naildesign/decorate/4.png");
    // The zoom hint appears only after an item has landed, so without this tick its loading would
    // not be covered.
    testenv::tick(0.5);
    layer->setRemover();
    layer->backRemover();
    for (const std::string& line : logs.lines()) {
        // The decoration sprite's trace: "<operation> : <text>"; an error ends " : ERROR in <class>::<operation>".
        bool trace = false;
        // rfind with position 0 matches only at the start of the line, so a message that merely
        // mentions an operation further on is not taken for a trace.
        for (const char* operation : {"touchBegan : ", "touchMoved : ", "anchorAtPoint : ", "getViewRect : "})
            trace = trace || line.rfind(operation, 0) == 0;
        // Works as an allow list: a line that fits no entry fails the test, so a loader's
        // complaint about a file shows up without its wording being known here. A trace such as
        // "getViewRect : ..." passes unless it contains ERROR.
        const bool known = line.rfind("Color4B(", 0) == 0 || line.rfind("Color4F(", 0) == 0 ||
                           line == "Warning: Dot use this function frequently" || line.rfind("set ++++++", 0) == 0 ||
                           (trace && line.find("ERROR") == std::string::npos);
        EXPECT_TRUE(known) << line;
    }
}

} // namespace
