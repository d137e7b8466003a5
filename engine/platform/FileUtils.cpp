/*
 * Finds and reads files through an asset root and an ordered list of search paths, and writes
 * files so that a target is replaced whole or not at all. Absolute names are looked up as they
 * stand; others are tried under the root, then under each search path, and the first hit wins.
 * Reading, listing and existence checks go through the two fullPath lookups, while the writing
 * functions use their path as given.
 */
#include "engine/platform/FileUtils.h"

#include "engine/base/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace eng {

FileUtils* FileUtils::getInstance()
{
    static FileUtils instance;
    return &instance;
}

FileUtils::FileUtils()
{
    _root = ".";
    _writable = (fs::temp_directory_path() / "makeover").string();
}

static std::string withSlash(const std::string& p)
{
    // Brings "a" and "a/" to one form, so a plain comparison finds duplicates. An empty path stays
    // empty, since "/" would turn it into an absolute one.
    if (p.empty() || p.back() == '/') return p;
    return p + "/";
}

void FileUtils::setAssetRoot(const std::string& dir) { _root = dir.empty() ? "." : dir; }

void FileUtils::addSearchPath(const std::string& path, bool front)
{
    std::string p = withSlash(path);
    // A path already in the list keeps its position, whatever front says.
    if (std::find(_searchPaths.begin(), _searchPaths.end(), p) != _searchPaths.end()) return;
    if (front) _searchPaths.insert(_searchPaths.begin(), p);
    else _searchPaths.push_back(p);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths)
{
    _searchPaths.clear();
    // Duplicates are dropped on the way, so the list can end up shorter than the input.
    for (auto& p : paths) addSearchPath(p);
}

std::string FileUtils::fullPathForFilename(const std::string& name) const
{
    if (name.empty()) return "";
    // With an error code the filesystem calls answer false on trouble instead of throwing.
    std::error_code ec;
    if (name[0] == '/') return fs::is_regular_file(name, ec) ? name : "";
    fs::path root(_root);
    fs::path direct = root / name;
    if (fs::is_regular_file(direct, ec)) return direct.string();
    for (const auto& sp : _searchPaths) {
        // With root "assets" and name "a.png", the search path "hd/" gives "assets/hd/a.png" and
        // "/data/" gives "/data/a.png".
        fs::path p = sp.size() && sp[0] == '/' ? fs::path(sp) / name : root / sp / name;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return "";
}

std::string FileUtils::fullPathForDirectory(const std::string& name) const
{
    std::error_code ec;
    // Unlike the file lookup, an empty name is not turned away: it resolves to the root itself.
    if (!name.empty() && name[0] == '/') return fs::is_directory(name, ec) ? name : "";
    fs::path root(_root);
    fs::path direct = root / name;
    if (fs::is_directory(direct, ec)) return direct.string();
    for (const auto& sp : _searchPaths) {
        fs::path p = sp.size() && sp[0] == '/' ? fs::path(sp) / name : root / sp / name;
        if (fs::is_directory(p, ec)) return p.string();
    }
    return "";
}

bool FileUtils::isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }

bool FileUtils::isDirectoryExist(const std::string& name) const { return !fullPathForDirectory(name).empty(); }

bool FileUtils::readFile(const std::string& name, std::vector<uint8_t>& out) const
{
    std::string full = fullPathForFilename(name);
    if (full.empty()) return false;
    if (_logReads) logDebug("FileUtils: read '%s'", full.c_str());
    std::ifstream in(full, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg() reports failure as -1, which must not reach the resize below as a huge unsigned
    // size.
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<size_t>(size));
    if (size > 0) in.read(reinterpret_cast<char*>(out.data()), size);
    return static_cast<bool>(in) || in.eof();
}

std::string FileUtils::getStringFromFile(const std::string& name) const
{
    std::vector<uint8_t> bytes;
    // A missing file and an empty one both give an empty string; isFileExist() tells them apart.
    if (!readFile(name, bytes)) return "";
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> FileUtils::listFiles(const std::string& dir) const
{
    std::vector<std::string> names;
    std::string full = fullPathForDirectory(dir);
    if (full.empty()) return names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(full, ec)) names.push_back(entry.path().filename().string());
    // The directory is iterated in no specified order, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

void FileUtils::setWritablePath(const std::string& dir) { _writable = dir; }

bool FileUtils::createDirectory(const std::string& path) const
{
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    fs::create_directories(path, ec);
    if (ec) {
        logError("FileUtils: cannot create folder '%s': %s", path.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

bool FileUtils::writeFileAtomically(const std::string& path, const std::vector<uint8_t>& data) const
{
    fs::path target(path);
    // mkstemp() creates no folders, so the parent has to exist first.
    if (target.has_parent_path() && !createDirectory(target.parent_path().string())) return false;
    // A hidden temporary file beside the target, then a rename: a failed write
    // (a full disk, the file-size limit) leaves neither a half file nor the old one damaged.
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The same folder keeps both names on one filesystem, which rename() needs. For "save/a.dat"
    // the pattern is "save/.a.dat.XXXXXX"; mkstemp() fills in the X's in place, hence the
    // writable, zero-terminated buffer.
    std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> tmp(pattern.begin(), pattern.end());
    tmp.push_back('\0');
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        logError("FileUtils: cannot write '%s': %s", path.c_str(), std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0644);
    const uint8_t* p = data.data();
    size_t left = data.size();
    int err = 0;
    // write() may take only part of the data: if it accepts 60 of 100 bytes, p moves on by 60 and
    // 40 are left. A call interrupted by a signal is repeated.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO stands in to mark the failure.
            err = n < 0 ? errno : EIO;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // close() can report a write error that came late, so it counts too, but an earlier error is
    // kept.
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
        ::unlink(tmp.data());
        logError("FileUtils: writing '%s' failed: %s", path.c_str(), std::strerror(err));
        return false;
    }
    if (::rename(tmp.data(), path.c_str()) != 0) {
        // Saved at once, because unlink() may overwrite errno.
        err = errno;
        ::unlink(tmp.data());
        logError("FileUtils: cannot move '%s' into place: %s", path.c_str(), std::strerror(err));
        return false;
    }
    return true;
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& path) const
{
    return writeFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool FileUtils::removeFile(const std::string& path) const
{
    std::error_code ec;
    // False means that nothing was removed, be it an error or a file that was not there.
    return fs::remove(path, ec);
}

} // namespace eng
