/*
 * Runs a play, a text with one step per line, against the running game. runFile reads the text,
 * and runText has parse check all of it before runStep carries out the first step. Steps act
 * through the frame driver: touches go in as input, and time moves on in frames of 1/60 s, where a
 * false answer means the game has quit. Fingers put down by press stay in _fingers across steps
 * until release. As parse has refused malformed numbers, the steps convert their words again
 * without checking.
 */
#include "app/PlayScript.h"

#include "engine/Engine.h"

#include <cxxabi.h>
#include <fnmatch.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <typeinfo>

namespace fs = std::filesystem;

namespace host {

namespace {

// Plays count frames instead of reading a clock, so a wait of 0.5 s is 30 frames however long they
// take to draw.
constexpr double kFps = 60.0;

// The longest wait or gesture a play may ask for; longer is a typo, not a test.
constexpr double kMaxSeconds = 3600.0;

// A finite number and nothing else (inf, nan and overflowing values are refused).
bool toFloat(const std::string& s, float& out)
{
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    // The end must be the terminator, so "12x" is refused. An empty string also ends there, hence
    // its own test, and an overflowing value comes back as infinity.
    return end && *end == '\0' && !s.empty() && std::isfinite(out);
}

bool toSeconds(const std::string& s, float& out) { return toFloat(s, out) && out >= 0 && out <= kMaxSeconds; }

// Visits the tree in draw order; the last visible match drawn is the front-most.
void findFront(eng::Node* node, const std::string& name, float& bestZ, unsigned& order, unsigned& bestOrder,
               eng::Node*& best)
{
    // A hidden node hides its whole subtree, so nothing below it can match.
    if (!node->isVisible()) return;
    // The two loops below split the children at the first z order that is not negative, which
    // needs them sorted: negative ones are drawn before the node, the rest after it.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        findFront(children[i], name, bestZ, order, bestOrder, best);
    ++order;
    if (node->getName() == name) {
        float z = node->getGlobalZOrder();
        // A higher global z wins over tree order, and >= lets the later visit win a tie. With
        // matches at 0, 1 and 0 in draw order the second one stays the best.
        if (!best || z >= bestZ) {
            best = node;
            bestZ = z;
            bestOrder = order;
        }
    }
    for (; i < children.size(); ++i) findFront(children[i], name, bestZ, order, bestOrder, best);
}

// Grows `box` (world space) by what the node and its visible descendants draw:
// pictures that show and widgets, whose renderers fill their box.
void addDrawn(eng::Node* node, eng::Rect& box, bool& any)
{
    if (!node->isVisible()) return;
    bool draws = false;
    // A sprite without a texture adds nothing itself, but its children are still visited.
    if (auto* sprite = dynamic_cast<eng::Sprite*>(node))
        draws = sprite->getTexture() != nullptr;
    else
        draws = dynamic_cast<eng::ui::Widget*>(node) != nullptr;
    eng::Size size = node->getContentSize();
    if (draws && node->getDisplayedOpacity() > 0 && size.width > 0 && size.height > 0) {
        eng::Rect r = node->getNodeToWorldTransform().applyToRect(eng::Rect(eng::Vec2::ZERO, size));
        // The first rectangle replaces the box instead of joining it, else the unset start box
        // would count as something drawn and pull the middle towards itself.
        box = any ? box.unionWithRect(r) : r;
        any = true;
    }
    for (eng::Node* child : node->getChildren()) addDrawn(child, box, any);
}

// Where a person aims at the node: the middle of what it draws (a tool's picture
// may stand well above the tool's own box), else the middle of its box.
eng::Vec2 aimAt(eng::Node* node)
{
    eng::Rect box;
    bool any = false;
    addDrawn(node, box, any);
    if (any) return eng::Vec2(box.getMidX(), box.getMidY());
    eng::Size s = node->getContentSize();
    // Nothing drawn, as with a bare container: a node of 100 by 40 is hit at its local point (50,
    // 20).
    return node->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
}

// Says whether a regular file at any depth under root fits the glob. A missing root or a failed
// read counts as no match, since the error codes keep the filesystem calls from throwing.
bool anyFileMatches(const std::string& root, const std::string& pattern)
{
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return false;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec)) continue;
        std::string rel = fs::relative(it->path(), root, ec).string();
        // Tries the path relative to root first, then the bare file name, so "pic?.png" also finds
        // sub/pic1.png. Without flags, * matches slashes too.
        if (fnmatch(pattern.c_str(), rel.c_str(), 0) == 0) return true;
        if (fnmatch(pattern.c_str(), it->path().filename().string().c_str(), 0) == 0) return true;
    }
    return false;
}

} // namespace

