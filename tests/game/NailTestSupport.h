// Shared pieces of the nail design tests: a scene holding one finger layer,
// two-finger gestures through the event dispatcher, and pixel reads of the
// painting canvas and of rendered nails.
#pragma once

#include "tests/game/GameTestEnv.h"

#include "Classes/nailpreset/core/FingerLayer.h"

#include <ostream>
#include <string>

namespace nailtest {

// A point on the nail given in fractions of the clip area (0..1), on screen.
eng::Vec2 nailPoint(FingerLayer* layer, float fx, float fy);
// The canvas pixel (straight alpha) at a screen point.
eng::Color4B canvasPixelAt(FingerLayer* layer, const eng::Vec2& screen);
// A render texture's pixel, x/y from the lower left.
eng::Color4B texturePixel(eng::RenderTexture* rt, int x, int y);
// Channels within `tolerance` of each other.
bool colorNear(const eng::Color4B& a, const eng::Color4B& b, int tolerance = 12);
// A filled square picture in the scratch folder, for an outline of another size.
std::string squarePicture(const std::string& name, int side, const eng::Color4B& color);
// Drags one finger from a to b in `steps` moves.
void drag(const eng::Vec2& a, const eng::Vec2& b, int id = 0, int steps = 6);

// Known colours of the generated pictures.
inline const eng::Color4B kRedPolish(229, 57, 53, 255);   // bottle_1/1
inline const eng::Color4B kBareNail(249, 217, 220, 255);  // the outlines' fill
inline const eng::Color4B kHeartRed(229, 57, 53, 255);    // sticker/2

class NailTest : public gametest::GameTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A running scene with a fresh finger layer of finger 2 on it.
    FingerLayer* showFinger();

    eng::Scene* scene = nullptr;
};

} // namespace nailtest

namespace eng {
inline std::ostream& operator<<(std::ostream& os, const Color4B& c)
{
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
} // namespace eng
