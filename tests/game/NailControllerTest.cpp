/*
 * Drives the single shared NailController through loading, clearing, sticker memory and copying
 * one finger's design onto the others. Since the controller outlives each test, the fixture
 * empties it first and the tests then load the fingers or let a call create them. Designs are
 * built through controller calls and simulated touches, and the results are read straight from the
 * finger layers' child nodes and canvases. The remembered sticker file is not reset by clearing,
 * so a test that depends on it has to set it itself.
 */
#include "tests/game/NailTestSupport.h"

#include "Classes/nailpreset/core/NailController.h"
#include "Classes/nailpreset/core/NailDecoSprite.h"
#include "kit/scribble/ScribbleShapeNode.h"

using namespace eng;
using namespace nailtest;

namespace {

using Type = FingerLayer::FingerType;

class NailControllerTest : public NailTest {
protected:
    void SetUp() override
    {
        NailTest::SetUp();
        nails = NailController::getInstance();
        nails->clearData();
    }
    // Keeps child order, so the same index in two fingers' lists can be compared as original and
    // copy. Children of other types are skipped by the cast.
    static std::vector<NailDecoSprite*> decos(LayerColor* layer)
    {
        std::vector<NailDecoSprite*> out;
        for (Node* n : layer->getChildren())
            if (auto* d = dynamic_cast<NailDecoSprite*>(n)) out.push_back(d);
        return out;
    }
    NailController* nails = nullptr;
};

TEST_F(NailControllerTest, LoadingMakesFiveFingersThatRenderUnderTheirTypes)
{
    nails->loadData();
    ASSERT_EQ(nails->_fingerLayers.size(), 5u);
    // After a single load a finger's type equals its index, and the lookup hands back the stored
    // pointer itself.
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(nails->_fingerLayers[t]->getFingerType(), t);
        EXPECT_EQ(nails->getFingerLayerByType(static_cast<Type>(t)), nails->_fingerLayers[t]);
    }
    auto renders = nails->renderAllDesignNail();
    ASSERT_EQ(renders.size(), 5u);
    for (int t = 0; t < 5; ++t) {
        ASSERT_NE(renders[static_cast<Type>(t)], nullptr);
        // The height comes from the nail layer, not from the whole finger layer; the cast drops
        // any fraction.
        EXPECT_EQ(renders[static_cast<Type>(t)]->getPixelsHigh(),
                  static_cast<int>(nails->_fingerLayers[t]->getNailLayer()->getContentSize().height));
    }
    EXPECT_NE(nails->renderDesignNail(FingerLayer::kFinger2), nullptr);
}

TEST_F(NailControllerTest, ASecondLoadAppendsAndClearingReleasesAllAndDetachesTheShownOne)
{
    nails->loadData();
    // A copy of the pointers, taken because the second load grows the controller's own vector.
    std::vector<FingerLayer*> first = nails->_fingerLayers;
    nails->loadData();
    ASSERT_EQ(nails->_fingerLayers.size(), 10u);
    // There are now two layers per type, and the lookup must return the earlier one.
    for (int t = 0; t < 5; ++t) EXPECT_EQ(nails->findFingerLayer(static_cast<Type>(t)), first[t]);

    FingerLayer* shown = first[3];
    // This reference keeps the layer alive through clearData(), so its parent and count can still
    // be read afterwards.
    shown->retain();
    scene->addChild(shown);
    nails->clearData();
    EXPECT_TRUE(nails->_fingerLayers.empty());
    EXPECT_EQ(shown->getParent(), nullptr);
    // A frame drains the autorelease pool; before that, pending releases could still be included
    // in the count.
    testenv::frame();
    EXPECT_EQ(shown->getReferenceCount(), 1u) << "only our own reference is left";
    shown->release();

    // A finger not held is made on first use.
    FingerLayer* lazy = nails->getFingerLayerByType(FingerLayer::kFinger4);
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(lazy->getFingerType(), FingerLayer::kFinger4);
    // The finger made on demand is stored as well as returned, and the other four are not created
    // with it.
    EXPECT_EQ(nails->_fingerLayers.size(), 1u);
}

TEST_F(NailControllerTest, TheLastStickerFileIsRememberedAcrossVisits)
{
    nails->loadData();
    nails->setFingerStickerSkin(FingerLayer::kFinger0, "content/naildesign/sticker/4.png");
    nails->setFingerStickerSkin(FingerLayer::kFinger3, "content/naildesign/sticker/5.png");
    // The latest pick wins whichever finger it was made on.
    EXPECT_EQ(nails->getCurFile(), "content/naildesign/sticker/5.png");
    nails->clearData();
    EXPECT_EQ(nails->getCurFile(), "content/naildesign/sticker/5.png");
}

