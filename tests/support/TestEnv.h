// Shared set-up for engine, kit and game tests: one headless GL view for the
// process, a test clock, and a clean director for every test.
#pragma once

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The rectangle a node covers on the screen, in design points.
eng::Rect worldBox(const eng::Node* node);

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

// Folder for the files a test writes, one per process: made on first use,
// removed when the tests pass, kept (and its place printed) when one fails.
std::string scratchDir();

// Pictures for tests. An image in memory whose pixel (x, y), origin top left,
// is fill(x, y); the caller owns its one reference.
eng::Image* newPicture(int w, int h, const std::function<eng::Color4B(int, int)>& fill);
// A PNG at `path` (its folders made) whose pixel (x, y),
// origin top left, is fill(x, y); the path is returned.
std::string writePng(const std::string& path, int w, int h, const std::function<eng::Color4B(int, int)>& fill);
std::string writeSolidPng(const std::string& path, int w, int h, eng::Color4B c);
// The PNG file's bytes, written nowhere.
std::vector<uint8_t> pngBytes(int w, int h, const std::function<eng::Color4B(int, int)>& fill);

// Counts the touches that get past everything a test looks at: a listener
// behind all nodes (fixed priority, 1 unless given), or at a node's place in
// the draw order. It takes each touch it hears unless told to let it pass,
// and stops listening when it goes.
class TouchesBelow {
public:
    explicit TouchesBelow(eng::Node* node = nullptr, bool takes = true, int priority = 1);
    ~TouchesBelow();
    TouchesBelow(const TouchesBelow&) = delete;
    TouchesBelow& operator=(const TouchesBelow&) = delete;
    int count() const { return *_count; }

private:
    std::shared_ptr<int> _count = std::make_shared<int>(0);
    eng::EventListener* _listener = nullptr;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace testenv
