/*
 * Plays music and effects through SDL_mixer when its header is found at compile time; otherwise
 * the factory at the end only logs and returns null. open() must succeed before anything is
 * played, and the factory hands out no object for which it failed. Effects are loaded once, cached
 * by full path and played on a pool of channels, with a table of the effect id last started on
 * each. Music is a single track plus the stream it reads from, and the two are released together.
 */
#include "engine/audio/MixerAudio.h"

#include "engine/base/Log.h"

#if __has_include(<SDL_mixer.h>)
#define ENG_HAVE_MIXER 1
#include <SDL.h>
#include <SDL_mixer.h>
#endif

#include <map>
#include <string>
#include <vector>

namespace eng {

#ifdef ENG_HAVE_MIXER

namespace {

// Sets how many effects can sound at once and the starting size of the owner table.
constexpr int kChannels = 16;

class MixerAudio : public AudioBackend {
public:
    // Opens in two stages, and a failure in the second undoes the first. _open is set last, so
    // destroying an object that did not open closes nothing twice.
    bool open()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            logWarn("AudioEngine: no sound device (%s); sound stays silent", SDL_GetError());
            return false;
        }
        // 44100 Hz stereo with a buffer of 1024 sample frames, which is about 23 ms of sound (1024
        // / 44100).
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            logWarn("AudioEngine: the mixer does not open (%s); sound stays silent", Mix_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        Mix_AllocateChannels(kChannels);
        _owner.assign(kChannels, 0);
        _open = true;
        return true;
    }

    // Playback stops first, then music and chunks are freed while the mixer is still open, and
    // only then do the device and the SDL subsystem close.
    ~MixerAudio() override
    {
        if (!_open) return;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        freeMusic();
        for (auto& kv : _chunks) Mix_FreeChunk(kv.second);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // Nothing else of SDL in use (a headless run): let it free its globals too.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }

    const char* name() const override { return "mixer"; }

    bool playMusic(const std::string& file, const std::string& fullPath, bool loop) override
    {
        stopMusic();
        // Music streams from the file while it plays: the stream is ours, closed after the music.
        _musicStream = openStream(fullPath);
        // The 0 tells the mixer not to close the stream itself, which leaves that to freeMusic.
        _music = _musicStream ? Mix_LoadMUS_RW(_musicStream, 0) : nullptr;
        if (!_music) {
            logError("AudioEngine: music '%s' does not load (%s)", file.c_str(), Mix_GetError());
            // Also closes the stream when the file opened but the mixer could not load it.
            freeMusic();
            return false;
        }
        // This argument counts plays, so 1 means once; Mix_PlayChannel in playEffect counts extra
        // repeats, so 0 means once there. In both, -1 repeats without end.
        if (Mix_PlayMusic(_music, loop ? -1 : 1) != 0) {
            logError("AudioEngine: music '%s' does not play (%s)", file.c_str(), Mix_GetError());
            freeMusic();
            return false;
        }
        return true;
    }

    void stopMusic() override
    {
        Mix_HaltMusic();
        freeMusic();
    }

    void pauseMusic() override { Mix_PauseMusic(); }
    void resumeMusic() override { Mix_ResumeMusic(); }

    bool playEffect(unsigned id, const std::string& file, const std::string& fullPath, bool loop) override
    {
        Mix_Chunk* chunk = loadChunk(file, fullPath);
        if (!chunk) return false;
        // The first -1 asks for any free channel.
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0) {
            // Every channel busy: the phone would drop the sound too.
            logDebug("AudioEngine: no free channel for '%s'", file.c_str());
            return false;
        }
        // Grows the table if the mixer returns a channel beyond it, so the write below stays in
        // range.
        if (channel >= static_cast<int>(_owner.size())) _owner.resize(static_cast<size_t>(channel) + 1, 0);
        // Replaces the id of the finished effect that had this channel, so the older id no longer
        // matches.
        _owner[static_cast<size_t>(channel)] = id;
        return true;
    }

    void stopEffect(unsigned id) override
    {
        // An id whose sound has ended gives -1, so a late stop cannot halt a newer effect on the
        // same channel.
        int channel = channelOf(id);
        if (channel >= 0) Mix_HaltChannel(channel);
    }

    void stopAllEffects() override { Mix_HaltChannel(-1); }

    bool isEffectPlaying(unsigned id) const override { return channelOf(id) >= 0; }

    // Mix_Playing still reports a paused channel as playing, so isEffectPlaying does not change
    // across a pause.
    void pauseAll() override
    {
        Mix_Pause(-1);
        Mix_PauseMusic();
    }

    void resumeAll() override
    {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }

    // Scales 0..1 to the mixer's 0..128 and cuts off the fraction: 0.5 gives 64 and 0.3 gives 38.
    // The engine clamps first, which matters because a negative value would only query the level.
    void setMusicVolume(float v) override { Mix_VolumeMusic(static_cast<int>(v * MIX_MAX_VOLUME)); }
    void setEffectsVolume(float v) override { Mix_Volume(-1, static_cast<int>(v * MIX_MAX_VOLUME)); }

private:
    // Cached chunks live until the destructor, so channels may go on playing them. A failed load
    // is not cached and is tried again at the next request.
    Mix_Chunk* loadChunk(const std::string& file, const std::string& fullPath)
    {
        auto it = _chunks.find(fullPath);
        if (it != _chunks.end()) return it->second;
        // Our own stream, closed here: the mixer leaks it on files too short to hold a header.
        SDL_RWops* rw = openStream(fullPath);
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!chunk) {
            logError("AudioEngine: sound '%s' does not load (%s)", file.c_str(), Mix_GetError());
            return nullptr;
        }
        _chunks[fullPath] = chunk;
        return chunk;
    }

    // Music and effects open alike: a stream of the file, its kind told by its bytes.
    static SDL_RWops* openStream(const std::string& fullPath) { return SDL_RWFromFile(fullPath.c_str(), "rb"); }

    // The track goes before its stream, since it may read from it until freed. Nulling both
    // pointers makes a repeated call harmless.
    void freeMusic()
    {
        if (_music) Mix_FreeMusic(_music);
        if (_musicStream) SDL_RWclose(_musicStream);
        _music = nullptr;
        _musicStream = nullptr;
    }

    // The channel still playing the effect, or -1.
    int channelOf(unsigned id) const
    {
        // Entries are not cleared when a sound ends, so a matching id counts only while its
        // channel is active.
        for (size_t c = 0; c < _owner.size(); ++c)
            if (_owner[c] == id && Mix_Playing(static_cast<int>(c))) return static_cast<int>(c);
        return -1;
    }

    bool _open = false;
    Mix_Music* _music = nullptr;
    SDL_RWops* _musicStream = nullptr;
    std::map<std::string, Mix_Chunk*> _chunks;
    std::vector<unsigned> _owner; // effect id per channel
};

} // namespace

std::unique_ptr<AudioBackend> openMixerAudio()
{
    std::unique_ptr<MixerAudio> mixer(new MixerAudio());
    if (!mixer->open()) return nullptr;
    return mixer;
}

#else

std::unique_ptr<AudioBackend> openMixerAudio()
{
    logError("AudioEngine: built without the mixer; sound stays silent");
    return nullptr;
}

#endif

} // namespace eng
