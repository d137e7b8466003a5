/*
 * Mends a freshly read layout in place, as the last step of both readers. sanitize walks the
 * widget tree from the root down and then the timeline, using one Sanitizer whose only state is
 * the file name for its log lines. Nothing here makes a load fail: a bad value is clamped,
 * replaced by a fallback, cleared or dropped. Asset paths are judged by their text alone, without
 * looking at the disk.
 */
#include "engine/studio/LayoutDescription.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace eng::layout {

namespace {

constexpr float kMaxExtent = 16384.f;   // points; sizes beyond are clamped
constexpr float kMaxFontSize = 512.f;
constexpr size_t kMaxTextLength = 65536;
constexpr size_t kMaxPathLength = 1024;
constexpr float kMaxFps = 1000.f;

float finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// finite has to run before the clamp, since std::clamp passes NaN through. A size of -5 by 20000
// becomes 0 by 16384; an infinite width becomes 0, not the limit.
Size extent(const Size& s)
{
    return Size(std::clamp(finite(s.width, 0), 0.f, kMaxExtent), std::clamp(finite(s.height, 0), 0.f, kMaxExtent));
}

class Sanitizer {
public:
    explicit Sanitizer(const std::string& file) : _file(file) {}

    // An empty path means no asset and passes without a log line. A refused path is cleared, so it
    // then counts as not given.
    void path(std::string& p, const NodeDesc& n, const char* what)
    {
        if (p.empty() || isSafeAssetPath(p)) return;
        logError("Layout '%s': node '%s': %s path '%s' is not inside the asset tree; ignored", _file.c_str(),
                 n.name.c_str(), what, p.c_str());
        p.clear();
    }

    // A bad size is replaced, not clamped: 600 gives 24, not 512.
    void fontSize(float& size, const NodeDesc& n)
    {
        if (std::isfinite(size) && size > 0 && size <= kMaxFontSize) return;
        logWarn("Layout '%s': node '%s': font size %g out of range; 24 used", _file.c_str(), n.name.c_str(),
                static_cast<double>(size));
        size = 24;
    }

    // Absent optionals stay absent. The recursion has no depth test of its own and relies on the
    // limit kept by the readers.
    void node(NodeDesc& n)
    {
        n.position = Vec2(finite(n.position.x, 0), finite(n.position.y, 0));
        if (n.anchor) n.anchor = Vec2(finite(n.anchor->x, 0), finite(n.anchor->y, 0));
        if (n.size) n.size = extent(*n.size);
        if (n.innerSize) n.innerSize = extent(*n.innerSize);
        n.scale = Vec2(finite(n.scale.x, 1), finite(n.scale.y, 1));
        n.rotation = finite(n.rotation, 0);
        n.margin = ui::Margin(finite(n.margin.left, 0), finite(n.margin.top, 0), finite(n.margin.right, 0),
                              finite(n.margin.bottom, 0));
        n.zoomScale = std::clamp(finite(n.zoomScale, 0.1f), -1.f, 10.f);
        fontSize(n.fontSize, n);
        fontSize(n.titleFontSize, n);
        for (std::string* t : {&n.text, &n.title}) {
            if (t->size() > kMaxTextLength) {
                logWarn("Layout '%s': node '%s': text of %zu bytes cut to %zu", _file.c_str(), n.name.c_str(),
                        t->size(), kMaxTextLength);
                t->resize(kMaxTextLength);
            }
        }
        path(n.normal, n, "normal image");
        path(n.pressed, n, "pressed image");
        path(n.disabled, n, "disabled image");
        path(n.background, n, "background image");
        path(n.backgroundSelected, n, "selected background image");
        path(n.cross, n, "cross image");
        path(n.backgroundDisabled, n, "disabled background image");
        path(n.crossDisabled, n, "disabled cross image");
        path(n.image, n, "image");
        path(n.backgroundImage, n, "background image");
        path(n.font, n, "font");
        path(n.titleFont, n, "title font");
        path(n.sound, n, "sound");
        for (NodeDesc& c : n.children) node(c);
    }

    void timeline(TimelineDesc& t)
    {
        if (!(std::isfinite(t.fps) && t.fps > 0 && t.fps <= kMaxFps)) {
            logWarn("Layout '%s': timeline speed %g frames a second out of range; 60 used", _file.c_str(),
                    static_cast<double>(t.fps));
            t.fps = 60;
        }
        // Mended before the loop below, which can only lengthen it: duration 30 with an animation
        // ending at 45 becomes 45.
        if (t.duration < 0) t.duration = 0;
        std::set<std::string> names;
        std::vector<Animation> kept;
        for (Animation& a : t.animations) {
            // Equal start and end are accepted, as an animation of one frame.
            if (a.start < 0 || a.end < a.start) {
                logError("Layout '%s': animation '%s' runs from frame %d to %d; dropped", _file.c_str(),
                         a.name.c_str(), a.start, a.end);
                continue;
            }
            // Tested after the range, so a dropped animation does not claim its name: "walk" from
            // 10 to 5 goes, and a later "walk" from 0 to 20 is kept.
            if (!names.insert(a.name).second) {
                logWarn("Layout '%s': animation '%s' given twice; the first kept", _file.c_str(), a.name.c_str());
                continue;
            }
            t.duration = std::max(t.duration, a.end);
            kept.push_back(std::move(a));
        }
        t.animations = std::move(kept);
        for (Track& track : t.tracks) {
            for (Keyframe& k : track.frames) {
                k.x = finite(k.x, 0);
                k.y = finite(k.y, 0);
                k.value = finite(k.value, 0);
            }
            // Stable, so keyframes on the same frame keep the file's order.
            std::stable_sort(track.frames.begin(), track.frames.end(),
                             [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
        }
        std::stable_sort(t.events.begin(), t.events.end(),
                         [](const FrameEvent& a, const FrameEvent& b) { return a.frame < b.frame; });
    }

private:
    std::string _file;
};

} // namespace

// Empty counts as refused here, which is why Sanitizer::path tests for it first.
bool isSafeAssetPath(const std::string& path)
{
    if (path.empty() || path.size() > kMaxPathLength) return false;
    // A C string ends at a zero byte, so a file call could open a shorter path than the one tested
    // here.
    if (path.find('\0') != std::string::npos) return false;
    if (path[0] == '/' || path[0] == '\\' || path[0] == '~') return false;
    // No step out of the tree: ".." as a whole path component.
    size_t start = 0;
    // "a/../b" is refused at its second component, while "a..b/c" passes. With <= a trailing slash
    // yields one last empty component, which compare accepts at the end of the text.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

void sanitize(LayoutDesc& layout, const std::string& fileName)
{
    Sanitizer s(fileName);
    s.node(layout.root);
    // The JSON reader sets no timeline, so it gets its empty one here.
    if (!layout.timeline) layout.timeline = std::make_shared<TimelineDesc>();
    s.timeline(*layout.timeline);
}

} // namespace eng::layout
