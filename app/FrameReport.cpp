/*
 * Adds up frame times, input times and memory samples while the game runs and turns them into a
 * text report. stepStarted sets the current step, inputDone saves up time for the coming frame,
 * and frameDone books both under the scene and clears the saved input. memorySampled relies on
 * what the latest frameDone stored, so it has to follow that call. summary only reads what was
 * gathered.
 */
#include "app/FrameReport.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <sys/resource.h>

namespace host {

namespace {
// Two frames of a 60 Hz display: a frame longer than that is a hitch a player sees.
constexpr double kLongFrame = 0.033;
// Long frames named one by one; a long window session counts the rest.
constexpr size_t kLongFramesNamed = 24;
} // namespace

FrameReport::FrameReport(Clock::time_point start) : _start(start) {}

void FrameReport::stepStarted(int line, const std::string& text)
{
    _line = line;
    _step = text;
}

void FrameReport::inputDone(double seconds)
{
    // The first input since the last frame decides which step the frame belongs to; later ones
    // only add their time.
    if (!_hasInput) {
        _hasInput = true;
        _inputLine = _line;
        _inputStep = _step;
    }
    _pendingInput += seconds;
}

void FrameReport::frameDone(double seconds, double dt, const std::string& scene, size_t textureBytes)
{
    // A negative value means no frame yet, so this is set once, when the first frame is finished.
    if (_firstFrame < 0) _firstFrame = std::chrono::duration<double>(Clock::now() - _start).count();
    seconds += _pendingInput;
    ++_frames;
    _real += seconds;
    _game += dt;
    int line = _hasInput ? _inputLine : _line;
    if (seconds > _longest) {
        _longest = seconds;
        _longestLine = line;
        _longestStep = _hasInput ? _inputStep : _step;
        _longestScene = scene;
    }
    // The count goes up only for a long frame, as && stops before it otherwise. With 30 long
    // frames, 24 are stored and _longCount is 30, which makes the summary add the dots.
    if (seconds > kLongFrame && _longCount++ < static_cast<long>(kLongFramesNamed))
        _long.push_back({seconds, line, scene});
    _pendingInput = 0;
    _hasInput = false;
    _frameLine = line;
    _sceneFrames[scene].push_back(seconds);
    // Compares with the previous frame only, so a scene that is left and entered again gets a
    // second entry.
    if (scene != _lastScene) {
        // Bytes held when the scene's first frame is drawn: what the scene before left behind plus its own.
        _entries.emplace_back(scene, textureBytes);
        _lastScene = scene;
    }
}

void FrameReport::memorySampled(long peakKiB)
{
    if (peakKiB <= _peakKiB) return;
    _peakKiB = peakKiB;
    _peakLine = _frameLine;
    _peakScene = _lastScene;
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
    // Script lines count from 1, so 0 means that no step was running, as in a window run.
    if (_longestLine > 0)
        std::snprintf(buf, sizeof buf, "longest frame: %.1f ms in %s, line %d (%s)\n", _longest * 1000,
                      _longestScene.c_str(), _longestLine, _longestStep.c_str());
    else
        std::snprintf(buf, sizeof buf, "longest frame: %.1f ms in %s\n", _longest * 1000, _longestScene.c_str());
    out += buf;
    if (!_long.empty()) {
        std::snprintf(buf, sizeof buf, "frames over 33 ms (%ld):", _longCount);
        out += buf;
        for (const LongFrame& f : _long) {
            if (f.line > 0)
                std::snprintf(buf, sizeof buf, " %.1f ms in %s line %d,", f.seconds * 1000, f.scene.c_str(), f.line);
            else
                std::snprintf(buf, sizeof buf, " %.1f ms in %s,", f.seconds * 1000, f.scene.c_str());
            out += buf;
        }
        if (_longCount > static_cast<long>(_long.size())) out += " ...,";
        // Turns the comma after the last item into the line end.
        out.back() = '\n';
    }
    for (const auto& [scene, times] : _sceneFrames) {
        // A copy, because nth_element reorders its input and the stored times stay in play order.
        std::vector<double> t = times;
        std::nth_element(t.begin(), t.begin() + static_cast<long>(t.size() / 2), t.end());
        // For an even count this is the upper of the two middle values: of 4 times, the third
        // smallest.
        double median = t[t.size() / 2];
        double worst = *std::max_element(t.begin(), t.end());
        long over = std::count_if(t.begin(), t.end(), [](double s) { return s > kLongFrame; });
        std::snprintf(buf, sizeof buf, "  %-22s %6zu frames, median %.2f ms, longest %.1f ms, %ld over 33 ms\n",
                      scene.c_str(), t.size(), median * 1000, worst * 1000, over);
        out += buf;
    }
    if (_peakKiB > 0) {
        std::snprintf(buf, sizeof buf, "peak memory: %.1f MiB, reached in %s", _peakKiB / 1024.0, _peakScene.c_str());
        out += buf;
        if (_peakLine > 0) {
            std::snprintf(buf, sizeof buf, ", line %d", _peakLine);
            out += buf;
        }
        out += "\n";
    }
    out += "texture bytes on entering each scene:";
    for (const auto& [scene, bytes] : _entries) {
        std::snprintf(buf, sizeof buf, " %s %.1f MB,", scene.c_str(), static_cast<double>(bytes) / 1e6);
        out += buf;
    }
    out.back() = '\n';
    return out;
}

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so no conversion is needed.
    return usage.ru_maxrss;
}

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

} // namespace host
