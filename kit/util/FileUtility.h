#pragma once

#include <string>

class FileUtility {
public:
    // Image files (.png, .jpg, .jpeg) directly inside an asset folder found
    // through the search paths; sub-folders and hidden files do not count.
    // A missing folder counts 0, with a log line.
    static int getImgFileCount(const std::string& folder);
};
