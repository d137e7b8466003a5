/*
 * Puts the engine's shared singletons into a known state before a test and undoes the asset root,
 * search paths and audio afterwards. SetUp runs the base fixture first and lays its own values
 * over it, so a fixture built on this one must call it before loading anything. tickUntil then
 * moves time on frame by frame for tests that wait for a condition.
 */
#include "tests/game/GameTestEnv.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/SilentAudio.h"
#include "kit/bridges/AdsManager.h"
#include "app/desktop/DesktopPlatform.h"
#include "kit/util/CMAudioUtil.h"
#include "kit/util/CMVisibleRect.h"
#include "Classes/manage/SceneController.h"

#include <cstdlib>
#include <filesystem>

namespace gametest {

void GameTest::SetUp()
{
    testenv::EngineTest::SetUp();
    // Scene tests check nodes, events and files; one that reads the screen still can.
    testenv::readsNoPixels();
    eng::FileUtils* files = eng::FileUtils::getInstance();
    files->setAssetRoot(testenv::binaryDir() + "/assets");
    files->setSearchPaths({"content/", "studio/", "sound/", "studio/ui/"});
    eng::AudioEngine::getInstance()->reset();
    CMAudioUtil::reset();
    eng::UserDefault::getInstance()->deleteValueForKey(CMAudioUtil::kSoundKey);
    eng::UserDefault::getInstance()->deleteValueForKey(CMAudioUtil::kMusicKey);
    CMVisibleRect::setupVisibleRect(640, 960);
    DesktopPlatform* platform = DesktopPlatform::getInstance();
    platform->reset();
    platform->setStorageRoot(testenv::scratchDir() + "/storage");
    platform->install();
    AdsManager::reset();
    SceneController::getInstance()->setNextScene(nullptr);
}

void GameTest::TearDown()
{
    testenv::EngineTest::TearDown();
    eng::FileUtils::getInstance()->setAssetRoot(".");
    eng::FileUtils::getInstance()->setSearchPaths({});
    eng::AudioEngine::getInstance()->reset();
}

eng::SilentAudio* GameTest::audio() const { return eng::AudioEngine::getInstance()->getRecorder(); }

double tickUntil(const std::function<bool()>& pred, double limit)
{
    // Adding 0.5 rounds to the nearest frame, so a limit of 5.0 gives 300. The condition is
    // checked before a frame runs: one that already holds returns 0.
    long frames = static_cast<long>(limit * 60 + 0.5);
    for (long i = 0; i <= frames; ++i) {
        if (pred()) return i / 60.0;
        testenv::frame(1.f / 60.f);
    }
    return -1;
}

} // namespace gametest
