#include "tests/game/NailTestSupport.h"

#include "Classes/nailpreset/core/NailController.h"
#include "Classes/nailpreset/core/NailDecoSprite.h"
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
    Vec2 p = node->convertToCanvasSpace(screen);
    return texturePixel(node->getCanvas(), static_cast<int>(p.x), static_cast<int>(p.y));
}

Color4B texturePixel(RenderTexture* rt, int x, int y)
{
    Image img;
    if (!rt || !rt->readImage(img)) return Color4B(0, 0, 0, 0);
    int row = img.getHeight() - 1 - y; // the image is upright
    const uint8_t* p = img.getData() + (static_cast<size_t>(row) * img.getWidth() + x) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

bool colorNear(const Color4B& a, const Color4B& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

std::string squarePicture(const std::string& name, int side, const Color4B& color)
{
    std::vector<uint8_t> px(static_cast<size_t>(side) * side * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = color.r;
        px[i + 1] = color.g;
        px[i + 2] = color.b;
        px[i + 3] = color.a;
    }
    Image img;
    img.initWithRawData(px.data(), side, side);
    const std::string path = testenv::scratchDir() + "/" + name;
    img.saveToFile(path);
    return path;
}

void drag(const Vec2& a, const Vec2& b, int id, int steps)
{
    testenv::touchBegin(a, id);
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
