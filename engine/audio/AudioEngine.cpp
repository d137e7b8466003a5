/*
 * Sits between the game and an exchangeable back end: it turns a file name into a full path, hands
 * out effect ids, clamps volumes and then forwards the call. Whether music is playing is answered
 * from the track name and pause flag kept here, without asking the back end. The volumes are kept
 * here too, so they survive a change of back end. The constructor installs a back end and only
 * setBackend replaces it, so the other methods use it without a null check.
 */
#include "engine/audio/AudioEngine.h"

#include "engine/audio/MixerAudio.h"
#include "engine/audio/SilentAudio.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <algorithm>

namespace eng {

AudioEngine* AudioEngine::getInstance()
{
    static AudioEngine instance;
    return &instance;
}

AudioEngine::AudioEngine() : _backend(new SilentAudio()) {}

AudioEngine::~AudioEngine() = default;

// The argument must not be null, because it is used right after the move; useMixer tests for that
// before it calls.
void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend)
{
    // The old back end is silenced while it still exists, since the move below destroys it.
    if (_backend) {
        _backend->stopAllEffects();
        _backend->stopMusic();
    }
    _backend = std::move(backend);
    _music.clear();
    _musicPaused = false;
    // A new back end knows nothing of the levels set earlier, so the stored ones are sent again.
    _backend->setMusicVolume(_musicVolume);
    _backend->setEffectsVolume(_effectsVolume);
}

void AudioEngine::useSilent() { setBackend(std::unique_ptr<AudioBackend>(new SilentAudio())); }

bool AudioEngine::useMixer()
{
    std::unique_ptr<AudioBackend> mixer = openMixerAudio();
    // Returning before setBackend leaves the current back end and its music untouched.
    if (!mixer) return false;
    setBackend(std::move(mixer));
    return true;
}

SilentAudio* AudioEngine::getRecorder() const { return dynamic_cast<SilentAudio*>(_backend.get()); }

const char* AudioEngine::getBackendName() const { return _backend->name(); }

std::string AudioEngine::resolve(const std::string& file, const char* what) const
{
    if (file.empty()) return "";
    std::string full = FileUtils::getInstance()->fullPathForFilename(file);
    if (full.empty()) logError("AudioEngine: %s '%s' not found", what, file.c_str());
    return full;
}

bool AudioEngine::playBackgroundMusic(const std::string& file, bool loop)
{
    // An empty name is a request for silence: it stops the music and still returns false.
    if (file.empty()) {
        stopBackgroundMusic();
        return false;
    }
    std::string full = resolve(file, "music");
    // A missing file returns before the back end is touched, so the current track plays on.
    if (full.empty()) return false;
    if (!_backend->playMusic(file, full, loop)) {
        // The mixer drops the old track before it loads the new one, so after a failed start no
        // name may remain.
        _music.clear();
        return false;
    }
    _music = file;
    _musicPaused = false;
    return true;
}

void AudioEngine::stopBackgroundMusic()
{
    _backend->stopMusic();
    _music.clear();
    _musicPaused = false;
}

void AudioEngine::pauseBackgroundMusic()
{
    if (_music.empty() || _musicPaused) return;
    _backend->pauseMusic();
    _musicPaused = true;
}

void AudioEngine::resumeBackgroundMusic()
{
    if (_music.empty() || !_musicPaused) return;
    _backend->resumeMusic();
    _musicPaused = false;
}

bool AudioEngine::isBackgroundMusicPlaying() const { return !_music.empty() && !_musicPaused; }

unsigned AudioEngine::playEffect(const std::string& file, bool loop)
{
    if (file.empty()) return 0;
    std::string full = resolve(file, "sound");
    if (full.empty()) return 0;
    // The id is used up even when the back end refuses: if 5 fails, the caller gets 0 and the next
    // effect is 6.
    unsigned id = _nextEffectId++;
    return _backend->playEffect(id, file, full, loop) ? id : 0;
}

void AudioEngine::stopEffect(unsigned id)
{
    if (id != 0) _backend->stopEffect(id);
}

void AudioEngine::stopAllEffects() { _backend->stopAllEffects(); }

bool AudioEngine::isEffectPlaying(unsigned id) const { return id != 0 && _backend->isEffectPlaying(id); }

void AudioEngine::pauseAll() { _backend->pauseAll(); }

void AudioEngine::resumeAll() { _backend->resumeAll(); }

void AudioEngine::setMusicVolume(float volume)
{
    // Out-of-range values are pulled to the nearest end: 1.7 becomes 1 and -0.2 becomes 0.
    _musicVolume = std::min(1.f, std::max(0.f, volume));
    _backend->setMusicVolume(_musicVolume);
}

void AudioEngine::setEffectsVolume(float volume)
{
    _effectsVolume = std::min(1.f, std::max(0.f, volume));
    _backend->setEffectsVolume(_effectsVolume);
}

void AudioEngine::reset()
{
    // Set before useSilent, which sends these values to the new back end. The id counter is left
    // alone, so old ids stay unused.
    _musicVolume = _effectsVolume = 1.f;
    useSilent();
}

} // namespace eng