// Scripts give points on a 640 by 960 area that sits in the middle of the visible one. With 720 by
// 960 visible and the origin at 0, x gains 40, so 320 becomes 360, still the middle.
void designToWorld(float& x, float& y)
{
    eng::Director* d = eng::Director::getInstance();
    eng::Size v = d->getVisibleSize();
    eng::Vec2 o = d->getVisibleOrigin();
    x += o.x + (v.width - 640.f) / 2.f;
    y += o.y + (v.height - 960.f) / 2.f;
}

// Gives null when no scene runs or no visible node has the name; otherwise the match that is drawn
// last.
eng::Node* findFrontNode(const std::string& name)
{
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    eng::Node* best = nullptr;
    float bestZ = 0;
    unsigned order = 0, bestOrder = 0;
    findFront(scene, name, bestZ, order, bestOrder, best);
    return best;
}

std::string className(const eng::Node* node)
{
    // typeid on the dereferenced pointer gives the object's real class, not Node, but it would
    // throw on null, so null leaves early with an empty name.
    if (!node) return "";
    const char* mangled = typeid(*node).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // __cxa_demangle allocates its result with malloc, so it is freed here once copied; free
    // accepts the null of a failed call.
    std::free(demangled);
    // Keeps what follows the last "::", so host::PlayRunner becomes PlayRunner.
    auto pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

std::string runningSceneName()
{
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return "none";
    std::string own = className(scene);
    // A scene of its own class is named directly. For a plain Scene the first child outside eng
    // gives the name; mangled names put the length before each part, so eng::ui::Button starts
    // with N3eng.
    if (own != "Scene") return own;
    // Engine classes are in namespace eng; the game's screens are layers of its own classes.
    for (eng::Node* child : scene->getChildren())
        if (std::string(typeid(*child).name()).rfind("N3eng", 0) != 0) return className(child);
    return own;
}

PlayRunner::PlayRunner(FrameDriver& driver, std::string outDir, std::string storageDir)
    : _driver(driver), _outDir(std::move(outDir)), _storageDir(std::move(storageDir))
{
}

// Stops at the first bad line and names it in error; the steps read before it stay in the vector.
bool PlayRunner::parse(const std::string& text, std::vector<PlayStep>& steps, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count as well, so the number matches what an editor shows.
        ++number;
        // getline leaves the carriage return of a file with Windows line ends, which would
        // otherwise end up in the step's text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A # starts a comment anywhere in the line, so node names and log texts cannot contain
        // one.
        auto hash = line.find('#');
        if (hash != std::string::npos) line = line.substr(0, hash);
        std::istringstream words(line);
        PlayStep step;
        step.line = number;
        std::string w;
        while (words >> w) step.words.push_back(w);
        if (step.words.empty()) continue;
        size_t start = line.find_first_not_of(" \t");
        size_t end = line.find_last_not_of(" \t");
        step.text = line.substr(start, end - start + 1);
        const std::string& verb = step.words[0];
        size_t skip = verb == "expect" && step.words.size() > 1 ? 2 : 1;
        // The rest keeps inner spaces (log texts, node names with spaces).
        size_t pos = 0;
        // Each search starts behind the word before it, so a repeated word is not found twice in
        // the same place. "expect log saved  ok" leaves "saved  ok", both spaces kept.
        for (size_t k = 0; k < skip; ++k) {
            pos = step.text.find(step.words[k], pos) + step.words[k].size();
        }
        size_t restStart = step.text.find_first_not_of(" \t", pos);
        step.rest = restStart == std::string::npos ? "" : step.text.substr(restStart);

        auto bad = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why + ": '" + step.text + "'";
            return false;
        };
        size_t n = step.words.size();
        float f = 0;
        if (verb == "wait") {
            if (n != 2 || !toSeconds(step.words[1], f)) return bad("wait wants SECONDS from 0 to 3600");
        } else if (verb == "tap") {
            // Two numbers are a point; anything else is a node name, so "tap Play Button" has
            // three words too but goes by name.
            if (n == 3 && toFloat(step.words[1], f) && toFloat(step.words[2], f)) {
            } else if (step.rest.empty()) {
                return bad("tap wants NAME or X Y");
            }
        } else if (verb == "drag") {
            if (n != 5 && n != 6) return bad("drag wants X1 Y1 X2 Y2 [SECONDS]");
            for (size_t k = 1; k < n; ++k)
                if (!toFloat(step.words[k], f)) return bad("drag wants numbers");
            if (n == 6 && !toSeconds(step.words[5], f)) return bad("drag lasts from 0 to 3600 SECONDS");
        } else if (verb == "press" || verb == "move" || verb == "release") {
            // A finger number: a small whole number (a huge one would not convert to int).
            bool okId = n >= 2 && toFloat(step.words[1], f) && f >= 0 && f < 100 && f == std::floor(f);
            // The number of words is tested before the finger number, and both before the
            // coordinates are converted below.
            if (verb == "press" && (n != 4 || !okId)) return bad("press wants ID X Y");
            if (verb == "move" && ((n != 4 && n != 5) || !okId)) return bad("move wants ID X Y [SECONDS]");
            if (verb == "release" && (n != 2 || !okId)) return bad("release wants ID");
            for (size_t k = 2; k < n; ++k)
                if (!toFloat(step.words[k], f)) return bad(verb + " wants numbers");
            if (verb == "move" && n == 5 && !toSeconds(step.words[4], f)) return bad("move lasts from 0 to 3600 SECONDS");
        } else if (verb == "back") {
            if (n != 1) return bad("back takes nothing");
        } else if (verb == "shot") {
            // The name becomes a file directly in the output folder, so it must not form a path.
            if (n != 2 || step.words[1].find('/') != std::string::npos || step.words[1].find("..") != std::string::npos)
                return bad("shot wants a NAME without slashes");
        } else if (verb == "expect") {
            if (n < 3) return bad("expect wants scene CLASS, node NAME, file GLOB or log TEXT");
            const std::string& what = step.words[1];
            if (what != "scene" && what != "node" && what != "file" && what != "log" && what != "quit")
                return bad("expect wants scene, node, file, log or quit");
            if (what == "quit" && (n != 3 || !toSeconds(step.words[2], f)))
                return bad("expect quit wants SECONDS from 0 to 3600");
        } else {
            return bad("unknown step");
        }
        steps.push_back(step);
    }
    return true;
}

