// Shared pieces of the nail design tests: a scene holding one finger layer,
// two-finger gestures through the event dispatcher, and pixel reads of the
// painting canvas and of rendered nails.
#pragma once

#include "tests/game/GameTestEnv.h"

#include "nailpreset/core/FingerLayer.h"

namespace nailtest {

// A point on the nail given in fractions of the clip area (0..1), on screen.
eng::Vec2 nailPoint(FingerLayer* layer, float fx, float fy);
// The canvas pixel (straight alpha) at a screen point.
eng::Color4B canvasPixelAt(FingerLayer* layer, const eng::Vec2& screen);
// A render texture's pixel, x/y from the lower left.
eng::Color4B texturePixel(eng::RenderTexture* rt, int x, int y);
// Drags one finger from a to b in `steps` moves.
void drag(const eng::Vec2& a, const eng::Vec2& b, int id = 0, int steps = 6);

class NailTest : public gametest::GameTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A running scene with a fresh finger layer of finger 2 on it.
    FingerLayer* showFinger();

    eng::Scene* scene = nullptr;
};

} // namespace nailtest
