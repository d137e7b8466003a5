/*
 * Checks the audio engine through its two back ends: the silent one, whose recorder keeps a list
 * of calls, and the mixer, which runs on a dummy sound driver. The fixture first writes two short
 * WAV files to a scratch directory, makes that directory the asset root and resets the engine. The
 * engine is a singleton shared by the tests, so it is reset both before and after each one. The
 * silent tests then compare the recorded calls and ids, while the mixer test can only ask the
 * engine for its state, because it has no recorder there.
 */
#include "tests/support/TestEnv.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/SilentAudio.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using eng::AudioCall;
using eng::AudioEngine;

namespace {

// Writes a mono 16-bit PCM file by hand, so the tests need no sound assets. The put helper emits
// the low byte first, whatever the byte order of the machine, as the format demands.
std::string writeWav(const std::string& path, float seconds)
{
    // Each sample takes 2 bytes and the product is cut to a whole number: 0.05 s gives 1102
    // samples and 2204 bytes of data.
    const uint32_t rate = 22050, samples = static_cast<uint32_t>(rate * seconds), data = samples * 2;
    std::ofstream out(path, std::ios::binary);
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    out << "RIFF";
    // The RIFF size leaves out its own first 8 bytes, so 36 of the 44 header bytes count.
    put(36 + data, 4);
    out << "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    out << "data";
    put(data, 4);
    // A square wave with a period of 40 samples, about 551 Hz at this rate. The cast turns -6000
    // into its two's complement form, 59536, whose two low bytes are what a signed reader expects.
    for (uint32_t i = 0; i < samples; ++i) put((i % 40) < 20 ? 6000u : static_cast<uint16_t>(-6000), 2);
    return path;
}

class AudioEngineTest : public testenv::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        dir = testenv::scratchDir() + "/audio";
        std::filesystem::create_directories(dir);
        writeWav(dir + "/click.wav", 0.05f);
        writeWav(dir + "/song.wav", 0.5f);
        eng::FileUtils::getInstance()->setAssetRoot(dir);
        AudioEngine::getInstance()->reset();
    }
    void TearDown() override
    {
        AudioEngine::getInstance()->reset();
        eng::FileUtils::getInstance()->setAssetRoot(".");
        EngineTest::TearDown();
    }
    std::string dir;
};

} // namespace

TEST_F(AudioEngineTest, SilentBackEndRecordsEveryCall)
{
    AudioEngine* audio = AudioEngine::getInstance();
    eng::SilentAudio* rec = audio->getRecorder();
    ASSERT_NE(rec, nullptr) << "silent is the default";
    EXPECT_STREQ(audio->getBackendName(), "silent");

    EXPECT_TRUE(audio->playBackgroundMusic("song.wav"));
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->getBackgroundMusic(), "song.wav");
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    unsigned once = audio->playEffect("click.wav");
    unsigned loop = audio->playEffect("click.wav", true);
    EXPECT_FALSE(audio->isEffectPlaying(once)) << "a one-shot ends at once when nothing sounds";
    EXPECT_TRUE(audio->isEffectPlaying(loop));
    audio->stopEffect(loop);
    audio->stopBackgroundMusic();

    std::vector<AudioCall::Op> ops;
    for (const auto& c : rec->calls()) ops.push_back(c.op);
    using Op = AudioCall::Op;
    EXPECT_EQ(ops, (std::vector<Op>{Op::PlayMusic, Op::PauseMusic, Op::ResumeMusic, Op::PlayEffect, Op::PlayEffect,
                                    Op::StopEffect, Op::StopMusic}));
    // Index 4 is the second PlayEffect: music play, pause and resume take 0 to 2, and the one-shot
    // takes 3. The queries in between leave no entry.
    EXPECT_EQ(rec->calls()[4].id, loop);
    EXPECT_TRUE(rec->calls()[4].loop);
    EXPECT_EQ(rec->effectCount("click.wav"), 2u);
}

TEST_F(AudioEngineTest, IdsAreNeverZeroNorReusedAndMissingFilesPlayNothing)
{
    AudioEngine* audio = AudioEngine::getInstance();
    unsigned a = audio->playEffect("click.wav");
    // Switching back ends between the two effects shows that the id counter does not start again,
    // so an old id cannot name a new sound.
    audio->useSilent();
    unsigned b = audio->playEffect("click.wav");
    EXPECT_NE(a, 0u);
    EXPECT_GT(b, a) << "ids go on across back ends";

    eng::LogCapture logs;
    EXPECT_EQ(audio->playEffect("none.wav"), 0u);
    EXPECT_FALSE(audio->playBackgroundMusic("none.wav"));
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // One line for the effect and one for the music. The empty name is tried after this count, so
    // the test says nothing about whether it logs.
    EXPECT_EQ(logs.count("not found"), 2u);
    EXPECT_EQ(audio->playEffect(""), 0u);
    EXPECT_TRUE(audio->getRecorder()->musicPlayed().empty());
}

TEST_F(AudioEngineTest, MixerPlaysThroughTheSoundDevice)
{
    // The dummy driver needs no sound card but runs the whole mixer.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioEngine* audio = AudioEngine::getInstance();
    if (!audio->useMixer()) GTEST_SKIP() << "no mixer in this build";
    EXPECT_STREQ(audio->getBackendName(), "mixer");
    EXPECT_EQ(audio->getRecorder(), nullptr);

    EXPECT_TRUE(audio->playBackgroundMusic("song.wav"));
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // The click lasts only 0.05 s. Looping keeps it sounding, so a later false can only come from
    // the stop call.
    unsigned loop = audio->playEffect("click.wav", true);
    ASSERT_NE(loop, 0u);
    EXPECT_TRUE(audio->isEffectPlaying(loop));
    audio->setEffectsVolume(0.5f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.5f);
    audio->stopEffect(loop);
    EXPECT_FALSE(audio->isEffectPlaying(loop));
    unsigned loop2 = audio->playEffect("click.wav", true);
    audio->stopAllEffects();
    EXPECT_FALSE(audio->isEffectPlaying(loop2));

    eng::LogCapture logs;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // engine opens it. The file exists but cannot be decoded, a different failure from a missing
    // one.
    std::ofstream(dir + "/broken.wav") << "not a sound";
    EXPECT_EQ(audio->playEffect("broken.wav"), 0u);
    EXPECT_TRUE(logs.contains("broken.wav"));

    audio->useSilent();
    EXPECT_NE(audio->getRecorder(), nullptr);
}
