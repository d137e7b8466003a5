#include "app/Host.h"

#include "app/FrameReport.h"
#include "app/PlayScript.h"
#include "engine/Engine.h"

#include <SDL2/SDL.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#ifndef MAKEOVER_DEFAULT_ASSET_DIR
#define MAKEOVER_DEFAULT_ASSET_DIR "assets"
#endif
#ifndef MAKEOVER_BUNDLED_PLAY
#define MAKEOVER_BUNDLED_PLAY ""
#endif

namespace fs = std::filesystem;

namespace host {

namespace {
// Set while the program's static objects are made, before main(): the start for the time to the first frame.
const FrameReport::Clock::time_point kProgramStart = FrameReport::Clock::now();
} // namespace

std::string usage()
{
    return "usage: makeover [--headless] [--play FILE] [--out DIR] [--assets DIR] [--storage DIR]\n"
           "                [--screen WxH] [--log debug|info|warn|error|none] [--deny-permission] [--pace N]\n";
}

namespace {

// One side of "WxH": digits only, within what a phone or tablet screen can be.
bool parseSide(const std::string& text, int& out)
{
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(text);
    return out >= 64 && out <= 4096;
}

bool parseScreen(const std::string& text, int& w, int& h)
{
    size_t x = text.find('x');
    return x != std::string::npos && parseSide(text.substr(0, x), w) && parseSide(text.substr(x + 1), h);
}

} // namespace

bool parseOptions(int argc, char** argv, Options& o, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--deny-permission") o.permissionDenied = true;
        else if (a == "--play") { if (!value(o.playFile)) return false; }
        else if (a == "--out") { if (!value(o.outDir)) return false; }
        else if (a == "--assets") { if (!value(o.assetDir)) return false; }
        else if (a == "--storage") { if (!value(o.storageDir)) return false; }
        else if (a == "--screen") {
            if (!value(v)) return false;
            int w = 0, h = 0;
            if (!parseScreen(v, w, h)) {
                error = "--screen wants WxH in pixels from 64 to 4096, such as 640x960, not '" + v + "'";
                return false;
            }
            o.screen = eng::Size(static_cast<float>(w), static_cast<float>(h));
        } else if (a == "--pace") {
            if (!value(v)) return false;
            char* end = nullptr;
            o.pace = std::strtof(v.c_str(), &end);
            if (end == v.c_str() || *end || !(o.pace >= 0.25f && o.pace <= 16.f)) {
                error = "--pace wants game seconds per real second, 0.25 to 16, not '" + v + "'";
                return false;
            }
        } else if (a == "--log") {
            if (!value(v)) return false;
            if (!eng::parseLogLevel(v, o.logLevel)) {
                error = "--log wants debug, info, warn, error or none, not '" + v + "'";
                return false;
            }
        } else if (a == "-h" || a == "--help") {
            error = "";
            return false;
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    return true;
}

namespace {

bool displayAvailable()
{
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::string defaultWritableDir()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg) return std::string(xdg) + "/makeover";
    if (home && *home) return std::string(home) + "/.local/share/makeover";
    return (fs::temp_directory_path() / "makeover").string();
}

double secondsSince(FrameReport::Clock::time_point start)
{
    return std::chrono::duration<double>(FrameReport::Clock::now() - start).count();
}

// Polls the window's input (when there is a window) and draws one frame, timing
// both into the report: from one present to the next.
bool timedFrame(float dt, eng::TestClock* clock, FrameReport* report)
{
    eng::Director* d = eng::Director::getInstance();
    auto start = FrameReport::Clock::now();
    if (eng::GLView* v = d->getOpenGLView()) {
        if (!v->pollEvents()) return false;
    }
    if (clock) clock->advance(dt);
    d->mainLoop(dt);
    if (report) {
        report->frameDone(secondsSince(start), dt, runningSceneName(), d->getTextureCache()->getTotalBytes());
        report->memorySampled(peakResidentKiB());
    }
    return true;
}

// One frame for the play runner: input from the window when there is one.
class Driver : public FrameDriver {
public:
    // pace: game seconds per real second in a window; 0 runs as fast as it can.
    Driver(eng::TestClock* clock, float pace, FrameReport* report) : _clock(clock), _pace(pace), _report(report) {}
    void stepStarted(int line, const std::string& text) override
    {
        if (_report) _report->stepStarted(line, text);
    }
    void input(const std::function<void()>& deliver) override
    {
        auto start = FrameReport::Clock::now();
        deliver();
        if (_report) _report->inputDone(secondsSince(start));
    }
    bool frame(float dt) override
    {
        if (!timedFrame(dt, _clock, _report)) return false;
        // In a window the play keeps the pace of a real screen, so a person (or a test) can follow it.
        if (_pace > 0) {
            _next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<float>(dt / _pace));
            auto now = std::chrono::steady_clock::now();
            if (_next < now) _next = now;
            else std::this_thread::sleep_until(_next);
        }
        return !eng::Director::getInstance()->isEnded();
    }

private:
    eng::TestClock* _clock;
    float _pace;
    FrameReport* _report;
    std::chrono::steady_clock::time_point _next = std::chrono::steady_clock::now();
};

// A settings folder of one run, made fresh under a parent and removed with
// everything in it at the end: a name nobody else uses, so it never holds a
// user's files.
class ScratchFolder {
public:
    ScratchFolder() = default;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        std::error_code ec;
        if (!_path.empty()) fs::remove_all(_path, ec);
    }
    bool make(const std::string& parent)
    {
        std::string pattern = parent + "/.settings-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data())) return false;
        _path = name.data();
        return true;
    }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// The phone's storage: a folder, made when missing. One the game cannot write
// to is named now; each save then reports its own failure.
bool prepareStorage(const std::string& dir)
{
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "makeover: --storage '%s' is a file, not a folder\n", dir.c_str());
        return false;
    }
    if (!fs::exists(dir, ec) && !fs::create_directories(dir, ec)) {
        std::fprintf(stderr, "makeover: cannot make the storage folder '%s': %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    std::string probe = dir + "/.probe-XXXXXX";
    std::vector<char> name(probe.begin(), probe.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        eng::logError("makeover: the storage folder '%s' is not writable (%s); pictures cannot be saved", dir.c_str(),
                      std::strerror(errno));
        return true;
    }
    ::close(fd);
    ::unlink(name.data());
    return true;
}

int runWindowLoop(FrameReport& report)
{
    eng::Director* d = eng::Director::getInstance();
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    while (!d->isEnded()) {
        auto now = clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        // A stall (a dragged window, a debugger) is not game time.
        if (dt > 0.25f) dt = 1.f / 60.f;
        if (!timedFrame(dt, nullptr, &report)) break;
        if (!d->isAnimating()) std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return 0;
}

} // namespace

int run(const Options& options)
{
    eng::setLogLevel(options.logLevel);
    eng::setLogHistoryEnabled(true);

    bool headless = options.headless || !displayAvailable();
    std::string play = options.playFile;
    if (headless && play.empty()) play = MAKEOVER_BUNDLED_PLAY;

    eng::FileUtils* files = eng::FileUtils::getInstance();
    std::string assets = options.assetDir.empty() ? MAKEOVER_DEFAULT_ASSET_DIR : options.assetDir;
    if (!fs::is_directory(assets)) {
        std::fprintf(stderr, "makeover: asset folder '%s' does not exist\n", assets.c_str());
        return 2;
    }
    files->setAssetRoot(assets);
    files->setLogReads(options.logLevel == eng::LogLevel::Debug);

    static eng::TestClock testClock;
    bool testTime = headless || !play.empty();
    if (testTime) eng::WallClock::set(&testClock);

    // A write past the file-size limit fails with EFBIG, which every writer
    // reports, instead of killing the game half-way through a file.
    std::signal(SIGXFSZ, SIG_IGN);

    std::error_code ec;
    ScratchFolder settings;
    if (headless || !play.empty()) {
        fs::create_directories(options.outDir, ec);
        // Each headless run starts with fresh settings, so runs repeat exactly.
        if (!settings.make(options.outDir)) {
            std::fprintf(stderr, "makeover: cannot make a settings folder in '%s'\n", options.outDir.c_str());
            return 2;
        }
        files->setWritablePath(settings.path());
    } else {
        files->setWritablePath(defaultWritableDir());
    }
    files->createDirectory(files->getWritablePath());
    Options resolved = options;
    if (resolved.storageDir.empty())
        resolved.storageDir = testTime ? options.outDir + "/storage" : defaultWritableDir() + "/storage";
    if (!prepareStorage(resolved.storageDir)) return 2;
    setPlatformOptions(resolved, headless);

    eng::GLView::setDefaultKind(headless ? eng::GLView::Kind::Headless : eng::GLView::Kind::Window, options.screen);

    // The platform's order: the library's static initialisers already ran before
    // main(); then the start-up entry, the GL context attributes and the launch handler.
    makeover_main();
    eng::Application* app = eng::Application::getInstance();
    if (!app) {
        std::fprintf(stderr, "makeover: the start-up entry created no application\n");
        return 2;
    }
    app->initGLContextAttrs();
    if (!app->applicationDidFinishLaunching()) {
        std::fprintf(stderr, "makeover: the launch handler failed\n");
        return 1;
    }
    eng::Director* d = eng::Director::getInstance();
    if (!d->getOpenGLView()) {
        std::fprintf(stderr, "makeover: no GL view; cannot draw\n");
        return 1;
    }

    int code = 0;
    FrameReport report(kProgramStart);
    if (!play.empty()) {
        Driver driver(&testClock, headless ? 0.f : options.pace, &report);
        PlayRunner runner(driver, resolved.outDir, resolved.storageDir);
        code = runner.runFile(play) ? 0 : 1;
        if (code == 0) {
            std::printf("%s", report.summary(processCpuSeconds()).c_str());
            std::printf("play finished; screenshots and pictures are in %s\n",
                        fs::absolute(options.outDir).string().c_str());
        }
    } else {
        code = runWindowLoop(report);
        std::printf("%s", report.summary(processCpuSeconds()).c_str());
    }
    d->getTextureCache()->waitForQuit();
    d->reset();
    return code;
}

} // namespace host
