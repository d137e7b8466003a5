/*
 * Sound requests pass through two stored switches on their way to the audio engine. The shared
 * instance holds just the last requested track and its loop flag, so a track asked for while music
 * is off can start when setMusicOn turns it on. The switches are read from the settings store at
 * each query and count as on until first written.
 */
#include "kit/util/CMAudioUtil.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"

#include <cstdlib>

using eng::AudioEngine;
using eng::UserDefault;

const char* const CMAudioUtil::kSoundKey = "CMAudioUtil.soundOn";
const char* const CMAudioUtil::kMusicKey = "CMAudioUtil.musicOn";

CMAudioUtil* CMAudioUtil::getInstance()
{
    static CMAudioUtil instance;
    return &instance;
}

void CMAudioUtil::playBackGroundMusic(const std::string& path, bool loop)
{
    CMAudioUtil* self = getInstance();
    AudioEngine* audio = AudioEngine::getInstance();
    if (path.empty()) {
        stopBackGroundMusic();
        return;
    }
    // Compared before _music is overwritten; afterwards the two would always be equal.
    bool same = path == self->_music;
    self->_music = path;
    self->_musicLoop = loop;
    if (!isMusicOn()) return;
    // The same track is started afresh only when the engine has stopped or holds another path. A
    // changed loop flag is stored, but does not reach a track that keeps playing.
    if (same && audio->isBackgroundMusicPlaying() && audio->getBackgroundMusic() == path) return;
    audio->playBackgroundMusic(path, loop);
}

void CMAudioUtil::stopBackGroundMusic()
{
    getInstance()->_music.clear();
    AudioEngine::getInstance()->stopBackgroundMusic();
}

std::string CMAudioUtil::getBackGroundMusic() { return getInstance()->_music; }

unsigned CMAudioUtil::playEffect(const std::string& path, bool loop)
{
    if (path.empty() || !isSoundOn()) return 0;
    return AudioEngine::getInstance()->playEffect(path, loop);
}

unsigned CMAudioUtil::playRandomEffect(const std::vector<std::string>& paths, bool loop)
{
    if (paths.empty()) return 0;
    return playEffect(paths[static_cast<size_t>(std::rand()) % paths.size()], loop);
}

void CMAudioUtil::stopEffect(unsigned id) { AudioEngine::getInstance()->stopEffect(id); }

void CMAudioUtil::stopAllEffect() { AudioEngine::getInstance()->stopAllEffects(); }

bool CMAudioUtil::isSoundOn() { return UserDefault::getInstance()->getBoolForKey(kSoundKey, true); }

void CMAudioUtil::setSoundOn(bool on)
{
    if (on == isSoundOn()) return;
    UserDefault::getInstance()->setBoolForKey(kSoundKey, on);
    if (!on) stopAllEffect();
}

bool CMAudioUtil::isMusicOn() { return UserDefault::getInstance()->getBoolForKey(kMusicKey, true); }

void CMAudioUtil::setMusicOn(bool on)
{
    if (on == isMusicOn()) return;
    UserDefault::getInstance()->setBoolForKey(kMusicKey, on);
    CMAudioUtil* self = getInstance();
    AudioEngine* audio = AudioEngine::getInstance();
    // Stops the engine directly, because stopBackGroundMusic would also clear the track that
    // switching on again needs.
    if (!on) audio->stopBackgroundMusic();
    else if (!self->_music.empty()) audio->playBackgroundMusic(self->_music, self->_musicLoop);
}

bool CMAudioUtil::getAudioState() { return isSoundOn() || isMusicOn(); }

bool CMAudioUtil::switchAllAudio()
{
    // A mixed state counts as on: with effects on and music off, the first call turns both off and
    // the second turns both on.
    bool on = !getAudioState();
    setSoundOn(on);
    setMusicOn(on);
    eng::log("CMAudioUtil: all audio %s", on ? "on" : "off");
    return on;
}

void CMAudioUtil::reset()
{
    CMAudioUtil* self = getInstance();
    self->_music.clear();
    self->_musicLoop = true;
}