bool PlayRunner::runFile(const std::string& path)
{
    std::error_code ec;
    // On Linux a folder can be opened as a stream and fails only when read, so it is caught here
    // with a message of its own.
    if (fs::is_directory(path, ec)) {
        std::fprintf(stderr, "play: '%s' is a folder, not a play script\n", path.c_str());
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "play: cannot read '%s'\n", path.c_str());
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return runText(ss.str(), path);
}

bool PlayRunner::runText(const std::string& text, const std::string& name)
{
    std::vector<PlayStep> steps;
    std::string error;
    if (!parse(text, steps, error)) {
        std::fprintf(stderr, "play %s: %s\n", name.c_str(), error.c_str());
        return false;
    }
    // A script with nothing but comments fails, so it cannot pass for a play that checked
    // something.
    if (steps.empty()) {
        std::fprintf(stderr, "play %s: the play has no steps\n", name.c_str());
        return false;
    }
    std::printf("play %s: %zu steps\n", name.c_str(), steps.size());
    for (const PlayStep& step : steps) {
        std::printf("  %3d  %s\n", step.line, step.text.c_str());
        // Flushed before the step runs, so its line is already out if the game dies in it.
        std::fflush(stdout);
        // Has to come before runStep, so that the step's input and frames are reported under its
        // own line.
        _driver.stepStarted(step.line, step.text);
        if (!runStep(step, error)) {
            std::fprintf(stderr, "play %s: line %d failed: %s\n", name.c_str(), step.line, error.c_str());
            return false;
        }
    }
    return true;
}

