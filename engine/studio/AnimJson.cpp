/*
 * Reads single values from parsed JSON, checking presence, type and range before it touches the
 * caller's variable. The readers share one contract: an absent key returns false silently, an
 * unusable value returns false with a warning through Context, and the output is written only on
 * success. Callers can therefore preset a default and ignore the result. The number readers meet
 * in readFloatIn and the two colour readers in readColorImpl.
 */
#include "engine/studio/AnimJson.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cmath>

namespace eng::animjson {

namespace {

using json = nlohmann::json;

constexpr double kLimit = 1e6;

std::string describe(const Context& ctx, const std::string& text)
{
    // Gives, for example, "Skeleton: 'a.json': bone 'hand': text"; the place is left out when it
    // is empty.
    std::string s = ctx.tag + ": '" + ctx.file + "': ";
    if (!ctx.where.empty()) s += ctx.where + ": ";
    return s + text;
}

bool numberOf(const json& v, double& out)
{
    if (!v.is_number()) return false;
    double d = v.get<double>();
    if (!std::isfinite(d)) return false;
    // Points are clamped here, where readFloatIn refuses: a coordinate of 3e6 becomes 1e6. The
    // finite test has to come first, because clamp would let NaN through.
    out = std::clamp(d, -kLimit, kLimit);
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "rrggbb" or "rrggbbaa", with or without '#'.
bool parseHex(std::string s, Color4B& out, bool allowAlpha)
{
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    // An accepted length is 6 or 8, which keeps s[i + 1] inside the string and i / 2 inside the
    // four bytes.
    if (s.size() != 6 && !(allowAlpha && s.size() == 8)) return false;
    // Alpha starts at 255, so six digits give an opaque colour: "#ff8000" becomes 255, 128, 0,
    // 255.
    uint8_t v[4] = {255, 255, 255, 255};
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        v[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    out = Color4B(v[0], v[1], v[2], v[3]);
    return true;
}

bool readColorImpl(const json& obj, const char* key, Color4B& out, const Context& ctx, bool allowAlpha)
{
    // The key must be known to exist before the lookup below, since operator[] on a const json
    // object may not be used with a missing key.
    if (!obj.is_object() || !obj.contains(key)) return false;
    const json& v = obj[key];
    if (v.is_string()) {
        // A malformed string does not return here but falls through to the warning shared with the
        // arrays.
        if (parseHex(v.get<std::string>(), out, allowAlpha)) return true;
    } else if (v.is_array() && (v.size() == 3 || (allowAlpha && v.size() == 4))) {
        uint8_t c[4] = {255, 255, 255, 255};
        bool ok = true;
        for (size_t i = 0; i < v.size(); ++i) {
            double d = 0;
            // One bad element spoils the whole colour, and the range test keeps the rounded value
            // within a byte: 127.6 becomes 128, while 256 is refused.
            ok = ok && numberOf(v[i], d) && d >= 0 && d <= 255;
            if (ok) c[i] = static_cast<uint8_t>(std::lround(d));
        }
        if (ok) {
            out = Color4B(c[0], c[1], c[2], c[3]);
            return true;
        }
    }
    ctx.warn(std::string("\"") + key + "\" is not a colour; it is ignored");
    return false;
}

} // namespace

// The text goes in as an argument, so a percent sign in a file name or key is not taken for a
// format code.
void Context::warn(const std::string& text) const { logWarn("%s", describe(*this, text).c_str()); }
void Context::error(const std::string& text) const { logError("%s", describe(*this, text).c_str()); }

bool parse(const std::string& text, json& out, const Context& ctx)
{
    try {
        // parse throws before the assignment happens, so out keeps its old content on failure.
        out = json::parse(text);
        return true;
    } catch (const json::exception& e) {
        // json::exception derives from std::exception, so its handler has to stand first; the
        // second one takes failures such as running out of memory.
        ctx.error(std::string("not a valid JSON file (") + e.what() + ")");
    } catch (const std::exception& e) {
        ctx.error(std::string("cannot be read (") + e.what() + ")");
    }
    return false;
}

bool hasString(const json& obj, const char* key)
{
    return obj.is_object() && obj.contains(key) && obj[key].is_string();
}

bool readFloat(const json& obj, const char* key, float& out, const Context& ctx)
{
    return readFloatIn(obj, key, out, -kLimit, kLimit, ctx);
}

bool readFloatIn(const json& obj, const char* key, float& out, double low, double high, const Context& ctx)
{
    if (!obj.is_object() || !obj.contains(key)) return false;
    const json& v = obj[key];
    // The type is tested first because get<double> throws on a text or an object.
    if (!v.is_number() || !std::isfinite(v.get<double>())) {
        ctx.warn(std::string("\"") + key + "\" is not a number; it is ignored");
        return false;
    }
    double d = v.get<double>();
    // Both bounds are allowed values. A number outside them is dropped, not moved to the nearest
    // bound.
    if (d < low || d > high) {
        ctx.warn(formatString("\"%s\" %g is out of range (%g to %g); it is ignored", key, d, low, high));
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

bool readInt(const json& obj, const char* key, int& out, const Context& ctx)
{
    float f = 0;
    if (!readFloatIn(obj, key, f, -kLimit, kLimit, ctx)) return false;
    // Fractions are accepted and rounded, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    // Within the limit a float holds whole numbers exactly, so none is altered on the way.
    out = static_cast<int>(std::lround(f));
    return true;
}

bool readBool(const json& obj, const char* key, bool& out, const Context& ctx)
{
    if (!obj.is_object() || !obj.contains(key)) return false;
    const json& v = obj[key];
    if (v.is_boolean()) {
        out = v.get<bool>();
        return true;
    }
    // The numbers 0 and 1 also count as false and true. 1.0 is stored as a floating-point number
    // and is refused.
    if (v.is_number_integer() && (v.get<long long>() == 0 || v.get<long long>() == 1)) {
        out = v.get<long long>() == 1;
        return true;
    }
    ctx.warn(std::string("\"") + key + "\" is not true or false; it is ignored");
    return false;
}

bool readString(const json& obj, const char* key, std::string& out, const Context& ctx)
{
    if (!obj.is_object() || !obj.contains(key)) return false;
    const json& v = obj[key];
    // An explicit null is treated like an absent key, without a warning.
    if (v.is_null()) return false;
    if (!v.is_string()) {
        ctx.warn(std::string("\"") + key + "\" is not a text; it is ignored");
        return false;
    }
    out = v.get<std::string>();
    return true;
}

bool readVec2(const json& obj, const char* key, Vec2& out, const Context& ctx)
{
    if (!obj.is_object() || !obj.contains(key)) return false;
    const json& v = obj[key];
    // Both parts are read into locals first, so a point with one bad coordinate leaves out
    // untouched.
    double x = 0, y = 0;
    if (v.is_array() && v.size() == 2 && numberOf(v[0], x) && numberOf(v[1], y)) {
        out = Vec2(static_cast<float>(x), static_cast<float>(y));
        return true;
    }
    if (v.is_object() && v.contains("x") && v.contains("y") && numberOf(v["x"], x) && numberOf(v["y"], y)) {
        out = Vec2(static_cast<float>(x), static_cast<float>(y));
        return true;
    }
    ctx.warn(std::string("\"") + key + "\" is not a point [x, y]; it is ignored");
    return false;
}

bool readColor(const json& obj, const char* key, Color3B& out, const Context& ctx)
{
    Color4B c;
    // With alpha disallowed, eight digits or a fourth array element make the colour unusable
    // instead of being cut off.
    if (!readColorImpl(obj, key, c, ctx, false)) return false;
    out = Color3B(c.r, c.g, c.b);
    return true;
}

bool readColor4(const json& obj, const char* key, Color4B& out, const Context& ctx)
{
    // When the alpha is left out, it comes back as 255.
    return readColorImpl(obj, key, out, ctx, true);
}

} // namespace eng::animjson
