/*
 * Counts image files in one folder, judging them by name and file type without opening them.
 */
#include "kit/util/FileUtility.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool isImageName(const std::string& name)
{
    if (name.empty() || name[0] == '.') return false;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    // The unsigned char parameter matters because tolower is undefined for negative values other
    // than EOF. "photo.PNG" gives "png".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "png" || ext == "jpg" || ext == "jpeg";
}

} // namespace

int FileUtility::getImgFileCount(const std::string& folder)
{
    std::string full = eng::FileUtils::getInstance()->fullPathForDirectory(folder);
    if (full.empty()) {
        eng::log("FileUtility::getImgFileCount: folder '%s' not found", folder.c_str());
        return 0;
    }
    int count = 0;
    std::error_code ec;
    // Given ec, a folder that cannot be opened yields an end iterator instead of an exception, so
    // the count stays 0.
    for (const auto& entry : fs::directory_iterator(full, ec)) {
        std::error_code typeEc;
        // An entry whose type cannot be read answers false and is left out.
        if (entry.is_regular_file(typeEc) && isImageName(entry.path().filename().string())) ++count;
    }
    if (ec) eng::logError("FileUtility::getImgFileCount: cannot list '%s': %s", folder.c_str(), ec.message().c_str());
    return count;
}
