// The asset tree being written: every output is collected first, checked
// (one path once, every file at one place in the game's search paths), and
// only then written, so a bad manifest leaves the last good tree alone.
// Files that other build steps write (layouts compiled by flatc) take part in
// the checks and the index under their names.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace assetgen {

// The game's search paths, in its order; the asset root is tried before them.
extern const std::vector<std::string> kSearchPaths;

struct WriteReport {
    size_t written = 0;   // new or changed files
    size_t unchanged = 0;
    size_t removed = 0;   // left over from an earlier run and made no more
};

class Tree {
public:
    // Throws ManifestError when the path is already taken.
    void add(const std::string& path, std::vector<uint8_t> bytes, const std::string& source);
    // A file another build step writes (a compiled layout): checked and listed
    // in the index like the others, so that it is removed once its source is
    // gone, but never written here.
    void reserve(const std::string& path, const std::string& source);
    // Throws ManifestError when one name the game may ask for finds two files.
    void checkOnePlace() const;
    // Writes into dir and removes what the previous run (listed in indexFile) made
    // and this one did not; files the generator never made are left alone.
    WriteReport commit(const std::string& dir, const std::string& indexFile) const;

    size_t size() const { return _files.size(); }

private:
    struct File {
        std::vector<uint8_t> bytes;
        std::string source;
        bool reserved = false;
    };
    std::map<std::string, File> _files;
};

} // namespace assetgen
