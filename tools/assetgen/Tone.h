// Makes a sound entry of a manifest into 16-bit PCM WAV data: short tones,
// glides and chords, or silence. The audio back end tells WAV data by its
// header, so the file may keep the name the game asks for (".mp3" and all).
#pragma once

#include "Manifest.h"

#include <cstdint>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 22050;

// Throws ManifestError on a bad entry.
std::vector<uint8_t> makeSound(const Job& job);

} // namespace assetgen
