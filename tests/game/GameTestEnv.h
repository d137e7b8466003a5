// Game tests run on the build's generated asset tree with the game's search paths,
// the silent audio engine and the desktop platform, reset for every test.
#pragma once

#include "tests/support/TestEnv.h"

namespace eng {
class SilentAudio;
}

namespace gametest {

class GameTest : public testenv::EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    eng::SilentAudio* audio() const;
};

// Frames at 60 per second until pred() holds or `limit` seconds passed; the seconds it took, or -1.
double tickUntil(const std::function<bool()>& pred, double limit);

} // namespace gametest