TEST_F(NailControllerTest, ApplyToAllCopiesTheSourcesOwnSticker)
{
    // The rows cross a source with or without a sticker with a later pick elsewhere. In the first
    // row the remembered file is 6.png when the copy is made, yet all fingers must end with 1.png,
    // so the copy has to read the source finger and not getCurFile().
    struct Case {
        const char* source;     // the source finger's sticker ("" none)
        const char* elsewhere;  // a sticker picked on finger 3 afterwards ("" none)
    } cases[] = {
        {"content/naildesign/sticker/1.png", "content/naildesign/sticker/6.png"},
        {"content/naildesign/sticker/2.png", ""},
        {"", "content/naildesign/sticker/3.png"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source '" << c.source << "', elsewhere '" << c.elsewhere << "'");
        nails->clearData();
        // 4.png appears in none of the rows. In the last row nothing is picked, so it is still the
        // remembered file and would show up on the fingers if the copy used it.
        nails->setCurFile("content/naildesign/sticker/4.png"); // from an earlier visit
        nails->loadData();
        if (*c.source) nails->setFingerStickerSkin(FingerLayer::kFinger1, c.source);
        if (*c.elsewhere) nails->setFingerStickerSkin(FingerLayer::kFinger3, c.elsewhere);
        nails->applyToAllNail(FingerLayer::kFinger1);
        for (FingerLayer* layer : nails->_fingerLayers) {
            EXPECT_EQ(layer->getSticker()->getName(), c.source) << "finger " << layer->getFingerType();
            // A sticker node is present even on a finger without a sticker; a width of zero shows
            // that it has no picture.
            EXPECT_EQ(layer->getSticker()->getContentSize().width > 0, *c.source != 0);
        }
    }
}

TEST_F(NailControllerTest, ApplyToAllCopiesPolishPixelsAndGemsAndDecorationsThatStayTheirFingers)
{
    nails->loadData();
    FingerLayer* source = nails->findFingerLayer(FingerLayer::kFinger1);
    // The source must be on the stage for simulated touches to reach it and for its world
    // positions to mean anything.
    scene->addChild(source);
    testenv::frame();
    nails->setFingerUseBrush(FingerLayer::kFinger1, "content/brush_solid/solid_brush_48.png");
    nails->setFingerStickerScribble(FingerLayer::kFinger1, "content/naildesign/bottle_1/1.png");
    nails->setPaintEnable(FingerLayer::kFinger1, true);
    // The stroke starts left of the nail and ends right of it, at 0.3 of the height. The middle at
    // 0.3 is therefore painted, while the middle at 0.8 stays bare.
    drag(nailPoint(source, -0.2f, 0.3f), nailPoint(source, 1.2f, 0.3f));
    // Painting ends here so that the later touches act on the gem and leave the canvas alone.
    nails->setPaintEnable(FingerLayer::kFinger1, false);
    nails->addFingerGem(FingerLayer::kFinger1, "content/naildesign/gem/2.png");
    nails->addFingerGem(FingerLayer::kFinger1, "content/naildesign/gem/5.png");
    nails->addFingerDecorate(FingerLayer::kFinger1, "content/naildesign/decorate/4.png");
    testenv::tick(0.5);
    // Pinch and turn the first gem.
    NailDecoSprite* turned = decos(source->getGemLayer()).back(); // in front
    const Vec2 at = turned->getParent()->convertToWorldSpace(turned->getPosition());
    // The second finger goes from 40 to the right of the first to 60 above it. The distance ratio
    // 60 / 40 gives scale 1.5, and the quarter turn anticlockwise gives -90, as positive rotation
    // is clockwise. A bare sprite stops at 1.2 by default, so gems added through the controller
    // must have a wider limit.
    testenv::touchBegin(at, 0);
    testenv::touchBegin(at + Vec2(40, 0), 1);
    testenv::touchMove(at + Vec2(0, 60), 1);
    testenv::touchEnd(at + Vec2(0, 60), 1);
    testenv::touchEnd(at, 0);
    ASSERT_NEAR(turned->getRotation(), -90, 1e-3);
    ASSERT_NEAR(turned->getScale(), 1.5f, 1e-4);
    // A finger that had gems of its own loses them.
    nails->addFingerGem(FingerLayer::kFinger4, "content/naildesign/gem/9.png");

    nails->applyToAllNail(FingerLayer::kFinger1);

    // Both points are converted once, on the source, and then used on the other canvases too,
    // which relies on all fingers sharing one canvas layout.
    const Vec2 painted = source->getScribbleShapeNode()->convertToCanvasSpace(nailPoint(source, 0.5f, 0.3f));
    const Vec2 bare = source->getScribbleShapeNode()->convertToCanvasSpace(nailPoint(source, 0.5f, 0.8f));
    RenderTexture* from = source->getScribbleShapeNode()->getCanvas();
    // Without this check, two blank canvases would also compare as equal below.
    ASSERT_TRUE(colorNear(texturePixel(from, int(painted.x), int(painted.y)), kRedPolish));
    const auto srcGems = decos(source->getGemLayer());
    const auto srcDecos = decos(source->getDecorateLayer());
    ASSERT_EQ(srcGems.size(), 2u) << "the source keeps its own";
    for (FingerLayer* layer : nails->_fingerLayers) {
        if (layer == source) continue;
        SCOPED_TRACE(testing::Message() << "finger " << layer->getFingerType());
        RenderTexture* to = layer->getScribbleShapeNode()->getCanvas();
        EXPECT_EQ(texturePixel(to, int(painted.x), int(painted.y)), texturePixel(from, int(painted.x), int(painted.y)));
        EXPECT_EQ(texturePixel(to, int(bare.x), int(bare.y)).a, 0);
        for (auto [mine, theirs] : {std::pair{decos(layer->getGemLayer()), srcGems},
                                    std::pair{decos(layer->getDecorateLayer()), srcDecos}}) {
            // Stops before indexing past the shorter list. Finger 4 began with one gem, so a count
            // of 2 proves its own was replaced; appending would give 3.
            ASSERT_EQ(mine.size(), theirs.size());
            for (size_t i = 0; i < mine.size(); ++i) {
                EXPECT_EQ(mine[i]->getFileName(), theirs[i]->getFileName());
                EXPECT_EQ(mine[i]->getTextureRect(), theirs[i]->getTextureRect());
                // Dragging can move a sprite's anchor, so an equal position alone would not put
                // the copy in the same place.
                EXPECT_EQ(mine[i]->getAnchorPoint(), theirs[i]->getAnchorPoint());
                EXPECT_EQ(mine[i]->getPosition(), theirs[i]->getPosition());
                EXPECT_FLOAT_EQ(mine[i]->getScale(), theirs[i]->getScale());
                EXPECT_FLOAT_EQ(mine[i]->getRotation(), theirs[i]->getRotation());
                // The box is compared with the copy's own finger, because that box decides when a
                // released sprite is deleted.
                EXPECT_EQ(mine[i]->getActiveRect(), layer->getActiveRect());
                EXPECT_TRUE(mine[i]->isTouchEnable());
            }
        }
    }

    // A copy is deleted by its own finger.
    FingerLayer* other = nails->findFingerLayer(FingerLayer::kFinger3);
    // Takes the source's gems out of reach of the touch. The controller still holds the layer, so
    // it can be inspected at the end.
    source->removeFromParent();
    scene->addChild(other);
    testenv::frame();
    NailDecoSprite* copy = decos(other->getGemLayer())[1];
    const Vec2 p = copy->getParent()->convertToWorldSpace(copy->getPosition());
    // Carries the gem far to the left, off the nail, so that letting go asks for its deletion.
    drag(p, Vec2(30, p.y));
    testenv::tick(0.3);
    EXPECT_EQ(decos(other->getGemLayer()).size(), 1u);
    // The copied gem's delete request must reach its new finger; wired to the source, it would
    // have reduced this count.
    EXPECT_EQ(decos(source->getGemLayer()).size(), 2u);
}

// Nothing is loaded here, so the source is created on demand and there are no other fingers to
// copy to.
TEST_F(NailControllerTest, ApplyToAllWithoutAFingerOfThatTypeMakesOne)
{
    nails->applyToAllNail(FingerLayer::kFinger2);
    ASSERT_EQ(nails->_fingerLayers.size(), 1u);
    EXPECT_EQ(nails->_fingerLayers[0]->getFingerType(), FingerLayer::kFinger2);
}

} // namespace
