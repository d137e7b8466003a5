#pragma once

#include "engine/audio/AudioEngine.h"

#include <memory>

namespace eng {

// The SDL2_mixer back end; null (logged) when the sound device does not open
// or the engine was built without the mixer.
std::unique_ptr<AudioBackend> openMixerAudio();

} // namespace eng
