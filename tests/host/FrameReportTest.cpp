// The host's frame report: input handled between frames counts in the frame
// that follows it, and that frame is named by the step the input came from.
#include "app/FrameReport.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    double input;      // seconds of input before the second frame (0: none)
    double frame;      // seconds of the second frame's own work
    double longest;    // the report's longest frame
    int line;          // and the line it names
};

TEST(FrameReportTest, InputBeforeAFrameCountsInItAndNamesItsStep)
{
    const Case cases[] = {
        {"a frame alone", 0, 0.020, 0.020, 2},
        {"a tap's handler adds to the next frame", 0.025, 0.015, 0.040, 1},
        {"a quick tap before a long frame", 0.001, 0.030, 0.031, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::FrameReport report(host::FrameReport::Clock::now());
        report.stepStarted(1, "tap btn_next");
        report.frameDone(0.002, 1 / 60.0, "NailPresetScene", 0);
        if (c.input > 0) report.inputDone(c.input);
        report.stepStarted(2, "wait 1");
        report.frameDone(c.frame, 1 / 60.0, "PhotoScene", 0);
        report.frameDone(0.002, 1 / 60.0, "PhotoScene", 0);
        EXPECT_NEAR(report.longestFrame(), c.longest, 1e-9);
        EXPECT_EQ(report.longestLine(), c.line);
    }
}

TEST(FrameReportTest, ListsFramesOverTwoDisplayFramesAndThePeakMemoryWithTheirLines)
{
    host::FrameReport report(host::FrameReport::Clock::now());
    report.stepStarted(7, "tap btn_next");
    report.inputDone(0.030);
    report.frameDone(0.010, 1 / 60.0, "PhotoScene", 0);
    report.memorySampled(150 * 1024);
    report.stepStarted(9, "wait 1");
    report.frameDone(0.033, 1 / 60.0, "PhotoScene", 0); // two display frames is no hitch
    report.memorySampled(150 * 1024);
    std::string text = report.summary(1.0);
    EXPECT_NE(text.find("peak memory: 150.0 MiB, reached in PhotoScene, line 7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("frames over 33 ms (1): 40.0 ms in PhotoScene line 7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("longest frame: 40.0 ms in PhotoScene, line 7 (tap btn_next)"), std::string::npos) << text;
    EXPECT_NE(text.find("PhotoScene                  2 frames"), std::string::npos) << text;
}

} // namespace
