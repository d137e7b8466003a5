#pragma once

#include <map>
#include <string>

namespace eng {

// The persistent key-value settings store: one JSON file in the writable folder,
// rewritten on every change.
class UserDefault {
public:
    static UserDefault* getInstance();

    bool getBoolForKey(const std::string& key, bool def = false);
    int getIntegerForKey(const std::string& key, int def = 0);
    float getFloatForKey(const std::string& key, float def = 0);
    std::string getStringForKey(const std::string& key, const std::string& def = "");
    void setBoolForKey(const std::string& key, bool v);
    void setIntegerForKey(const std::string& key, int v);
    void setFloatForKey(const std::string& key, float v);
    void setStringForKey(const std::string& key, const std::string& v);
    bool hasKey(const std::string& key);
    void deleteValueForKey(const std::string& key);

    std::string getFilePath() const;
    // Forgets what was loaded; the next access reads the file again (tests, new writable folder).
    void reload();

private:
    UserDefault() = default;
    void load();
    void save();
    std::map<std::string, std::string> _values;
    bool _loaded = false;
};

} // namespace eng
