/*
 * Checks each scene's picture list against what building that scene really decodes, and that the
 * loading scene has those pictures ready in time. Both tests walk the same table of scenes, start
 * each from an empty texture cache and collect main-thread decodes in _decoded through an
 * observer. The first builds the scene directly, so its loads show up there; the second goes
 * through GameController, so nothing should.
 */
#include "tests/game/GameTestEnv.h"

#include "Classes/manage/GameController.h"
#include "Classes/manage/SceneController.h"
#include "Classes/scene/AdsLayer.h"
#include "Classes/scene/DressUpScene.h"
#include "Classes/scene/DressUpSceneDiva.h"
#include "Classes/scene/HomeScene.h"
#include "Classes/scene/LoadingScene.h"
#include "Classes/scene/MakeUpScene.h"
#include "Classes/scene/MapScene.h"
#include "Classes/scene/NailPresetScene.h"
#include "Classes/scene/PhotoScene.h"
#include "tests/game/PlaceholderScene.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace eng;

namespace {

// One scene by two routes: build makes it on the spot, while enter has GameController go through
// the loading scene. The name is for failure messages.
struct SceneCase {
    const char* name;
    std::function<Scene*()> build;
    const std::vector<std::string>& (*pictures)();
    void (GameController::*enter)();
};

const std::vector<SceneCase>& sceneCases()
{
    static const std::vector<SceneCase> cases = {
        {"HomeScene", [] { return HomeScene::scene(); }, &HomeScene::pictures, &GameController::enterMainScene},
        {"MapScene", [] { return MapScene::scene(); }, &MapScene::pictures, &GameController::enterMapScene},
        {"MakeUpScene", [] { return MakeUpScene::scene(); }, &MakeUpScene::pictures, &GameController::enterMakeUpScene},
        {"DressUpScene", [] { return DressUpScene::scene(); }, &DressUpScene::pictures,
         &GameController::enterDressupScene},
        {"DressUpSceneDiva", [] { return DressUpSceneDiva::scene(); }, &DressUpSceneDiva::pictures,
         &GameController::enterDressupDivaScene},
        {"NailPresetScene", [] { return NailPresetScene::scene(); }, &NailPresetScene::pictures,
         &GameController::enterNailPresetScene},
        {"PhotoScene", [] { return PhotoScene::scene(); }, &PhotoScene::pictures, &GameController::enterPhotoScene},
    };
    return cases;
}

class ScenePicturesTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (!LoadingLayerBase::_adInstance) AdsLayer::create();
    }
    void TearDown() override
    {
        // The observer captures this fixture, so it must be gone before the fixture is. TearDown
        // also runs after a failed ASSERT.
        cache()->setMainThreadDecodeObserver(nullptr);
        testenv::runScene(PlaceholderScene::scene("End"));
        testenv::tick(0.1);
        GameTest::TearDown();
    }
    static TextureCache* cache() { return Director::getInstance()->getTextureCache(); }

    // Starts from an empty cache, as after a loading scene's purge.
    void startFresh()
    {
        // Order matters: the old scene is left first, then the cache is emptied, and the observer
        // is set last so that the placeholder's own loads aren't recorded.
        testenv::runScene(PlaceholderScene::scene("Start"));
        testenv::tick(0.1);
        cache()->removeAllTextures();
        _decoded.clear();
        cache()->setMainThreadDecodeObserver([this](const std::string& key) { _decoded.push_back(key); });
    }

    std::vector<std::string> _decoded;
};

std::string listed(const std::vector<std::string>& keys)
{
    std::string out;
    for (const std::string& k : keys) out += "\n  " + k;
    return out;
}

// The lists must name exactly what each build loads: a missing file is decoded
// on the main thread after all, an extra one costs memory for nothing.
TEST_F(ScenePicturesTest, EachScenesListNamesTheFilesItsBuildLoads)
{
    for (const SceneCase& c : sceneCases()) {
        SCOPED_TRACE(c.name);
        startFresh();
        // build() runs here with nothing decoded ahead, so the pictures it needs are decoded on
        // the main thread and recorded.
        Director::getInstance()->replaceScene(TransitionFade::create(0.5f, c.build(), Color3B::WHITE));
        testenv::tick(0.6); // the fade in, with the scene's entry
        std::set<std::string> loaded(_decoded.begin(), _decoded.end());
        std::set<std::string> inList;
        std::vector<std::string> unresolved, missing, extra;
        for (const std::string& file : c.pictures()) {
            // The recorded keys are compared as full paths, so the listed names are resolved
            // first; an empty result means no such file was found.
            std::string key = FileUtils::getInstance()->fullPathForFilename(file);
            if (key.empty()) unresolved.push_back(file);
            else inList.insert(key);
        }
        for (const std::string& k : loaded)
            if (!inList.count(k)) missing.push_back(k);
        for (const std::string& k : inList)
            if (!loaded.count(k)) extra.push_back(k);
        EXPECT_TRUE(unresolved.empty()) << "listed but not in the asset tree:" << listed(unresolved);
        EXPECT_TRUE(missing.empty()) << "loaded by the build but not listed:" << listed(missing);
        EXPECT_TRUE(extra.empty()) << "listed but not loaded by the build:" << listed(extra);
        // A set drops repeats: ten names with one given twice leave nine keys. An unresolved name
        // also makes the counts differ.
        EXPECT_EQ(inList.size(), c.pictures().size()) << "each file once";
    }
}

TEST_F(ScenePicturesTest, AScenesPicturesAreDecodedWhileTheLoadingSceneShows)
{
    for (const SceneCase& c : sceneCases()) {
        SCOPED_TRACE(c.name);
        startFresh();
        (GameController::getInstance()->*c.enter)();
        testenv::tick(0.6); // into the loading scene, which purges and asks for the pictures
        ASSERT_TRUE(dynamic_cast<LoadingScene*>(Director::getInstance()->getRunningScene()));
        // Waits for the decodes themselves, since a number of ticks wouldn't guarantee that they
        // are finished.
        cache()->waitForAsyncDecodes();
        // Forgets what was decoded on the way into the loading scene; from here on the target's
        // build and entry are what is being watched.
        _decoded.clear();
        double at = gametest::tickUntil([] { return !SceneController::getInstance()->hasNextScene(); }, 3.0);
        ASSERT_GE(at, 0) << "the loading scene is left";
        // Covers the target's entry as well, so pictures loaded only then are caught too.
        testenv::tick(0.6);
        EXPECT_TRUE(_decoded.empty()) << "decoded on the main thread:" << listed(_decoded);
    }
}

} // namespace
