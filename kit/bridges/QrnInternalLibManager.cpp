/*
 * Saves pictures to an album folder and forwards alerts, rating and more-games requests to the
 * installed PlatformLayer. A save runs in one pass on the calling thread: writePicture checks its
 * input, streams the JPEG into a temporary file and flushes it, then placeFile gives that file its
 * final name. Only a finished file gets a visible name, so each earlier failure just deletes the
 * temporary one. The path of the last success is the only state kept between calls.
 */
#include "kit/bridges/QrnInternalLibManager.h"

#include "engine/base/Log.h"
#include "engine/platform/Clock.h"
#include "engine/render/Image.h"
#include "kit/bridges/PlatformLayer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Enough for a burst of saves within one second; beyond it something is wrong.
constexpr int kMaxNameTries = 10000;

// Local time to the second, so saves within the same second share a base name and placeFile has to
// tell them apart. tm_year counts from 1900 and tm_mon from 0, hence the additions: tm_mon 0
// prints as 01.
std::string albumBaseName()
{
    std::time_t t = static_cast<std::time_t>(eng::WallClock::get()->now().sec);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
}

// On false, errno still holds the reason, which the encoder's sink in writePicture reads straight
// away.
bool writeAll(int fd, const uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // write may take fewer bytes than asked: with size 100 and a first result of 60, the next
        // round sends the 40 bytes from offset 60.
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            // A signal arrived before anything was written; the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Puts the finished temporary file under the first free name; never replaces a file.
bool placeFile(const std::string& tmp, const std::string& folder, const std::string& base, std::string& placed)
{
    for (int n = 1; n <= kMaxNameTries; ++n) {
        // For base "X" the names tried are "X.jpg", "X (2).jpg", "X (3).jpg" and so on.
        std::string name = base + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".jpg";
        std::string path = folder + "/" + name;
        // link fails with EEXIST when the name is taken, so testing and claiming the name are one
        // step. The temporary name stays behind as a second link, which the caller removes.
        if (::link(tmp.c_str(), path.c_str()) == 0) {
            placed = path;
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {
            // A file system without hard links: check, then move into place.
            std::error_code ec;
            if (fs::exists(path, ec)) continue;
            if (std::rename(tmp.c_str(), path.c_str()) == 0) {
                placed = path;
                return true;
            }
        }
        eng::logError("QrnInternalLibManager::saveToAlbum: cannot name the picture '%s': %s", path.c_str(),
                      std::strerror(errno));
        return false;
    }
    eng::logError("QrnInternalLibManager::saveToAlbum: no free name for '%s' in '%s'", base.c_str(), folder.c_str());
    return false;
}

// Sets saved only when it returns true. Every failure is logged here, so the caller has only the
// result to pass on.
bool writePicture(eng::Image* image, const std::string& album, std::string& saved)
{
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0 || image->getDataLen() == 0) {
        eng::logError("QrnInternalLibManager::saveToAlbum: no picture to save");
        return false;
    }
    PlatformLayer* platform = PlatformLayer::get();
    if (!platform) {
        eng::logError("QrnInternalLibManager::saveToAlbum: no platform layer; nothing saved");
        return false;
    }
    std::string root = platform->getExternalStoragePath();
    if (root.empty()) {
        eng::logError("QrnInternalLibManager::saveToAlbum: no external storage; nothing saved");
        return false;
    }
    std::string folder = root + "/" + album;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // create_directories asks for all permissions; the user's umask has the last word.
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder)) {
            eng::logError("QrnInternalLibManager::saveToAlbum: cannot make the album folder '%s': %s", folder.c_str(),
                          ec ? ec.message().c_str() : "not a folder");
            return false;
        }
    }
    // A hidden temporary file, so that a half-written picture never shows in the album.
    std::string tmp = folder + "/.saving-XXXXXX";
    // mkstemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> tmpName(tmp.begin(), tmp.end());
    tmpName.push_back('\0');
    int fd = ::mkstemp(tmpName.data());
    if (fd < 0) {
        eng::logError("QrnInternalLibManager::saveToAlbum: cannot write in '%s': %s", folder.c_str(),
                      std::strerror(errno));
        return false;
    }
    tmp = tmpName.data();
    ::fchmod(fd, 0644);
    // The file is written as the encoder makes it: no copy of it in memory.
    int writeErr = 0;
    bool encoded = image->encodeJPEG([fd, &writeErr](const uint8_t* bytes, size_t size) {
        if (writeAll(fd, bytes, size)) return true;
        writeErr = errno;
        return false;
    });
    // Flushed before the file gets its final name, so that a full disk or an I/O error shows up
    // while the picture can still be dropped.
    bool written = encoded && ::fsync(fd) == 0;
    if (encoded && !written) writeErr = errno;
    // close can report a late write error too. It counts only if all went well so far, so that an
    // earlier error code is not replaced.
    if (::close(fd) != 0 && written) {
        written = false;
        writeErr = errno;
    }
    if (!written) {
        ::unlink(tmp.c_str());
        // writeErr is still 0 when the encoder gave up by itself and not because the sink refused
        // its bytes.
        if (!encoded && writeErr == 0)
            eng::logError("QrnInternalLibManager::saveToAlbum: the picture does not encode");
        else
            eng::logError("QrnInternalLibManager::saveToAlbum: writing the picture failed: %s", std::strerror(writeErr));
        return false;
    }
    // After a link this unlink drops the extra name; after a rename the temporary name is already
    // gone and the call does nothing.
    bool placed = placeFile(tmp, folder, albumBaseName(), saved);
    ::unlink(tmp.c_str());
    return placed;
}

} // namespace

QrnInternalLibManager* QrnInternalLibManager::getInstance()
{
    static QrnInternalLibManager instance;
    return &instance;
}

void QrnInternalLibManager::saveToAlbum(eng::Image* image, const std::function<void(bool)>& callback,
                                        const std::string& album)
{
    std::string saved;
    bool ok = writePicture(image, album, saved);
    if (ok) {
        // Stored before the call-back runs, so the call-back can already ask getLastSavedFile for
        // this picture.
        getInstance()->_lastSaved = saved;
        eng::log("QrnInternalLibManager: picture saved to '%s'", saved.c_str());
    }
    // The call-back may release the picture; it is not touched after this.
    if (callback) callback(ok);
    if (ok) {
        // The platform is fetched again because the call-back may have changed it. The path is a
        // local, so another save started from the call-back does not alter it.
        if (PlatformLayer* p = PlatformLayer::get()) p->scanMediaFile(saved);
    }
}

std::string QrnInternalLibManager::getLastSavedFile() { return getInstance()->_lastSaved; }

void QrnInternalLibManager::popAlertDialog(const std::string& text)
{
    if (PlatformLayer* p = PlatformLayer::get()) p->popAlertDialog(text);
    else eng::logError("QrnInternalLibManager::popAlertDialog: no platform layer; '%s' not shown", text.c_str());
}

void QrnInternalLibManager::rateApp()
{
    if (PlatformLayer* p = PlatformLayer::get()) p->rateApp();
    else eng::logError("QrnInternalLibManager::rateApp: no platform layer");
}

void QrnInternalLibManager::showMoreGames()
{
    if (PlatformLayer* p = PlatformLayer::get()) p->showMoreGames();
    else eng::logError("QrnInternalLibManager::showMoreGames: no platform layer");
}
