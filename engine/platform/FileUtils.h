// File access through the asset root and its search paths.
//
// A relative path is tried as given under the asset root first, then under each
// search path in the order they were added. Absolute paths are used as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class FileUtils {
public:
    static FileUtils* getInstance();

    void setAssetRoot(const std::string& dir);
    const std::string& getAssetRoot() const { return _root; }
    void addSearchPath(const std::string& path, bool front = false);
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return _searchPaths; }

    // "" when the file is found nowhere.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;
    bool isDirectoryExist(const std::string& name) const;
    // Full path of a directory found through the same lookup, "" when none.
    std::string fullPathForDirectory(const std::string& name) const;

    bool readFile(const std::string& name, std::vector<uint8_t>& out) const;
    std::string getStringFromFile(const std::string& name) const;
    // Names (not paths) of the entries of a folder found through the lookup, sorted.
    std::vector<std::string> listFiles(const std::string& dir) const;

    // The app's own writable folder (settings live here).
    void setWritablePath(const std::string& dir);
    const std::string& getWritablePath() const { return _writable; }
    bool createDirectory(const std::string& path) const;
    // With this on, every file read is named in a debug line ("FileUtils: read '...'"),
    // for tools that break the files a run reads one by one.
    void setLogReads(bool on) { _logReads = on; }
    // Writes to a temporary file first, so a failed write leaves no partial file.
    bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& data) const;
    bool writeStringToFile(const std::string& text, const std::string& path) const;
    bool removeFile(const std::string& path) const;

private:
    FileUtils();
    std::string _root;
    std::vector<std::string> _searchPaths;
    std::string _writable;
    bool _logReads = false;
};

} // namespace eng
