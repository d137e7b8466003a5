// Looking into an album folder the way a player's gallery would: which files
// are there, and whether each is a real JPEG picture.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testenv {

// The names of every file in a folder (hidden ones too), sorted; none when there is no folder.
inline std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Named ".jpg" and starting with a JPEG's start-of-image marker.
inline bool isJpeg(const std::string& file)
{
    if (std::filesystem::path(file).extension() != ".jpg") return false;
    std::ifstream in(file, std::ios::binary);
    unsigned char magic[2] = {0, 0};
    in.read(reinterpret_cast<char*>(magic), 2);
    return in && magic[0] == 0xFF && magic[1] == 0xD8;
}

} // namespace testenv
