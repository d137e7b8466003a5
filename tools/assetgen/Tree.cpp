/*
 * Gathers outputs in memory, keyed by path, then brings a folder on disk into line with them. add
 * and reserve fill the shared map and refuse a second claim to a path, checkOnePlace searches it
 * for clashing names, and commit writes changes, deletes leftovers and rewrites the index. commit
 * does not run the check itself, so the caller must do that first.
 */
#include "tools/assetgen/Tree.h"

#include "tools/assetgen/Manifest.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace assetgen {

// Each entry ends in a slash because it is both matched as a prefix and joined directly to a name.
const std::vector<std::string> kSearchPaths = {"content/", "studio/", "sound/", "studio/ui/"};

void Tree::add(const std::string& path, std::vector<uint8_t> bytes, const std::string& source)
{
    auto it = _files.find(path);
    if (it != _files.end()) throw ManifestError(source + ": '" + path + "' is already made by " + it->second.source);
    _files.emplace(path, File{std::move(bytes), source, false});
}

void Tree::reserve(const std::string& path, const std::string& source)
{
    // add throws on a taken path, so the lookup below finds this new entry and never flags another
    // source's file.
    add(path, {}, source);
    _files[path].reserved = true;
}

void Tree::checkOnePlace() const
{
    for (const auto& [path, file] : _files) {
        // Every name under which the game could ask for this file.
        std::vector<std::string> names = {path};
        // One path can match two entries: studio/ui/a.csb is also ui/a.csb and a.csb.
        for (const auto& sp : kSearchPaths)
            if (path.rfind(sp, 0) == 0) names.push_back(path.substr(sp.size()));
        for (const auto& name : names) {
            std::vector<std::string> hits;
            if (_files.count(name)) hits.push_back(name);
            for (const auto& sp : kSearchPaths)
                if (_files.count(sp + name)) hits.push_back(sp + name);
            // The file itself is one hit for each of its names; with content/a.csb also present,
            // a.csb has two.
            if (hits.size() > 1)
                throw ManifestError("'" + name + "' would find both '" + hits[0] + "' (" + _files.at(hits[0]).source +
                                    ") and '" + hits[1] + "' (" + _files.at(hits[1]).source +
                                    "): which one loads would depend on the search order");
        }
    }
}

static bool sameContent(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    if (!fs::is_regular_file(p, ec) || fs::file_size(p, ec) != bytes.size()) return false;
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> old(bytes.size());
    if (!bytes.empty()) in.read(reinterpret_cast<char*>(old.data()), static_cast<std::streamsize>(old.size()));
    return static_cast<bool>(in) && old == bytes;
}

WriteReport Tree::commit(const std::string& dir, const std::string& indexFile) const
{
    WriteReport report;
    fs::path root(dir);
    for (const auto& [path, file] : _files) {
        if (file.reserved) continue;
        fs::path target = root / path;
        if (sameContent(target, file.bytes)) {
            ++report.unchanged;
            continue;
        }
        fs::create_directories(target.parent_path());
        // Through a temporary file, so an interrupted run leaves no half-written asset.
        fs::path temp = target;
        temp += ".part";
        {
            // The inner block closes the stream before the rename.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
            if (!out) throw ManifestError("cannot write '" + temp.string() + "'");
        }
        fs::rename(temp, target);
        ++report.written;
    }

    std::set<std::string> previous;
    {
        // Must be read before the index is truncated below; a missing index gives no lines, so
        // nothing is removed.
        std::ifstream in(indexFile);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) previous.insert(line);
    }
    for (const auto& old : previous) {
        // Reserved paths count as present too, so another step's output stays.
        if (_files.count(old)) continue;
        // Only paths inside the tree: the index is ours, but be careful with what gets removed.
        if (old.find("..") != std::string::npos || old[0] == '/') continue;
        std::error_code ec;
        // Joining an absolute path would discard root, hence the test above.
        fs::path p = root / old;
        if (fs::remove(p, ec)) ++report.removed;
        // The length test ends the climb when root has a trailing slash: for "out/" the parent of
        // "out/a.png" is "out", which is not equal to root but is shorter.
        for (fs::path d = p.parent_path(); d != root && d.string().size() > root.string().size(); d = d.parent_path())
            if (!fs::remove(d, ec)) break; // stops at the first folder that still holds something
    }

    fs::path index(indexFile);
    if (index.has_parent_path()) fs::create_directories(index.parent_path());
    std::ofstream out(indexFile, std::ios::trunc);
    // Reserved paths are listed as well, or their files could not be removed once the source is
    // gone.
    for (const auto& [path, file] : _files) out << path << "\n";
    if (!out) throw ManifestError("cannot write the index '" + indexFile + "'");
    return report;
}

} // namespace assetgen
