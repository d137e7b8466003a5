/*
 * Drives the static calls of CMAudioUtil and checks what reaches the engine underneath. The
 * fixture takes the recorder from AudioEngine, a SilentAudio that notes tracks and effects, so a
 * test can compare what was asked for with what was started. The music and sound switches and the
 * remembered track are reached through static calls, not through an object the test owns, so the
 * order of calls within each test matters. Later counts include everything played earlier in the
 * same test.
 */
#include "tests/kit/KitTestEnv.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/SilentAudio.h"
#include "kit/util/CMAudioUtil.h"

#include <cstdlib>

using eng::AudioCall;
using eng::AudioEngine;

namespace {

class AudioUtilTest : public kittest::KitTest {
protected:
    // Runs before each test. The base set-up comes first, then the assets are written and the
    // recorder fetched.
    void SetUp() override
    {
        KitTest::SetUp();
        // Tests that expect a sound to start use these paths. "sound/none.mp3" is left out on
        // purpose, because the missing-file test needs it to be absent.
        for (const char* f : {"sound/bg/a.mp3", "sound/bg/b.mp3", "sound/click.mp3", "sound/loop.mp3",
                              "sound/x.mp3", "sound/y.mp3"})
            writeAsset(f);
        rec = AudioEngine::getInstance()->getRecorder();
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use rec without checking it again.
        ASSERT_NE(rec, nullptr);
    }
    eng::SilentAudio* rec = nullptr;
};

} // namespace

TEST_F(AudioUtilTest, MusicKeepsPlayingTheSameTrackAndAnEmptyPathStopsIt)
{
    CMAudioUtil::playBackGroundMusic("sound/bg/a.mp3");
    CMAudioUtil::playBackGroundMusic("sound/bg/a.mp3");
    // The list holds one entry after two calls, so the second request for the same track did not
    // restart it.
    EXPECT_EQ(rec->musicPlayed(), std::vector<std::string>{"sound/bg/a.mp3"}) << "the track already playing goes on";
    CMAudioUtil::playBackGroundMusic("sound/bg/b.mp3");
    EXPECT_EQ(rec->currentMusic(), "sound/bg/b.mp3");
    EXPECT_EQ(CMAudioUtil::getBackGroundMusic(), "sound/bg/b.mp3");

    // An empty path is a stop request. The engine, the recorder and the remembered path must all
    // agree that nothing is left.
    CMAudioUtil::playBackGroundMusic("");
    EXPECT_FALSE(AudioEngine::getInstance()->isBackgroundMusicPlaying());
    EXPECT_EQ(rec->currentMusic(), "");
    EXPECT_EQ(CMAudioUtil::getBackGroundMusic(), "");
    // After a stop the same track starts again.
    CMAudioUtil::playBackGroundMusic("sound/bg/b.mp3");
    // The three starts are a, b and b again. The repeated a and the empty path add nothing to the
    // list.
    EXPECT_EQ(rec->musicPlayed().size(), 3u);
}

TEST_F(AudioUtilTest, MusicSwitchRemembersTheTrackWhileOff)
{
    CMAudioUtil::playBackGroundMusic("sound/bg/a.mp3");
    CMAudioUtil::setMusicOn(false);
    EXPECT_EQ(rec->currentMusic(), "");
    CMAudioUtil::playBackGroundMusic("sound/bg/b.mp3");
    // The one start is a, from before the switch went off. The request for b is only remembered.
    EXPECT_EQ(rec->musicPlayed().size(), 1u) << "nothing starts while music is off";
    CMAudioUtil::setMusicOn(true);
    // b was never heard before this point, so switching on must use the latest request and not the
    // track that was cut off.
    EXPECT_EQ(rec->currentMusic(), "sound/bg/b.mp3") << "the last asked-for track comes back";
}

TEST_F(AudioUtilTest, EffectsHaveIdsAndLoopUntilStopped)
{
    unsigned a = CMAudioUtil::playEffect("sound/click.mp3");
    unsigned b = CMAudioUtil::playEffect("sound/click.mp3");
    unsigned loop = CMAudioUtil::playEffect("sound/loop.mp3", true);
    // Id 0 is kept for "nothing was played", so a real effect must never get it.
    EXPECT_NE(a, 0u);
    // Two plays of one file get separate ids, so that stopping one by id need not touch the other.
    EXPECT_NE(a, b);
    EXPECT_NE(loop, b);
    EXPECT_EQ(rec->effectCount("sound/click.mp3"), 2u);
    EXPECT_TRUE(AudioEngine::getInstance()->isEffectPlaying(loop));

    CMAudioUtil::stopEffect(loop);
    EXPECT_FALSE(AudioEngine::getInstance()->isEffectPlaying(loop));
    // The first loop is already stopped, so a second one is needed to give stopAllEffect something
    // to end.
    unsigned loop2 = CMAudioUtil::playEffect("sound/loop.mp3", true);
    CMAudioUtil::stopAllEffect();
    EXPECT_FALSE(AudioEngine::getInstance()->isEffectPlaying(loop2));
    EXPECT_EQ(rec->loopingEffects(), 0u);
}

