#pragma once

#include "engine/audio/AudioEngine.h"

#include <deque>
#include <set>
#include <string>
#include <vector>

namespace eng {

// One call that reached the silent back end.
struct AudioCall {
    enum class Op { PlayMusic, StopMusic, PauseMusic, ResumeMusic, PlayEffect, StopEffect, StopAllEffects, PauseAll, ResumeAll };
    Op op;
    std::string file; // as asked for; empty for stops and pauses
    bool loop = false;
    unsigned id = 0;  // effect id for PlayEffect / StopEffect
};

// Plays nothing and remembers the last kMaxCalls calls. A one-shot effect counts
// as finished at once (there is no sound to measure); a looping one plays until stopped.
class SilentAudio : public AudioBackend {
public:
    static constexpr size_t kMaxCalls = 1024;

    const char* name() const override { return "silent"; }
    bool playMusic(const std::string& file, const std::string& fullPath, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool playEffect(unsigned id, const std::string& file, const std::string& fullPath, bool loop) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    bool isEffectPlaying(unsigned id) const override;
    void pauseAll() override;
    void resumeAll() override;
    void setMusicVolume(float) override {}
    void setEffectsVolume(float) override {}

    const std::deque<AudioCall>& calls() const { return _calls; }
    void clear() { _calls.clear(); }
    // How many times the effect file was started.
    size_t effectCount(const std::string& file) const;
    // Effect files started, in order.
    std::vector<std::string> effectsPlayed() const;
    // Music files started, in order.
    std::vector<std::string> musicPlayed() const;
    const std::string& currentMusic() const { return _music; }
    size_t loopingEffects() const { return _loops.size(); }

private:
    void record(AudioCall call);

    std::deque<AudioCall> _calls;
    std::string _music;
    std::set<unsigned> _loops;
};

} // namespace eng
