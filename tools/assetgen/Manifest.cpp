/*
 * Turns a folder of JSON manifests into lists of jobs, one for each file to be made, and reads the
 * numbers and colours inside their entries. readManifests takes the files in name order; readList
 * checks each entry and spreads its range into jobs, giving each a number n and a position t.
 * number() and colour() take that Item too, so one entry can yield values that change along its
 * range. Mistakes are thrown as ManifestError, so the first one found ends the reading and no
 * partial Manifest comes back.
 */
#include "tools/assetgen/Manifest.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace assetgen {

namespace {

// readList refuses an entry with a key outside its list, so a new key has to be added here before
// a manifest can use it.
const std::vector<std::string> kImageKeys = {"path", "range", "size", "background", "draw", "label",
                                             "labelColor", "labelOutline", "labelSize", "labelBox", "note"};
const std::vector<std::string> kSoundKeys = {"path", "range", "notes", "silence", "wave", "volume", "repeat", "note"};

// The tree has these three folders and nothing else at its top.
bool inTree(const std::string& path)
{
    // The path must be longer than the folder name, so "content/" alone does not pass.
    for (const char* top : {"content/", "studio/", "sound/"})
        if (path.rfind(top, 0) == 0 && path.size() > std::string(top).size()) return true;
    return false;
}

} // namespace

void checkTreePath(const std::string& path, const std::string& where)
{
    // Emptiness is tested first because path[0] here and path.back() below need at least one
    // character.
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos)
        throw ManifestError(where + ": path '" + path + "' must be relative, with '/' between folders");
    // Whole parts are compared, so a name such as "a..b.png" is accepted.
    for (const auto& part : fs::path(path))
        if (part == ".." || part == ".")
            throw ManifestError(where + ": path '" + path + "' must not contain '.' or '..'");
    // Walking an fs::path treats "//" as one separator, so the loop above cannot see it and the
    // text itself is searched.
    if (path.find("//") != std::string::npos || path.back() == '/')
        throw ManifestError(where + ": path '" + path + "' has an empty folder name");
    if (!inTree(path))
        throw ManifestError(where + ": path '" + path + "' must start with content/, studio/ or sound/");
}

namespace {

void readList(const json& list, const std::string& kind, const std::string& file, Manifest& out)
{
    if (!list.is_array()) throw ManifestError(file + ": '" + kind + "' must be a list");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& e = list[i];
        std::string where = file + ": " + kind + "[" + std::to_string(i) + "]";
        if (!e.is_object()) throw ManifestError(where + ": an entry must be an object");
        if (!e.contains("path") || !e["path"].is_string()) throw ManifestError(where + ": 'path' (a string) is missing");
        std::string pattern = e["path"].get<std::string>();
        where += " (" + pattern + ")";
        checkKeys(e, kind == "images" ? kImageKeys : kSoundKeys, where);

        // An entry without a range runs the loop below once, with n = 1.
        long first = 1, last = 1;
        bool ranged = e.contains("range");
        if (ranged) {
            const json& r = e["range"];
            if (!r.is_array() || r.size() != 2 || !r[0].is_number_integer() || !r[1].is_number_integer())
                throw ManifestError(where + ": 'range' must be two whole numbers [first, last]");
            first = r[0].get<long>();
            last = r[1].get<long>();
            if (first > last) throw ManifestError(where + ": 'range' ends before it starts");
            // The difference is one less than the count, so [1, 10000] passes with 10000 outputs
            // and [1, 10001] does not.
            if (last - first > 9999) throw ManifestError(where + ": 'range' is too long");
        }
        bool numbered = pattern.find("{n}") != std::string::npos;
        // Without "{n}" all outputs of the range would share one path.
        if (ranged && !numbered) throw ManifestError(where + ": a ranged entry needs \"{n}\" in its path");
        if (!ranged && numbered) throw ManifestError(where + ": \"{n}\" in the path needs a 'range'");

        if (kind == "images") {
            // A missing size becomes a null value, which fails is_array() below and gives the same
            // message as a malformed one. The contains() test is needed because [] on a const
            // object requires the key to exist.
            const json& s = e.contains("size") ? e["size"] : json();
            if (!s.is_array() || s.size() != 2 || !s[0].is_number_integer() || !s[1].is_number_integer() ||
                s[0].get<long>() <= 0 || s[1].get<long>() <= 0 || s[0].get<long>() > 4096 || s[1].get<long>() > 4096)
                throw ManifestError(where + ": 'size' must be [width, height] in pixels, 1 to 4096");
            // The length is compared first, so that the subtraction cannot wrap around. Case
            // counts: ".PNG" is refused.
            auto endsWith = [&pattern](const char* ext) {
                size_t n = std::char_traits<char>::length(ext);
                return pattern.size() >= n && pattern.compare(pattern.size() - n, n, ext) == 0;
            };
            if (!endsWith(".png") && !endsWith(".jpg"))
                throw ManifestError(where + ": images are PNG or JPEG files and their path ends in .png or .jpg");
        }

        for (long n = first; n <= last; ++n) {
            Job job;
            job.item.n = n;
            // For the range [5, 9], n = 6 gives 1 / 4 = 0.25. A single output gets 0, which also
            // avoids dividing by zero.
            job.item.t = last > first ? double(n - first) / double(last - first) : 0.0;
            job.path = expand(pattern, job.item);
            job.spec = e;
            job.where = ranged ? where + " #" + std::to_string(n) : where;
            // Checked on the expanded path, and before the job is moved into its list, which may
            // leave its strings empty.
            checkTreePath(job.path, job.where);
            (kind == "images" ? out.images : out.sounds).push_back(std::move(job));
        }
    }
}

