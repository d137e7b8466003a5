// The game's one way to sound: background music, effects and the two audio
// switches (music, effects), which live in the settings store so that they
// survive a restart.
//
// Every operation is static; getInstance() exists for callers that prefer it.
// With effects off nothing new plays (playEffect answers 0); with music off the
// asked-for track is remembered and starts when music comes back on.
#pragma once

#include <string>
#include <vector>

class CMAudioUtil {
public:
    static CMAudioUtil* getInstance();

    // "" stops the music; the track already playing keeps playing.
    static void playBackGroundMusic(const std::string& path, bool loop = true);
    static void stopBackGroundMusic();
    // The track asked for last ("" after a stop), also while music is off.
    static std::string getBackGroundMusic();

    // The effect's id, 0 when nothing plays (effects off, empty or missing file).
    static unsigned playEffect(const std::string& path, bool loop = false);
    // One of the files at random (C rand()); 0 for an empty list.
    static unsigned playRandomEffect(const std::vector<std::string>& paths, bool loop = false);
    static void stopEffect(unsigned id);
    static void stopAllEffect();

    // Effects switch ("the kit's audio is on").
    static bool isSoundOn();
    static void setSoundOn(bool on);
    // Music switch.
    static bool isMusicOn();
    static void setMusicOn(bool on);
    // False only when all audio is off.
    static bool getAudioState();
    // All off when anything is on, else all on; persisted. Returns the new state.
    static bool switchAllAudio();

    // Settings keys.
    static const char* const kSoundKey;
    static const char* const kMusicKey;

    // Forgets the remembered track (tests).
    static void reset();

private:
    CMAudioUtil() = default;
    std::string _music;
    bool _musicLoop = true;
};