TEST_F(AudioUtilTest, EmptyAndMissingEffectsPlayNothing)
{
    // The capture has to exist before the calls, or the message about the missing file would be
    // lost to the check below.
    eng::LogCapture logs;
    EXPECT_EQ(CMAudioUtil::playEffect(""), 0u);
    EXPECT_EQ(CMAudioUtil::playEffect("sound/none.mp3"), 0u);
    EXPECT_TRUE(logs.contains("sound/none.mp3"));
    // Neither attempt may reach the recorder, so the result 0 means that nothing was started, not
    // just that no id was given.
    EXPECT_TRUE(rec->effectsPlayed().empty());
    CMAudioUtil::stopEffect(0); // harmless
}

TEST_F(AudioUtilTest, SoundSwitchSilencesEffectsAndStopsRunningOnes)
{
    // A looping effect does not end by itself, so if it is silent afterwards the switch must have
    // stopped it.
    unsigned loop = CMAudioUtil::playEffect("sound/loop.mp3", true);
    CMAudioUtil::setSoundOn(false);
    EXPECT_FALSE(AudioEngine::getInstance()->isEffectPlaying(loop));
    EXPECT_EQ(CMAudioUtil::playEffect("sound/click.mp3"), 0u);
    // Both files exist, so the 0 here comes from the switch and not from a failed lookup.
    EXPECT_EQ(CMAudioUtil::playRandomEffect({"sound/x.mp3", "sound/y.mp3"}), 0u);
    EXPECT_EQ(rec->effectCount("sound/click.mp3"), 0u);
    CMAudioUtil::setSoundOn(true);
    EXPECT_NE(CMAudioUtil::playEffect("sound/click.mp3"), 0u);
}

TEST_F(AudioUtilTest, SwitchAllAudioTurnsEverythingOffThenOnAndPersists)
{
    CMAudioUtil::playBackGroundMusic("sound/bg/a.mp3");
    EXPECT_TRUE(CMAudioUtil::getAudioState());
    // The return value is the state after the switch: false once all is off, true once all is on.
    EXPECT_FALSE(CMAudioUtil::switchAllAudio());
    EXPECT_FALSE(CMAudioUtil::isSoundOn());
    EXPECT_FALSE(CMAudioUtil::isMusicOn());
    EXPECT_FALSE(CMAudioUtil::getAudioState());
    EXPECT_EQ(rec->currentMusic(), "");

    // The switch lives in the settings store: a fresh read keeps it.
    eng::UserDefault::getInstance()->reload();
    EXPECT_FALSE(CMAudioUtil::getAudioState());
    // The default passed in is true, so a false answer can only come from a value that was really
    // stored.
    EXPECT_FALSE(eng::UserDefault::getInstance()->getBoolForKey(CMAudioUtil::kSoundKey, true));

    EXPECT_TRUE(CMAudioUtil::switchAllAudio());
    EXPECT_TRUE(CMAudioUtil::isSoundOn());
    EXPECT_TRUE(CMAudioUtil::isMusicOn());
    // Nobody asks for the track again here. It comes back because the music switch kept it through
    // the off period.
    EXPECT_EQ(rec->currentMusic(), "sound/bg/a.mp3");

    // Anything on counts as on: one switch turns all off.
    CMAudioUtil::setSoundOn(false);
    // Sound is off but music is still on, so the state reads true and the next switch goes to off,
    // not on.
    EXPECT_TRUE(CMAudioUtil::getAudioState());
    EXPECT_FALSE(CMAudioUtil::switchAllAudio());
    EXPECT_FALSE(CMAudioUtil::isMusicOn());
}

TEST_F(AudioUtilTest, RandomEffectPicksFromTheList)
{
    // A fixed seed makes picks drawn from std::rand repeat from run to run with the same C
    // library.
    std::srand(7);
    std::vector<std::string> list = {"sound/x.mp3", "sound/y.mp3"};
    for (int i = 0; i < 20; ++i) EXPECT_NE(CMAudioUtil::playRandomEffect(list), 0u);
    EXPECT_EQ(rec->effectCount("sound/x.mp3") + rec->effectCount("sound/y.mp3"), 20u);
    // With a fair pick, the chance that one of the two files is missed in 20 draws is 2 *
    // (1/2)^20, about 1 in 524,288.
    EXPECT_GT(rec->effectCount("sound/x.mp3"), 0u);
    EXPECT_GT(rec->effectCount("sound/y.mp3"), 0u);
    EXPECT_EQ(CMAudioUtil::playRandomEffect({}), 0u);
}