// One channel of an HSL colour. t is the hue in turns, shifted by a third for red and blue, so it
// lies at most a third outside 0..1 and one step brings it back. Around the circle the channel
// climbs from p to q, stays at q, falls back and rests at p.
double hueToRgb(double p, double q, double t)
{
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

RGBA fromHsl(double h, double s, double l, double a)
{
    // fmod keeps the sign, so 360 is added and the remainder taken again: -30 becomes 330, and 390
    // becomes 30.
    h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0) / 360.0;
    if (s <= 0) return {l, l, l, a};
    // q is the highest channel value and p the lowest, with l halfway between. Hue 120 with s = 1
    // and l = 0.5 gives q = 1 and p = 0, which is pure green.
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    double p = 2 * l - q;
    return {hueToRgb(p, q, h + 1.0 / 3), hueToRgb(p, q, h), hueToRgb(p, q, h - 1.0 / 3), a};
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Manifest readManifests(const std::string& dir)
{
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw ManifestError("manifest folder '" + dir + "' does not exist");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the order of the jobs the same from run to
    // run.
    std::sort(files.begin(), files.end());

    Manifest out;
    for (const auto& path : files) {
        std::string file = "manifest/" + path.filename().string();
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        json doc;
        try {
            doc = json::parse(text.str());
        } catch (const json::parse_error& e) {
            // Rethrown as ManifestError so that callers have one type to catch and the message
            // names the file.
            throw ManifestError(file + ": not valid JSON: " + e.what());
        }
        if (!doc.is_object()) throw ManifestError(file + ": the file must hold one object");
        // A "note" is accepted at this level but not read.
        checkKeys(doc, {"images", "sounds", "note"}, file);
        if (doc.contains("images")) readList(doc["images"], "images", file, out);
        if (doc.contains("sounds")) readList(doc["sounds"], "sounds", file, out);
    }
    return out;
}

std::string expand(const std::string& text, const Item& item)
{
    std::string out;
    size_t pos = 0;
    // The search goes on after the three characters of "{n}", so inserted digits are not looked at
    // again. With n = 7, "a{n}/b{n}.png" becomes "a7/b7.png", without leading zeros.
    for (size_t hit; (hit = text.find("{n}", pos)) != std::string::npos; pos = hit + 3)
        out += text.substr(pos, hit - pos) + std::to_string(item.n);
    return out + text.substr(pos);
}

void checkKeys(const json& object, const std::vector<std::string>& allowed, const std::string& what)
{
    for (auto it = object.begin(); it != object.end(); ++it)
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
            throw ManifestError(what + ": unknown key '" + it.key() + "'");
}

double number(const json& v, const Item& item, const std::string& what)
{
    if (v.is_number()) return v.get<double>();
    // Exactly two keys are required, so a pair with an extra key is refused as well.
    if (v.is_object() && v.size() == 2 && v.contains("from") && v.contains("to") && v["from"].is_number() &&
        v["to"].is_number()) {
        double a = v["from"].get<double>(), b = v["to"].get<double>();
        // From 10 to 20 at t = 0.25 gives 12.5; an entry without a range has t = 0 and gets the
        // "from" value.
        return a + (b - a) * item.t;
    }
    throw ManifestError(what + " must be a number or {\"from\": a, \"to\": b}");
}

RGBA colour(const json& v, const Item& item, const std::string& what)
{
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (s == "none" || s == "transparent") return {0, 0, 0, 0};
        if (s == "white") return {1, 1, 1, 1};
        if (s == "black") return {0, 0, 0, 1};
        // Each number turns the hue by 137.508 degrees, which keeps neighbours far apart: 1 gives
        // 137.508, 2 gives 275.016, and 3 gives 412.524, wrapped to 52.524.
        if (s == "distinct") return fromHsl(double(item.n) * 137.508, 0.65, 0.62, 1);
        if (s.size() > 1 && s[0] == '#') {
            std::string h = s.substr(1);
            // Short forms are widened step by step to eight digits: "f80" becomes "ff8800", then
            // "ff8800ff", which is opaque.
            if (h.size() == 3) h = {h[0], h[0], h[1], h[1], h[2], h[2]};
            if (h.size() == 6) h += "ff";
            bool ok = h.size() == 8;
            double c[4] = {0, 0, 0, 0};
            // A wrong length leaves ok false, so the loop never indexes past the digits; a bad
            // digit stops it and the values in c are not used.
            for (size_t i = 0; ok && i < 4; ++i) {
                int hi = hexDigit(h[2 * i]), lo = hexDigit(h[2 * i + 1]);
                ok = hi >= 0 && lo >= 0;
                c[i] = (hi * 16 + lo) / 255.0;
            }
            if (ok) return {c[0], c[1], c[2], c[3]};
        }
        throw ManifestError(what + ": colour '" + s + "' is not #rgb, #rrggbb, #rrggbbaa, a name or \"distinct\"");
    }
    if (v.is_object()) {
        checkKeys(v, {"h", "s", "l", "a"}, what);
        if (!v.contains("h")) throw ManifestError(what + ": an HSL colour needs 'h' (degrees)");
        double h = number(v["h"], item, what + " h");
        double s = v.contains("s") ? number(v["s"], item, what + " s") : 0.65;
        double l = v.contains("l") ? number(v["l"], item, what + " l") : 0.6;
        double a = v.contains("a") ? number(v["a"], item, what + " a") : 1.0;
        // The hue is not clamped, because fromHsl wraps it: a pair from 350 to 370 passes through
        // 0 at its middle. The other three are held to 0..1.
        return fromHsl(h, std::clamp(s, 0.0, 1.0), std::clamp(l, 0.0, 1.0), std::clamp(a, 0.0, 1.0));
    }
    throw ManifestError(what + " must be a colour");
}

} // namespace assetgen