bool PlayRunner::advance(double seconds)
{
    // Rounds to the nearest frame: 0.3 s gives 18, while 0.005 s gives 0, which draws nothing and
    // returns true.
    long frames = static_cast<long>(seconds * kFps + 0.5);
    for (long i = 0; i < frames; ++i)
        if (!_driver.frame(static_cast<float>(1.0 / kFps))) return false;
    return true;
}

void PlayRunner::touch(eng::EventTouch::EventCode code, int id, const eng::Vec2& at)
{
    // The event goes through the driver so that the time its handlers take can be counted in the
    // next frame. The lambda holds copies, not a reference to the caller's point.
    _driver.input([code, id, at] { eng::Director::getInstance()->getEventDispatcher()->dispatchTouch(code, id, at, at); });
}

bool PlayRunner::pressAt(float x, float y)
{
    eng::Vec2 p(x, y);
    touch(eng::EventTouch::EventCode::BEGAN, 0, p);
    // The game gets one frame with the finger down and, after ENDED, one more to react. If it
    // quits in the first, ENDED is not sent.
    if (!advance(1.0 / kFps)) return false;
    touch(eng::EventTouch::EventCode::ENDED, 0, p);
    return advance(1.0 / kFps);
}

bool PlayRunner::dragFrom(float x1, float y1, float x2, float y2, double seconds)
{
    // At least one frame, so a drag of 0 seconds still sends a MOVED, straight to the end point.
    long frames = std::max(1L, static_cast<long>(seconds * kFps + 0.5));
    eng::Vec2 a(x1, y1), b(x2, y2);
    touch(eng::EventTouch::EventCode::BEGAN, 0, a);
    for (long i = 1; i <= frames; ++i) {
        if (!advance(1.0 / kFps)) return false;
        // At the last i the fraction is 1, so the finger has reached b before it is lifted there.
        eng::Vec2 p = a + (b - a) * (static_cast<float>(i) / frames);
        touch(eng::EventTouch::EventCode::MOVED, 0, p);
    }
    touch(eng::EventTouch::EventCode::ENDED, 0, b);
    return advance(1.0 / kFps);
}

bool PlayRunner::fingerStep(const PlayStep& step, std::string& error)
{
    const std::string& verb = step.words[0];
    int id = std::atoi(step.words[1].c_str());
    auto down = _fingers.find(id);
    if (verb == "press") {
        // A finger can go down only once until its release; a second press would lose the position
        // that move starts from.
        if (down != _fingers.end()) {
            error = "finger " + step.words[1] + " is already down";
            return false;
        }
        float x = 0, y = 0;
        toFloat(step.words[2], x);
        toFloat(step.words[3], y);
        designToWorld(x, y);
        eng::Vec2 p(x, y);
        _fingers[id] = p;
        touch(eng::EventTouch::EventCode::BEGAN, id, p);
    } else if (down == _fingers.end()) {
        error = "finger " + step.words[1] + " is not down";
        return false;
    } else if (verb == "move") {
        float x = 0, y = 0, secs = 0;
        toFloat(step.words[2], x);
        toFloat(step.words[3], y);
        if (step.words.size() == 5) toFloat(step.words[4], secs);
        designToWorld(x, y);
        // A copy of the start, because the loop overwrites the stored position. From x 100 to 220
        // in 0.05 s there are 3 moves: 140, 180 and 220.
        eng::Vec2 a = down->second, b(x, y);
        long frames = std::max(1L, static_cast<long>(secs * kFps + 0.5));
        for (long i = 1; i <= frames; ++i) {
            if (!advance(1.0 / kFps)) {
                error = "the game quit";
                return false;
            }
            eng::Vec2 p = a + (b - a) * (static_cast<float>(i) / frames);
            // Kept up to date with each MOVED, so the next move or release starts from the point
            // the game was last told.
            _fingers[id] = p;
            touch(eng::EventTouch::EventCode::MOVED, id, p);
        }
        // The move has already run its frames, so it skips the shared one below; its last MOVED is
        // followed by the next step's first frame.
        return true;
    } else {
        // Copied before the erase, which makes the iterator invalid.
        eng::Vec2 p = down->second;
        _fingers.erase(down);
        touch(eng::EventTouch::EventCode::ENDED, id, p);
    }
    if (!advance(1.0 / kFps)) {
        error = "the game quit";
        return false;
    }
    return true;
}

