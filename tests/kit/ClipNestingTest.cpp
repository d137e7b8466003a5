// Clips of every kind nested in one another: stencil clipping nodes, clipping
// panels (axis-aligned and turned) and grids all share one clip stack.
#include "tests/support/Pixels.h"

#include "kit/grid/Adapter.h"
#include "kit/grid/GridView.h"

#include <string>

using namespace eng;

namespace {

class ClipNestingTest : public testenv::EngineTest {};

const Color4B kBlue(0, 0, 255, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kRed(255, 0, 0, 255);
constexpr float kSide = 60;

enum class Kind { STENCIL, PANEL, TURNED_PANEL, GRID };

const char* nameOf(Kind k)
{
    switch (k) {
    case Kind::STENCIL: return "stencil node";
    case Kind::PANEL: return "clipping panel";
    case Kind::TURNED_PANEL: return "turned clipping panel";
    case Kind::GRID: return "grid";
    }
    return "";
}

// A kSide x kSide clip whose lower-left corner is at `corner` in the parent's space.
struct Clip {
    Node* node = nullptr;    // what is added to the parent
    Node* content = nullptr; // what clipped content is added to; its origin is the clip's lower-left corner
};

Clip makeClip(Kind kind, Node* parent, const Vec2& corner)
{
    Clip c;
    switch (kind) {
    case Kind::STENCIL: {
        auto* clip = ClippingNode::create(LayerColor::create(kRed, kSide, kSide));
        clip->setPosition(corner);
        c.node = c.content = clip;
        break;
    }
    case Kind::PANEL:
    case Kind::TURNED_PANEL: {
        auto* panel = ui::Panel::create();
        panel->setContentSize(Size(kSide, kSide));
        panel->setClippingEnabled(true);
        panel->setPosition(corner);
        if (kind == Kind::TURNED_PANEL) {
            // A square turned a quarter about its centre covers the same pixels, through the stencil.
            panel->setAnchorPoint(Vec2(0.5f, 0.5f));
            panel->setPosition(corner + Vec2(kSide / 2, kSide / 2));
            panel->setRotation(90);
        }
        c.node = c.content = panel;
        break;
    }
    case Kind::GRID: {
        GridView* grid = GridView::create(Size(kSide, kSide));
        grid->setPosition(corner + Vec2(kSide / 2, kSide / 2));
        auto* adapter = createWith<Adapter>(grid);
        // The first cell fills the view; the second lies below it, outside.
        LayerColor* first = LayerColor::create(Color4B(0, 0, 0, 0), kSide, kSide);
        LayerColor* second = LayerColor::create(kRed, kSide, kSide);
        adapter->setDatas({first, second});
        c.node = grid;
        c.content = first;
        break;
    }
    }
    parent->addChild(c.node);
    return c;
}

// A layer far larger than any clip, centred on the clip's content.
LayerColor* cover(Node* content, const Color4B& color)
{
    LayerColor* l = LayerColor::create(color, 400, 400);
    l->setPosition(kSide / 2 - 200, kSide / 2 - 200);
    content->addChild(l);
    return l;
}

TEST_F(ClipNestingTest, EveryKindInsideEveryKindShowsOnlyWhereBothLetThroughAndTheOuterClipHoldsAfter)
{
    const Kind outers[] = {Kind::STENCIL, Kind::PANEL, Kind::GRID};
    const Kind inners[] = {Kind::STENCIL, Kind::PANEL, Kind::TURNED_PANEL, Kind::GRID};
    // The outer clip covers (100..160, 100..160); the inner one (130..190, 100..160).
    const Vec2 both(145, 130), outerOnly(115, 130), innerOnly(175, 130), neither(210, 130);
    for (Kind outerKind : outers)
        for (Kind innerKind : inners) {
            SCOPED_TRACE(std::string(nameOf(innerKind)) + " in " + nameOf(outerKind));
            Scene* scene = Scene::create();
            scene->addChild(LayerColor::create(kBlue));
            Clip outer = makeClip(outerKind, scene, Vec2(100, 100));
            Clip inner = makeClip(innerKind, outer.content, Vec2(30, 0));
            cover(inner.content, kGreen);
            testenv::runScene(scene);
            pixels::Picture frame = pixels::frame();
            EXPECT_EQ(pixels::at(frame, static_cast<int>(both.x), static_cast<int>(both.y)), kGreen);
            EXPECT_EQ(pixels::at(frame, static_cast<int>(outerOnly.x), static_cast<int>(outerOnly.y)), kBlue);
            EXPECT_EQ(pixels::at(frame, static_cast<int>(innerOnly.x), static_cast<int>(innerOnly.y)), kBlue);
            EXPECT_EQ(pixels::at(frame, static_cast<int>(neither.x), static_cast<int>(neither.y)), kBlue);
            EXPECT_EQ(pixels::at(frame, 130, 80), kBlue) << "a grid's second cell stays outside its view";

            // Content the outer clip draws after the inner clip ended is still clipped by the outer one.
            cover(outer.content, kRed);
            testenv::frame();
            frame = pixels::frame();
            EXPECT_EQ(pixels::at(frame, static_cast<int>(outerOnly.x), static_cast<int>(outerOnly.y)), kRed);
            EXPECT_EQ(pixels::at(frame, static_cast<int>(both.x), static_cast<int>(both.y)), kRed);
            EXPECT_EQ(pixels::at(frame, static_cast<int>(innerOnly.x), static_cast<int>(innerOnly.y)), kBlue);
            EXPECT_EQ(pixels::at(frame, 90, 130), kBlue);
            EXPECT_EQ(pixels::at(frame, 130, 170), kBlue);
        }
}

TEST_F(ClipNestingTest, AClipInsideARenderTextureIgnoresTheClipsOnScreenAndGivesThemBack)
{
    // Drawn into a texture from inside a clipping panel's frame: the panel's scissor
    // must not cut the texture, and must hold again for what the panel draws after.
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(kBlue));
    Clip outer = makeClip(Kind::PANEL, scene, Vec2(100, 100));
    RenderTexture* rt = RenderTexture::create(40, 40, true);
    ASSERT_NE(rt, nullptr);
    rt->retain();
    Node* holder = Node::create();
    holder->retain();
    Clip inner = makeClip(Kind::STENCIL, holder, Vec2(0, 0));
    cover(inner.content, kGreen);
    // Draws into the texture while the frame's commands run, inside the panel's clip.
    struct Painter : Node {
        RenderTexture* rt = nullptr;
        Node* clip = nullptr;
        void draw(Renderer& renderer, const AffineTransform&, uint32_t) override
        {
            renderer.addCustom(_globalZOrder, [this] {
                rt->beginWithClear(0, 0, 0, 1);
                rt->drawNode(clip);
                rt->end();
            });
        }
    };
    auto* painter = createWith<Painter>();
    painter->rt = rt;
    painter->clip = inner.node;
    outer.content->addChild(painter);
    cover(outer.content, kRed);
    testenv::runScene(scene);
    pixels::Picture img = pixels::readBack(rt);
    EXPECT_EQ(pixels::at(img, 5, 5), kGreen);
    EXPECT_EQ(pixels::at(img, 35, 35), kGreen);
    pixels::Picture frame = pixels::frame();
    EXPECT_EQ(pixels::at(frame, 130, 130), kRed);
    EXPECT_EQ(pixels::at(frame, 90, 130), kBlue);
    holder->release();
    rt->release();
}

} // namespace
