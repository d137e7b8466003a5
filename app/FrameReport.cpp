/*
 * Gathers the timing of a play as running totals, per-scene lists and a log of scene entries, then
 * turns them into text. stepStarted must come before the frames it covers, since frameDone charges
 * a new longest frame to the step last set. Durations stay in seconds until they are printed.
 */
#include "app/FrameReport.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace host {

FrameReport::FrameReport(Clock::time_point start) : _start(start) {}

void FrameReport::stepStarted(int line, const std::string& text)
{
    _line = line;
    _step = text;
}

void FrameReport::frameDone(double seconds, double dt, const std::string& scene, size_t textureBytes)
{
    // The start value of -1 marks that no frame is done yet, so this is set once.
    if (_firstFrame < 0) _firstFrame = std::chrono::duration<double>(Clock::now() - _start).count();
    ++_frames;
    _real += seconds;
    _game += dt;
    // Strictly greater, so the earliest of equally long frames is kept.
    if (seconds > _longest) {
        _longest = seconds;
        _longestLine = _line;
        _longestStep = _step;
        _longestScene = scene;
    }
    _sceneFrames[scene].push_back(seconds);
    // Compares with the previous frame's scene only: a scene returned to gets another entry.
    if (scene != _lastScene) {
        // Bytes held when the scene's first frame is drawn: what the scene before left behind plus its own.
        _entries.emplace_back(scene, textureBytes);
        _lastScene = scene;
    }
}

std::string FrameReport::summary(double cpuSeconds) const
{
    if (_frames == 0) return "frames: none drawn\n";
    char buf[512];
    std::string out;
    std::snprintf(buf, sizeof buf,
                  "frames: %ld, %.1f s of game time in %.2f s (%.1fx real time), process CPU %.2f s; "
                  "first frame %.0f ms after start\n",
                  _frames, _game, _real, _real > 0 ? _game / _real : 0.0, cpuSeconds, _firstFrame * 1000);
    out += buf;
    std::snprintf(buf, sizeof buf, "longest frame: %.1f ms in %s, line %d (%s)\n", _longest * 1000,
                  _longestScene.c_str(), _longestLine, _longestStep.c_str());
    out += buf;
    for (const auto& [scene, times] : _sceneFrames) {
        // A copy, as nth_element reorders its input. An even count takes the upper middle value:
        // of 4 frames, the third smallest.
        std::vector<double> t = times;
        std::nth_element(t.begin(), t.begin() + static_cast<long>(t.size() / 2), t.end());
        double median = t[t.size() / 2];
        double worst = *std::max_element(t.begin(), t.end());
        long over = std::count_if(t.begin(), t.end(), [](double s) { return s > 0.050; });
        std::snprintf(buf, sizeof buf, "  %-22s %6zu frames, median %.2f ms, longest %.1f ms, %ld over 50 ms\n",
                      scene.c_str(), t.size(), median * 1000, worst * 1000, over);
        out += buf;
    }
    out += "texture bytes on entering each scene:";
    for (const auto& [scene, bytes] : _entries) {
        std::snprintf(buf, sizeof buf, " %s %.1f MB,", scene.c_str(), static_cast<double>(bytes) / 1e6);
        out += buf;
    }
    // Overwrites the comma after the last entry.
    out.back() = '\n';
    return out;
}

double processCpuSeconds()
{
    timespec ts{};
    // Can exceed real time when several threads run at once.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

} // namespace host
