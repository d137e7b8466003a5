// Frame times of a play or a window run: the longest frame and the step it fell
// in, the median frame of each scene, game time against real and CPU time, the
// time to the first frame, and the texture cache's bytes as each scene is entered.
//
// A frame is everything from one present to the next: the input handled before
// it (a touch handler that builds a scene is inside a frame on a phone) and the
// frame's own update and draw. Pacing waits are not in it.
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
    // Input handled before the next frame took `seconds`; it counts in that frame,
    // which then belongs to the step the input came from.
    void inputDone(double seconds);
    // One frame of dt game seconds took `seconds` of real time (its input not
    // included), in scene `scene`.
    void frameDone(double seconds, double dt, const std::string& scene, size_t textureBytes);
    // The lines printed at the end of a run.
    std::string summary(double cpuSeconds) const;

    // The process's peak resident memory so far; the report names the line and
    // scene of the frame (its input included) in which it last rose.
    void memorySampled(long peakKiB);

    double longestFrame() const { return _longest; }
    int longestLine() const { return _longestLine; }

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
    double _pendingInput = 0;
    bool _hasInput = false;
    int _inputLine = 0;
    std::string _inputStep;
    int _frameLine = 0; // the line of the last frame done
    long _peakKiB = 0;
    int _peakLine = 0;
    std::string _peakScene;
    struct LongFrame {
        double seconds;
        int line;
        std::string scene;
    };
    std::vector<LongFrame> _long; // the first frames over two display frames, in play order
    long _longCount = 0;
    std::map<std::string, std::vector<double>> _sceneFrames;
    std::string _lastScene;
    std::vector<std::pair<std::string, size_t>> _entries; // scene entered, texture bytes then
};

// Process CPU time (all threads, the GL's included), seconds.
double processCpuSeconds();
// The process's peak resident memory, KiB.
long peakResidentKiB();

} // namespace host
