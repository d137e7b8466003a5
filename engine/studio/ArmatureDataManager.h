// The armatures the game can create: files are added and removed by name.
//
// Adding a file reads it once (adding it again while it is loaded does nothing;
// remove and add to read it afresh). Removing a file forgets its armatures for
// Armature::create, but armatures already made keep their data and go on
// working. When two loaded files define one armature name, the file added
// last wins until it is removed.
#pragma once

#include "engine/studio/ArmatureData.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class ArmatureDataManager {
public:
    static ArmatureDataManager* getInstance();

    // False (with a log line naming the file) when the file is missing or unusable.
    bool addArmatureFileInfo(const std::string& file);
    void removeArmatureFileInfo(const std::string& file);
    bool isArmatureFileLoaded(const std::string& file) const;

    // Null when no loaded file defines the armature.
    std::shared_ptr<const ArmatureData> getArmatureData(const std::string& name) const;
    std::vector<std::string> getArmatureNames() const;

    // Forgets every file (tests and shutdown).
    void removeAll();

    ArmatureDataManager(const ArmatureDataManager&) = delete;
    ArmatureDataManager& operator=(const ArmatureDataManager&) = delete;

private:
    ArmatureDataManager() = default;
    std::string keyFor(const std::string& file) const;

    struct Loaded {
        std::string key;
        std::shared_ptr<ArmatureFileData> data;
    };
    std::vector<Loaded> _files; // in the order they were added
};

} // namespace eng
