/*
 * Gives each kit test empty asset and storage folders and brings the shared singletons for files,
 * audio, settings, platform, ads and permissions to a known state. The base set-up runs first, and
 * the folders exist before the file utilities and the platform are pointed at them. The helpers
 * then write assets into the test's own folder or build a sound in memory.
 */
#include "tests/kit/KitTestEnv.h"

#include "engine/audio/AudioEngine.h"
#include "kit/bridges/AdsManager.h"
#include "app/desktop/DesktopPlatform.h"
#include "kit/bridges/QrnMoreGameManager.h"
#include "kit/bridges/RuntimePermissionManager.h"
#include "kit/util/CMAudioUtil.h"
#include "kit/util/CMVisibleRect.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace kittest {

void KitTest::SetUp()
{
    testenv::EngineTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests carry slashes in their names, which would create nested folders:
    // "A/B.C/0" becomes "A_B.C_0".
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path base = fs::path(testenv::scratchDir()) / "kit" / name;
    // Clears what an earlier run of the same test left behind.
    fs::remove_all(base);
    _assets = (base / "assets").string();
    _storage = (base / "storage").string();
    fs::create_directories(_assets);
    fs::create_directories(_storage);
    eng::FileUtils::getInstance()->setAssetRoot(_assets);
    eng::FileUtils::getInstance()->setSearchPaths({});

    eng::AudioEngine::getInstance()->reset();
    CMAudioUtil::reset();
    // The settings file outlives a test; the audio switches start on.
    eng::UserDefault::getInstance()->deleteValueForKey(CMAudioUtil::kSoundKey);
    eng::UserDefault::getInstance()->deleteValueForKey(CMAudioUtil::kMusicKey);
    CMVisibleRect::setupVisibleRect(640, 960);
    DesktopPlatform* platform = DesktopPlatform::getInstance();
    platform->reset();
    platform->setStorageRoot(_storage);
    platform->install();
    AdsManager::reset();
    // A call-back from an earlier test may refer to that test's locals, so it is dropped here.
    RuntimePermissionManager::setPermissionResultCallback(nullptr);
    QrnMoreGameManager::setDelegate(nullptr);
}

void KitTest::TearDown()
{
    testenv::EngineTest::TearDown();
    eng::FileUtils::getInstance()->setAssetRoot(".");
    eng::AudioEngine::getInstance()->reset();
}

std::string KitTest::writeAsset(const std::string& relativePath, const std::string& bytes)
{
    fs::path p = fs::path(_assets) / relativePath;
    fs::create_directories(p.parent_path());
    // Binary mode, so that bytes of a sound equal to a line feed are not translated on some
    // platforms.
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    return p.string();
}

// The sample count is rounded down: 0.05 s at 22050 gives 1102 samples, 2204 data bytes and a RIFF
// size of 2240.
std::string wavBytes(float seconds)
{
    const uint32_t rate = 22050;
    const uint32_t samples = static_cast<uint32_t>(rate * seconds);
    const uint32_t dataSize = samples * 2;
    std::string out;
    // Lowest byte first, as WAV requires, whatever the byte order of the machine.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto put16 = [&](uint16_t v) {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>(v >> 8);
    };
    out += "RIFF";
    // The 36 bytes are what follows this field before the samples: 4 for WAVE, 24 for the format
    // chunk and 8 for the data chunk's head.
    put32(36 + dataSize);
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    out += "data";
    put32(dataSize);
    // A square wave of 25 samples up and 25 down, about 441 Hz; the cast keeps the two's
    // complement bits of -8000.
    for (uint32_t i = 0; i < samples; ++i) put16(static_cast<uint16_t>((i % 50) < 25 ? 8000 : -8000));
    return out;
}

} // namespace kittest
