// System functions of the platform side: the photo album, alerts, rating the
// app and the more-games page. Every operation is static; getInstance() also works.
#pragma once

#include <functional>
#include <string>

namespace eng {
class Image;
}

class QrnInternalLibManager {
public:
    static QrnInternalLibManager* getInstance();

    // Writes the picture as a JPEG (no alpha) into <external storage>/<album>,
    // named by the local date and time "%d-%02d-%02d %02d:%02d:%02d.jpg"; a
    // name already taken gets " (2)", " (3)", ... before ".jpg", so no picture
    // is ever overwritten. The call-back hears the result before this returns
    // (false for a missing picture, no storage, a folder that cannot be made or
    // a failed write, which leaves no partial file); a saved file is then
    // handed to the media library.
    static void saveToAlbum(eng::Image* image, const std::function<void(bool)>& callback, const std::string& album);
    // The file the last successful save wrote, "" before any.
    static std::string getLastSavedFile();

    static void popAlertDialog(const std::string& text);
    static void rateApp();
    static void showMoreGames();

private:
    QrnInternalLibManager() = default;
    std::string _lastSaved;
};
