// A fresh folder in the system's temporary folder (TMPDIR counts), named
// <prefix>-XXXXXX, that goes with its owner: tests, benchmarks and fuzz
// targets leave nothing behind. keep() spares it, for a run that failed and
// whose files someone will want to look at. Header only, so the benchmark and
// fuzz programs can use it without the test library.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data())) _path = pattern;
    }
    ~ScratchFolder()
    {
        if (_kept || _path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& path() const { return _path; }
    void keep() { _kept = true; }

private:
    std::string _path;
    bool _kept = false;
};
