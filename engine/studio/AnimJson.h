// Small checked readers for the armature and skeleton JSON files. Every value
// is type-checked: a wrong type is logged with the file name and the place in
// the file, and the default stays, so a bad entry never stops a whole file.
#pragma once

#include "engine/base/Types.h"

#include <nlohmann/json.hpp>

#include <string>

namespace eng::animjson {

struct Context {
    std::string tag;   // "Armature", "Skeleton"
    std::string file;  // the file being read
    std::string where; // e.g. "armature 'nail', bone 'hand'"

    Context with(const std::string& inner) const { return {tag, file, where.empty() ? inner : where + ", " + inner}; }
    void warn(const std::string& text) const;
    void error(const std::string& text) const;
};

// False (logged) when the text is not JSON.
bool parse(const std::string& text, nlohmann::json& out, const Context& ctx);

bool hasString(const nlohmann::json& obj, const char* key);

// Each returns true when the key is present with a usable value, which is then
// stored; an absent key returns false quietly, a wrong one false with a log line.
// Numbers beyond +-1e6 are logged and ignored so that broken files cannot overflow the maths.
bool readFloat(const nlohmann::json& obj, const char* key, float& out, const Context& ctx);
// As readFloat within [low, high]; a number outside is logged with its key and ignored.
bool readFloatIn(const nlohmann::json& obj, const char* key, float& out, double low, double high, const Context& ctx);
bool readInt(const nlohmann::json& obj, const char* key, int& out, const Context& ctx);
bool readBool(const nlohmann::json& obj, const char* key, bool& out, const Context& ctx);
bool readString(const nlohmann::json& obj, const char* key, std::string& out, const Context& ctx);
// [x, y] or {"x": .., "y": ..}.
bool readVec2(const nlohmann::json& obj, const char* key, Vec2& out, const Context& ctx);
// [r, g, b] with 0..255 each, or "#rrggbb" / "rrggbb".
bool readColor(const nlohmann::json& obj, const char* key, Color3B& out, const Context& ctx);
// As readColor, with an optional alpha: [r, g, b, a] or "rrggbbaa".
bool readColor4(const nlohmann::json& obj, const char* key, Color4B& out, const Context& ctx);

} // namespace eng::animjson
