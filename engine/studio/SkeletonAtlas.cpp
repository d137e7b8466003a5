/*
 * Parses the line-based text of a skeleton atlas into pages and the regions on them. The parser is
 * a small state machine: a "page" line opens a page, a "region" line opens a region on the latest
 * page, and "xy" and "size" lines fill the region that is open. A region stays only if a usable
 * size was seen before the next page or region, or the end of the text. Unusable lines are logged
 * with their number and skipped.
 */
#include "engine/studio/SkeletonAtlas.h"

#include "engine/base/Log.h"

#include <cerrno>
#include <cstdlib>

namespace eng {

namespace {

constexpr float kMaxPageSide = 16384;

// Line feeds are not in the set because the caller has already cut the text at them; the carriage
// return is, so files with Windows line ends read the same.
std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// "a, b" as two numbers within +-1e6.
bool parsePair(const std::string& text, float& a, float& b)
{
    size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    std::string first = trim(text.substr(0, comma)), second = trim(text.substr(comma + 1));
    // strtod() consumes nothing from an empty string and leaves `end` at its terminator, which
    // would pass for a valid 0. This refuses "5," and ", 5".
    if (first.empty() || second.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double x = std::strtod(first.c_str(), &end);
    // Text left after the number is an error: "12px" stops at the p, and in "1, 2, 3" the second
    // part "2, 3" stops at its comma. errno catches numbers beyond a double, such as 1e999.
    if (*end || errno) return false;
    double y = std::strtod(second.c_str(), &end);
    if (*end || errno) return false;
    // Phrased as a negated range so that NaN, which strtod() accepts as "nan", fails as well: its
    // comparisons are all false. `a` and `b` are written only after this.
    if (!(x > -1e6 && x < 1e6 && y > -1e6 && y < 1e6)) return false;
    a = static_cast<float>(x);
    b = static_cast<float>(y);
    return true;
}

} // namespace

// The first of several regions with the same name wins. The pointer leads into `regions` and holds
// only until that vector changes.
const AtlasRegion* SkeletonAtlas::findRegion(const std::string& name) const
{
    for (const AtlasRegion& r : regions)
        if (r.name == name) return &r;
    return nullptr;
}

std::shared_ptr<SkeletonAtlas> parseSkeletonAtlas(const std::string& text, const std::string& fileName)
{
    auto atlas = std::make_shared<SkeletonAtlas>();
    atlas->file = fileName;
    const char* f = fileName.c_str();
    enum class In { Nothing, Page, Region } in = In::Nothing;
    bool regionHasSize = false;
    // Must run before `in` changes or another region is added, because it judges the last region
    // by the current state.
    auto closeRegion = [&]() {
        if (in == In::Region && !regionHasSize) {
            logWarn("Skeleton: '%s': region '%s' has no \"size\"; it is skipped", f, atlas->regions.back().name.c_str());
            atlas->regions.pop_back();
        }
    };
    size_t lineNo = 0, pos = 0;
    // After the last line pos becomes size() + 1, which ends the loop. A text ending in a line
    // feed gives one more, empty line, which is skipped.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string raw = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        // Only the first colon separates, so a value may contain more of them.
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            logWarn("Skeleton: '%s': line %zu is not \"key: value\"; it is skipped", f, lineNo);
            continue;
        }
        std::string key = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
        if (key == "page") {
            closeRegion();
            if (value.empty()) {
                logWarn("Skeleton: '%s': line %zu: a page needs an image name", f, lineNo);
                in = In::Nothing;
                continue;
            }
            atlas->pages.push_back({value, ""});
            in = In::Page;
        } else if (key == "region") {
            closeRegion();
            // Without this check pages.size() - 1 below would wrap around to a huge index.
            if (atlas->pages.empty()) {
                logWarn("Skeleton: '%s': line %zu: region '%s' comes before any page; it is skipped", f, lineNo,
                        value.c_str());
                in = In::Nothing;
                continue;
            }
            AtlasRegion r;
            r.name = value;
            r.page = atlas->pages.size() - 1;
            atlas->regions.push_back(r);
            in = In::Region;
            regionHasSize = false;
        } else if (in == In::Region && (key == "xy" || key == "size")) {
            float a = 0, b = 0;
            if (!parsePair(value, a, b)) {
                logWarn("Skeleton: '%s': line %zu: \"%s: %s\" is not a usable pair of numbers", f, lineNo, key.c_str(),
                        value.c_str());
                continue;
            }
            // A region lies on a page picture, which is at most kMaxPageSide wide and high.
            bool size = key == "size";
            // An origin may be 0 but a size may not: "xy: 0, 0" passes and "size: 0, 20" is
            // refused. 16384 itself is still allowed.
            if ((size ? a <= 0 || b <= 0 : a < 0 || b < 0) || a > kMaxPageSide || b > kMaxPageSide) {
                logWarn("Skeleton: '%s': line %zu: \"%s: %s\" is out of range (%s to %g); it is ignored", f, lineNo,
                        key.c_str(), value.c_str(), size ? "above 0" : "0", static_cast<double>(kMaxPageSide));
                continue;
            }
            Rect& rect = atlas->regions.back().rect;
            if (key == "xy") rect.origin = Vec2(a, b);
            else {
                rect.size = Size(a, b);
                // Set only for an accepted size, so a region whose only "size" line was refused is
                // dropped by closeRegion().
                regionHasSize = true;
            }
        } else if (in == In::Nothing) {
            logWarn("Skeleton: '%s': line %zu: \"%s\" belongs to no page or region; it is skipped", f, lineNo,
                    key.c_str());
        } else {
            // Takes unknown keys inside a page or region, and also "xy" or "size" directly under a
            // page.
            logDebug("Skeleton: '%s': line %zu: key \"%s\" is not used", f, lineNo, key.c_str());
        }
    }
    // No further line closes the last region, so it is checked here.
    closeRegion();
    if (atlas->regions.empty()) {
        logError("Skeleton: '%s': the atlas names no usable region", f);
        return nullptr;
    }
    return atlas;
}

} // namespace eng
