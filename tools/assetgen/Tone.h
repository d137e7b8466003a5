// Makes a sound entry of a manifest into sound data: short tones, glides and
// chords, or silence, as MP3 for ".mp3" names and 16-bit PCM WAV otherwise,
// so each file holds what its name says.
#pragma once

#include "tools/assetgen/Manifest.h"

#include <cstdint>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 22050;

// Throws ManifestError on a bad entry.
std::vector<uint8_t> makeSound(const Job& job);

} // namespace assetgen
