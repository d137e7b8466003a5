// Frame times of a headless play: the longest frame and the step it fell in,
// the median frame of each scene, game time against real and CPU time, the time
// to the first frame, and the texture cache's bytes as each scene is entered.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace host {

class FrameReport {
public:
    using Clock = std::chrono::steady_clock;
    explicit FrameReport(Clock::time_point start);

    void stepStarted(int line, const std::string& text);
    // One frame of dt game seconds took `seconds` of real time, in scene `scene`.
    void frameDone(double seconds, double dt, const std::string& scene, size_t textureBytes);
    // The lines printed at the end of a play.
    std::string summary(double cpuSeconds) const;

private:
    Clock::time_point _start;
    double _firstFrame = -1;
    double _real = 0, _game = 0;
    long _frames = 0;
    double _longest = 0;
    int _longestLine = 0;
    std::string _longestStep, _longestScene;
    int _line = 0;
    std::string _step;
    std::map<std::string, std::vector<double>> _sceneFrames;
    std::string _lastScene;
    std::vector<std::pair<std::string, size_t>> _entries; // scene entered, texture bytes then
};

// Process CPU time (all threads, the GL's included), seconds.
double processCpuSeconds();

} // namespace host