// Carries out one step that parse has accepted. A quit during most gestures and waits is an error,
// but after back and in expect quit it counts as success.
bool PlayRunner::runStep(const PlayStep& step, std::string& error)
{
    const std::string& verb = step.words[0];
    eng::Director* director = eng::Director::getInstance();
    if (verb == "wait") {
        if (!advance(std::strtod(step.words[1].c_str(), nullptr))) {
            error = "the game quit";
            return false;
        }
        return true;
    }
    if (verb == "tap") {
        float x = 0, y = 0;
        if (step.words.size() == 3 && toFloat(step.words[1], x) && toFloat(step.words[2], y)) {
            designToWorld(x, y);
        } else {
            eng::Node* node = findFrontNode(step.rest);
            if (!node || !node->isVisibleInTree()) {
                error = "no visible node named '" + step.rest + "'";
                return false;
            }
            // This point is already in world space, so only typed coordinates go through
            // designToWorld.
            eng::Vec2 c = aimAt(node);
            x = c.x;
            y = c.y;
            // Where it was, for a person (or a window test) doing the same by hand.
            std::printf("       at %.0f %.0f\n", x, y);
        }
        if (!pressAt(x, y)) {
            error = "the game quit";
            return false;
        }
        return true;
    }
    if (verb == "drag") {
        float v[4];
        for (int k = 0; k < 4; ++k) toFloat(step.words[static_cast<size_t>(k) + 1], v[k]);
        // Without a duration a drag takes 18 frames.
        float secs = 0.3f;
        if (step.words.size() == 6) toFloat(step.words[5], secs);
        designToWorld(v[0], v[1]);
        designToWorld(v[2], v[3]);
        if (!dragFrom(v[0], v[1], v[2], v[3], secs)) {
            error = "the game quit";
            return false;
        }
        return true;
    }
    if (verb == "press" || verb == "move" || verb == "release") return fingerStep(step, error);
    if (verb == "back") {
        _driver.input([director] {
            eng::EventKeyboard ev(eng::KeyCode::KEY_BACK, false);
            director->getEventDispatcher()->dispatchEvent(&ev);
        });
        if (!advance(1.0 / kFps)) {
            // Quitting on the back key is a proper end of the play.
            return true;
        }
        return true;
    }
    if (verb == "shot") {
        // Drawn directly and not through the driver, so the frame report does not time it.
        director->drawScene();
        std::string path = _outDir + "/" + step.words[1] + ".png";
        eng::GLView* view = director->getOpenGLView();
        if (!view || !view->saveFrame(path)) {
            error = "cannot write " + path;
            return false;
        }
        std::printf("       wrote %s\n", path.c_str());
        return true;
    }
    // expect
    const std::string& what = step.words[1];
    const std::string& arg = step.rest;
    // Matches the scene's own class or that of a direct child, as a screen may be a layer inside a
    // plain Scene. The name is without its namespace.
    if (what == "scene") {
        eng::Scene* scene = director->getRunningScene();
        std::string found = className(scene);
        if (found == arg) return true;
        if (scene)
            for (eng::Node* child : scene->getChildren())
                if (className(child) == arg) return true;
        error = "the running scene is " + (found.empty() ? std::string("none") : found) + ", not " + arg;
        return false;
    }
    // Here a false from advance is the wanted result. With 0 seconds no frame runs, so the step
    // needs a time of at least one frame to see the quit.
    if (what == "quit") {
        // The game ends itself (the director ended): the play is over.
        if (!advance(std::strtod(step.words[2].c_str(), nullptr))) return true;
        error = "the game did not quit within " + step.words[2] + " s";
        return false;
    }
    if (what == "node") {
        eng::Node* node = findFrontNode(arg);
        if (node && node->isVisibleInTree()) return true;
        error = "no visible node named '" + arg + "'";
        return false;
    }
    if (what == "file") {
        // Searches the storage folder, where the game saves, and not the output folder of the
        // shots.
        if (anyFileMatches(_storageDir, arg)) return true;
        error = "no file matching '" + arg + "' under " + _storageDir;
        return false;
    }
    // Only log is left, as parse refuses any other kind. The search needs the log history, which
    // run switches on before the game starts.
    if (eng::logHistoryContains(arg)) return true;
    error = "no log line contains '" + arg + "'";
    return false;
}

} // namespace host
