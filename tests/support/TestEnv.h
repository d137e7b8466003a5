// Shared set-up for engine, kit and game tests: one headless GL view for the
// process, a test clock, and a clean director for every test.
#pragma once

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <string>

namespace testenv {

// The process-wide test clock (installed as the wall clock).
eng::TestClock& clock();

// Advances the test clock and ticks the director at 60 frames a second.
void tick(double seconds, double fps = 60.0);
// One frame of dt seconds.
void frame(float dt = 1.f / 60.f);

// Runs a scene (replacing any) and applies it with one zero-length frame.
void runScene(eng::Scene* scene);

// Sends a whole touch (began, optional moves, ended) at design points.
void tap(const eng::Vec2& p);
void touchBegin(const eng::Vec2& p, int id = 0);
void touchMove(const eng::Vec2& p, int id = 0);
void touchEnd(const eng::Vec2& p, int id = 0);

// Reads the frame drawn last (drawn now, from the scene as it stands, when the
// test reads no pixels otherwise).
bool readFrame(eng::Image& out);
// The test reads no screen pixels: frames are visited but not drawn, which
// saves most of their time. Each test starts with pixels on.
void readsNoPixels();
// RGBA of one frame pixel, x/y in frame pixels with the origin lower left.
eng::Color4B framePixel(const eng::Image& frame, int x, int y);

// The source tree and the build tree (an environment variable of the same name overrides).
std::string sourceDir();
std::string binaryDir();

// Folder with test data files written by tests; wiped per process.
std::string scratchDir();

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace testenv
