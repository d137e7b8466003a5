// Set-up shared by the kit tests: a fresh asset tree and storage root per
// test, the silent audio engine, and the desktop platform installed and reset.
#pragma once

#include "tests/support/TestEnv.h"

#include <string>
#include <vector>

namespace kittest {

class KitTest : public testenv::EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under the test's asset root; returns its full path.
    std::string writeAsset(const std::string& relativePath, const std::string& bytes = "x");
    const std::string& assetRoot() const { return _assets; }
    const std::string& storageRoot() const { return _storage; }

private:
    std::string _assets;
    std::string _storage;
};

// A small WAV file (16-bit mono), real enough for the mixer.
std::string wavBytes(float seconds = 0.05f);

} // namespace kittest
