// Shared by the widget and layout tests: an asset folder of solid-colour
// pictures, the layout sources and their compiled ".csb" files.
#pragma once

#include "tests/support/TestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace uitest {

inline std::string assetsDir() { return testenv::scratchDir() + "/ui-assets"; }

// A w×h picture of one colour at `relPath` under the asset folder.
inline void writePng(const std::string& relPath, int w, int h, eng::Color4B c)
{
    std::filesystem::path path = std::filesystem::path(assetsDir()) / relPath;
    if (std::filesystem::exists(path)) return;
    testenv::writeSolidPng(path.string(), w, h, c);
}

// The build folder: the test program lives in its tests/ folder. (CTest may not
// pass MAKEOVER_BINARY_DIR: its gtest discovery splits a list of variables.)
inline std::string binaryDir()
{
    if (const char* dir = std::getenv("MAKEOVER_BINARY_DIR")) return dir;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().parent_path().string();
}

// The source tree; run by hand, the build folder's cache knows it.
inline std::string sourceDir()
{
    if (const char* dir = std::getenv("MAKEOVER_SOURCE_DIR")) return dir;
    std::ifstream cache(binaryDir() + "/CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
        if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
    return ".";
}

// A layout source of tests/engine/layouts/ and the ".csb" the build made of it.
inline std::string layoutSource(const std::string& name) { return sourceDir() + "/tests/engine/layouts/" + name + ".json"; }
inline std::string compiledLayout(const std::string& name) { return binaryDir() + "/tests/layouts/" + name + ".csb"; }

inline std::vector<uint8_t> readBytes(const std::string& path)
{
    std::vector<uint8_t> data;
    eng::FileUtils::getInstance()->readFile(path, data);
    return data;
}

inline std::string writeBytes(const std::string& name, const std::vector<uint8_t>& data)
{
    std::string path = testenv::scratchDir() + "/" + name;
    EXPECT_TRUE(eng::FileUtils::getInstance()->writeFileAtomically(path, data));
    return path;
}

inline std::string writeText(const std::string& name, const std::string& text)
{
    return writeBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
}

// Solid pictures the test layouts and widgets name, under the asset root.
class UiTest : public testenv::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        _previousRoot = eng::FileUtils::getInstance()->getAssetRoot();
        eng::FileUtils::getInstance()->setAssetRoot(assetsDir());
        writePng("ui/red.png", 40, 40, eng::Color4B(255, 0, 0, 255));
        writePng("ui/green.png", 40, 40, eng::Color4B(0, 255, 0, 255));
        writePng("ui/blue.png", 40, 40, eng::Color4B(0, 0, 255, 255));
        writePng("ui/box.png", 30, 30, eng::Color4B(255, 255, 0, 255));
        writePng("ui/cross.png", 20, 20, eng::Color4B(255, 0, 255, 255));
        writePng("ui/logo.png", 100, 50, eng::Color4B(0, 255, 255, 255));
        _scene = eng::Scene::create();
        testenv::runScene(_scene);
    }

    void TearDown() override
    {
        eng::FileUtils::getInstance()->setAssetRoot(_previousRoot);
        EngineTest::TearDown();
    }

    eng::Scene* scene() const { return _scene; }

    eng::Scene* _scene = nullptr;
    std::string _previousRoot;
};

// Records every phase a widget reports.
struct PhaseLog {
    std::vector<eng::ui::Widget::TouchEventType> phases;
    eng::Ref* lastSender = nullptr;
    eng::ui::Widget::TouchCallback callback()
    {
        return [this](eng::Ref* sender, eng::ui::Widget::TouchEventType type) {
            lastSender = sender;
            phases.push_back(type);
        };
    }
};

} // namespace uitest
