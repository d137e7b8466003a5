/*
 * Drives a finger layer through simulated touches and reads back what was painted: a nail fraction
 * becomes a screen point, a drag runs between two such points, and a screen point leads back to a
 * canvas pixel. The fixture resets the shared nail state before it runs an empty scene, and
 * showFinger puts a layer on that scene.
 */
#include "tests/game/NailTestSupport.h"

#include "Classes/nailpreset/core/NailController.h"
#include "Classes/nailpreset/core/NailDecoSprite.h"
#include "tests/support/Pixels.h"

#include "kit/scribble/ScribbleShapeNode.h"

#include <cstdlib>
#include <vector>

using namespace eng;

namespace nailtest {

Vec2 nailPoint(FingerLayer* layer, float fx, float fy)
{
    const Size& s = layer->getClipingNode()->getContentSize();
    return layer->getClipingNode()->convertToWorldSpace(Vec2(s.width * fx, s.height * fy));
}

Color4B canvasPixelAt(FingerLayer* layer, const Vec2& screen)
{
    ScribbleShapeNode* node = layer->getScribbleShapeNode();
    // The casts below cut fractions, so canvas point 12.9 reads pixel 12.
    Vec2 p = node->convertToCanvasSpace(screen);
    return texturePixel(node->getCanvas(), static_cast<int>(p.x), static_cast<int>(p.y));
}

Color4B texturePixel(RenderTexture* rt, int x, int y) { return pixels::inTexture(rt, x, y); }

bool colorNear(const Color4B& a, const Color4B& b, int tolerance) { return pixels::near(a, b, tolerance); }

std::string squarePicture(const std::string& name, int side, const Color4B& color)
{
    return pixels::writeSolidPng(name, side, side, color);
}

void drag(const Vec2& a, const Vec2& b, int id, int steps)
{
    testenv::touchBegin(a, id);
    // The last step lands on b: 60 points in 6 steps give moves at 10, 20 and so on to 60, so the
    // lift adds no jump.
    for (int i = 1; i <= steps; ++i) testenv::touchMove(a + (b - a) * (static_cast<float>(i) / steps), id);
    testenv::touchEnd(b, id);
}

void NailTest::SetUp()
{
    gametest::GameTest::SetUp();
    NailDecoSprite::isHasDecoSelect = false;
    FingerLayer::_bFirstTips = false; // the hint is tested on its own
    NailController::getInstance()->setCurFile("");
    scene = Scene::create();
    testenv::runScene(scene);
}

void NailTest::TearDown()
{
    NailController::getInstance()->clearData();
    gametest::GameTest::TearDown();
}

FingerLayer* NailTest::showFinger()
{
    FingerLayer* layer = FingerLayer::create(FingerLayer::kFinger2);
    scene->addChild(layer);
    testenv::frame();
    return layer;
}

} // namespace nailtest
