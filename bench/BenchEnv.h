// Shared set-up for the benchmarks: the engine's headless view, switching
// between GL contexts (ours, SDL2's, the raw loop's), and the sprite motion
// every drawing path replays so they all draw the same frames.
#pragma once

#include "engine/Engine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Frame size of every drawing path: the game's portrait screen.
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 960;
constexpr float kFrameDt = 1.f / 60.f;

// Starts the director's headless view once (with a test clock) and makes the
// engine's GL context current again. False when GL does not start.
bool useEngineContext();

// Makes no GL context current on this thread, so another path can take over.
void releaseCurrentContext();

// Share of the bound framebuffer's kFrameWidth x kFrameHeight pixels that are
// not black: proof that a path really drew (a surfaceless context starts with
// a 0x0 viewport, and a loop that forgets glViewport draws nothing, fast).
double litFraction();

// The program's folder for the files benchmarks write (the engine's writable
// folder is in it), in the system's temporary folder and removed at exit.
const std::string& scratchDir();

// The test clock the director runs on.
eng::TestClock& clock();

// Square RGBA pixels with a lighter one-pixel rim, opaque.
std::vector<uint8_t> spritePixels(int size);
// The engine texture of those pixels (autoreleased).
eng::Texture2D* makeTexture(int size);

// N sprites on straight lines across the frame, wrapping at the edges.
// Positions are sprite centres in frame pixels, origin lower left.
class SpriteField {
public:
    SpriteField(int count, int spriteSize);
    void step(float dt);
    int count() const { return static_cast<int>(_x.size()); }
    float x(int i) const { return _x[static_cast<size_t>(i)]; }
    float y(int i) const { return _y[static_cast<size_t>(i)]; }
    int spriteSize() const { return _size; }

private:
    std::vector<float> _x, _y, _vx, _vy;
    int _size;
};

} // namespace bench
