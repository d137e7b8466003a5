/*
 * Keeps parsed armature files in a list, in the order they were added, and answers look-ups by
 * armature name from it. Adding a file turns its name into a full path, reads and parses the text,
 * fills in where each image lies, and only then stores the result under that path. Look-ups hand
 * out shared, read-only records, so all changes to the data must be done before it enters the
 * list. Loading, testing and removing a file share one matching rule: the full path or the name
 * kept in the data.
 */
#include "engine/studio/ArmatureDataManager.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <map>
#include <set>

namespace eng {

namespace {

std::string folderOf(const std::string& path)
{
    // The slash stays on the result so that a file name can be appended directly:
    // "ui/hero.ExportJson" gives "ui/", and a path without a slash gives an empty string.
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Image names are looked up through the search paths first, then next to the armature file.
void resolveImages(ArmatureFileData& file, const std::string& fullPath)
{
    FileUtils* fu = FileUtils::getInstance();
    std::string folder = folderOf(fullPath);
    std::map<std::string, std::string> found; // one look-up per name: files share pictures
    std::set<std::string> reported;
    for (auto& armature : file.armatures) {
        for (BoneData& bone : armature->bones) {
            for (DisplayData& d : bone.displays) {
                if (d.type != DisplayData::Type::Image || d.name.empty()) continue;
                auto hit = found.find(d.name);
                if (hit != found.end()) {
                    d.resolvedPath = hit->second;
                    continue;
                }
                d.resolvedPath = fu->fullPathForFilename(d.name);
                // With an empty folder the second look-up would only repeat the first, and a name
                // starting with '/' cannot be joined to a folder.
                if (d.resolvedPath.empty() && !folder.empty() && d.name[0] != '/')
                    d.resolvedPath = fu->fullPathForFilename(folder + d.name);
                // Failures are stored too, as an empty path, so a picture missing from many bones
                // costs one search and one log line.
                found[d.name] = d.resolvedPath;
                if (d.resolvedPath.empty() && reported.insert(d.name).second)
                    logError("Armature: '%s': armature '%s', bone '%s': image '%s' not found; the display stays empty",
                             file.file.c_str(), armature->name.c_str(), bone.name.c_str(), d.name.c_str());
            }
        }
    }
}

} // namespace

ArmatureDataManager* ArmatureDataManager::getInstance()
{
    static ArmatureDataManager instance;
    return &instance;
}

std::string ArmatureDataManager::keyFor(const std::string& file) const
{
    std::string full = FileUtils::getInstance()->fullPathForFilename(file);
    // The name itself serves as key when no path is found, so a loaded file that can no longer be
    // located can still be matched by name.
    return full.empty() ? file : full;
}

bool ArmatureDataManager::addArmatureFileInfo(const std::string& file)
{
    // Checked before any reading, which also keeps two entries from having the same key.
    if (isArmatureFileLoaded(file)) return true;
    FileUtils* fu = FileUtils::getInstance();
    std::string full = fu->fullPathForFilename(file);
    std::vector<uint8_t> bytes;
    if (full.empty() || !fu->readFile(full, bytes)) {
        logError("Armature: cannot read armature file '%s'", file.c_str());
        return false;
    }
    auto data = parseArmatureFile(std::string(bytes.begin(), bytes.end()), file);
    if (!data) return false;
    resolveImages(*data, full);
    _files.push_back({full, std::move(data)});
    return true;
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& file)
{
    std::string key = keyFor(file);
    for (auto it = _files.begin(); it != _files.end(); ++it) {
        // The key catches other spellings that lead to the same path; the stored name still
        // matches if the search paths now lead elsewhere.
        if (it->key == key || it->data->file == file) {
            _files.erase(it);
            return;
        }
    }
}

bool ArmatureDataManager::isArmatureFileLoaded(const std::string& file) const
{
    std::string key = keyFor(file);
    for (const Loaded& l : _files)
        if (l.key == key || l.data->file == file) return true;
    return false;
}

std::shared_ptr<const ArmatureData> ArmatureDataManager::getArmatureData(const std::string& name) const
{
    // Walking from the back lets the newest file win; inside one file the first armature of that
    // name is taken.
    for (auto it = _files.rbegin(); it != _files.rend(); ++it)
        for (const auto& a : it->data->armatures)
            if (a->name == name) return a;
    return nullptr;
}

std::vector<std::string> ArmatureDataManager::getArmatureNames() const
{
    // The set merges a name defined by several files into one entry and returns the names sorted.
    std::set<std::string> names;
    for (const Loaded& l : _files)
        for (const auto& a : l.data->armatures) names.insert(a->name);
    return {names.begin(), names.end()};
}

void ArmatureDataManager::removeAll() { _files.clear(); }

} // namespace eng
