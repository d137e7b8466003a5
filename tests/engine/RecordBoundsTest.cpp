// Records kept for tests and plays stay bounded in a long session: the newest
// entries are kept, the oldest dropped.
#include "tests/support/TestEnv.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/SilentAudio.h"

namespace {

class RecordBoundsTest : public testenv::EngineTest {};

TEST_F(RecordBoundsTest, TheLogHistoryKeepsItsLatestLines)
{
    eng::LogCapture quiet;
    eng::setLogHistoryEnabled(true);
    size_t total = eng::kLogHistoryLines + 500;
    // The brackets make each number match exactly: "<500>" is not found inside "<1500>".
    for (size_t i = 0; i < total; ++i) eng::log("history line <%zu>", i);
    EXPECT_EQ(eng::logHistorySize(), eng::kLogHistoryLines);
    EXPECT_TRUE(eng::logHistoryContains("<" + std::to_string(total - 1) + ">"));
    // With 500 lines too many, numbers 0 to 499 are dropped and 500 is the oldest one kept.
    EXPECT_TRUE(eng::logHistoryContains("<" + std::to_string(total - eng::kLogHistoryLines) + ">"));
    EXPECT_FALSE(eng::logHistoryContains("<0>"));
    // The switch is shared state, so it is turned off again for the tests that follow.
    eng::setLogHistoryEnabled(false);
}

TEST_F(RecordBoundsTest, TheSilentAudioKeepsItsLatestCalls)
{
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    audio->reset();
    eng::SilentAudio* rec = audio->getRecorder();
    ASSERT_NE(rec, nullptr);
    rec->clear();
    // Two calls a round make six times the limit. With the one after the loop, a list cleared on
    // overflow would hold a single call, not kMaxCalls.
    for (size_t i = 0; i < eng::SilentAudio::kMaxCalls * 3; ++i) {
        rec->playEffect(static_cast<unsigned>(i + 1), "tap.mp3", "", false);
        rec->playMusic("song.mp3", "", true);
    }
    rec->playEffect(99999, "last.mp3", "", false);
    EXPECT_EQ(rec->calls().size(), eng::SilentAudio::kMaxCalls);
    EXPECT_EQ(rec->calls().back().file, "last.mp3");
    EXPECT_EQ(rec->effectsPlayed().back(), "last.mp3");
    // The effect played last must not replace the current music.
    EXPECT_EQ(rec->currentMusic(), "song.mp3");
    audio->reset();
}

} // namespace
