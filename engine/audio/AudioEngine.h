// Background music and sound effects.
//
// One engine for the process. The host picks the back end: the mixer plays
// through the sound card (a window run); the silent one plays nothing and
// records every call (tests and headless runs; the default). File names go
// through FileUtils; a missing file is logged and nothing plays. Effect ids
// start at 1 and are never reused within a run, so 0 always means "nothing".
#pragma once

#include <memory>
#include <string>

namespace eng {

class SilentAudio;

// What a back end must do; the engine resolves the files and hands out the ids.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    virtual bool playMusic(const std::string& file, const std::string& fullPath, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool playEffect(unsigned id, const std::string& file, const std::string& fullPath, bool loop) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual bool isEffectPlaying(unsigned id) const = 0;
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual void setEffectsVolume(float volume) = 0;
};

class AudioEngine {
public:
    static AudioEngine* getInstance();

    // Switches to the silent, recording back end (stops what the old one played).
    void useSilent();
    // Opens the sound device; false (logged) when it does not open, and the current back end stays.
    bool useMixer();
    // The recorder while the silent back end is in use, else null.
    SilentAudio* getRecorder() const;
    const char* getBackendName() const;

    // Music: one track at a time; a new one replaces the old.
    bool playBackgroundMusic(const std::string& file, bool loop = true);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // The file as it was asked for; "" when no music plays.
    const std::string& getBackgroundMusic() const { return _music; }

    // Effects: the id of the playing effect, 0 when nothing plays.
    unsigned playEffect(const std::string& file, bool loop = false);
    void stopEffect(unsigned id);
    void stopAllEffects();
    bool isEffectPlaying(unsigned id) const;

    // The app going to the background and back.
    void pauseAll();
    void resumeAll();

    // 0 to 1.
    void setMusicVolume(float volume);
    float getMusicVolume() const { return _musicVolume; }
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return _effectsVolume; }

    // Back to a fresh silent engine (tests, exit).
    void reset();

    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;
    ~AudioEngine();

private:
    AudioEngine();
    void setBackend(std::unique_ptr<AudioBackend> backend);
    std::string resolve(const std::string& file, const char* what) const;

    std::unique_ptr<AudioBackend> _backend;
    std::string _music;
    bool _musicPaused = false;
    unsigned _nextEffectId = 1;
    float _musicVolume = 1.f;
    float _effectsVolume = 1.f;
};

} // namespace eng
