/*
 * Stands in for a sound device by recording play, stop, pause and resume calls in a bounded queue
 * and reporting every start as a success. Beside the queue it keeps the current music name and the
 * ids of looping effects, which answer the questions about present state. The counts and lists of
 * played files are found by scanning the queue, so they depend on what it still holds.
 */
#include "engine/audio/SilentAudio.h"

namespace eng {

void SilentAudio::record(AudioCall call)
{
    _calls.push_back(std::move(call));
    // The 1025th call pushes out the first, so totals from a long run cover only its last 1024
    // calls.
    if (_calls.size() > kMaxCalls) _calls.pop_front();
}

bool SilentAudio::playMusic(const std::string& file, const std::string&, bool loop)
{
    record({AudioCall::Op::PlayMusic, file, loop, 0});
    _music = file;
    return true;
}

void SilentAudio::stopMusic()
{
    // Recorded even when no music plays, so a stop in the queue does not prove that a track was
    // running.
    record({AudioCall::Op::StopMusic, "", false, 0});
    _music.clear();
}

void SilentAudio::pauseMusic() { record({AudioCall::Op::PauseMusic, "", false, 0}); }

void SilentAudio::resumeMusic() { record({AudioCall::Op::ResumeMusic, "", false, 0}); }

bool SilentAudio::playEffect(unsigned id, const std::string& file, const std::string&, bool loop)
{
    record({AudioCall::Op::PlayEffect, file, loop, id});
    if (loop) _loops.insert(id);
    return true;
}

void SilentAudio::stopEffect(unsigned id)
{
    record({AudioCall::Op::StopEffect, "", false, id});
    // Erasing an absent id, such as that of a one-shot effect, does nothing.
    _loops.erase(id);
}

void SilentAudio::stopAllEffects()
{
    record({AudioCall::Op::StopAllEffects, "", false, 0});
    _loops.clear();
}

bool SilentAudio::isEffectPlaying(unsigned id) const { return _loops.count(id) != 0; }

void SilentAudio::pauseAll() { record({AudioCall::Op::PauseAll, "", false, 0}); }

void SilentAudio::resumeAll() { record({AudioCall::Op::ResumeAll, "", false, 0}); }

size_t SilentAudio::effectCount(const std::string& file) const
{
    size_t n = 0;
    for (const auto& c : _calls)
        if (c.op == AudioCall::Op::PlayEffect && c.file == file) ++n;
    return n;
}

std::vector<std::string> SilentAudio::effectsPlayed() const
{
    std::vector<std::string> out;
    // Repeats are kept: a file started twice appears twice.
    for (const auto& c : _calls)
        if (c.op == AudioCall::Op::PlayEffect) out.push_back(c.file);
    return out;
}

std::vector<std::string> SilentAudio::musicPlayed() const
{
    std::vector<std::string> out;
    for (const auto& c : _calls)
        if (c.op == AudioCall::Op::PlayMusic) out.push_back(c.file);
    return out;
}

} // namespace eng
