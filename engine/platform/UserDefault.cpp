/*
 * Keeps settings as strings in a map that is filled from a JSON file on first access and written
 * out whole after a change. The typed setters format their value and go through setStringForKey();
 * the typed getters parse the stored text. Each accessor calls load() first, and for the setters
 * this order matters: saving before loading would replace the file's other entries with an almost
 * empty map.
 */
#include "engine/platform/UserDefault.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace eng {

UserDefault* UserDefault::getInstance()
{
    static UserDefault instance;
    return &instance;
}

std::string UserDefault::getFilePath() const
{
    return FileUtils::getInstance()->getWritablePath() + "/UserDefault.json";
}

void UserDefault::reload()
{
    _values.clear();
    _loaded = false;
}

// The flag is set before the file is opened, so a missing or invalid file counts as empty settings
// and is not tried again until reload().
void UserDefault::load()
{
    if (_loaded) return;
    _loaded = true;
    std::ifstream in(getFilePath());
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions turned off, bad text yields a discarded value, which the next check catches.
    auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        logError("UserDefault: '%s' is not valid JSON; starting with empty settings", getFilePath().c_str());
        return;
    }
    // Values that are not strings are skipped, and since save() writes only the map, they leave
    // the file at the next save.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.value().is_string()) _values[it.key()] = it.value().get<std::string>();
}

void UserDefault::save()
{
    nlohmann::json j = nlohmann::json::object();
    for (auto& kv : _values) j[kv.first] = kv.second;
    FileUtils::getInstance()->writeStringToFile(j.dump(2), getFilePath());
}

// Only the exact text "true" is true; any other stored text gives false, and def applies to a
// missing key alone.
bool UserDefault::getBoolForKey(const std::string& key, bool def)
{
    load();
    auto it = _values.find(key);
    return it == _values.end() ? def : it->second == "true";
}

// A leading number is enough, so "12abc" gives 12; text without one, or a number too large for
// int, throws and gives def.
int UserDefault::getIntegerForKey(const std::string& key, int def)
{
    load();
    auto it = _values.find(key);
    if (it == _values.end()) return def;
    try {
        return std::stoi(it->second);
    } catch (...) {
        return def;
    }
}

float UserDefault::getFloatForKey(const std::string& key, float def)
{
    load();
    auto it = _values.find(key);
    if (it == _values.end()) return def;
    try {
        return std::stof(it->second);
    } catch (...) {
        return def;
    }
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& def)
{
    load();
    auto it = _values.find(key);
    return it == _values.end() ? def : it->second;
}

void UserDefault::setBoolForKey(const std::string& key, bool v) { setStringForKey(key, v ? "true" : "false"); }
void UserDefault::setIntegerForKey(const std::string& key, int v) { setStringForKey(key, std::to_string(v)); }
// std::to_string keeps six decimals, so 0.1234567 is stored as "0.123457".
void UserDefault::setFloatForKey(const std::string& key, float v) { setStringForKey(key, std::to_string(v)); }

void UserDefault::setStringForKey(const std::string& key, const std::string& v)
{
    load();
    _values[key] = v;
    save();
}

bool UserDefault::hasKey(const std::string& key)
{
    load();
    return _values.count(key) > 0;
}

void UserDefault::deleteValueForKey(const std::string& key)
{
    load();
    if (_values.erase(key)) save();
}

} // namespace eng
