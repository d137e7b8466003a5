// One frame of each game screen at rest, headless at 640x960, after 1.5 s to
// settle its entry animations; Director::mainLoop and glFinish per frame.
// Cases 6 to 8 are the screens as a player leaves them: both wardrobe rooms
// with a dressed model, and the photo booth showing that model with all six
// effects running.
//
//   build/default/bench/makeover_bench --benchmark_filter=SceneFrame --benchmark_repetitions=5
//
// The CPU column is the whole process's, the software GL's threads included:
// on a busy machine it says more than the wall time.
//
// Goal: a median frame of 4 ms or less. The headless road's own report (the
// lines a headless play ends with) gives the medians of the screens as played.
#include "bench/BenchEnv.h"

#include "Classes/scene/DressUpScene.h"
#include "Classes/scene/DressUpSceneDiva.h"
#include "Classes/scene/HomeScene.h"
#include "Classes/scene/MapScene.h"
#include "Classes/scene/NailPresetScene.h"
#include "Classes/scene/PhotoScene.h"
#include "engine/Engine.h"
#include "engine/render/GL.h"
#include "kit/util/CMVisibleRect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

using namespace eng;

namespace {

struct SceneCase {
    const char* name;
    Scene* (*make)();
};

template <class T>
T* layerOf(Scene* scene)
{
    for (Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<T*>(child)) return layer;
    return nullptr;
}

void advance(Director* d, int frames)
{
    for (int i = 0; i < frames; ++i) {
        bench::clock().advance(bench::kFrameDt);
        d->mainLoop(bench::kFrameDt);
    }
}

void show(Scene* scene)
{
    Director* d = Director::getInstance();
    if (d->getRunningScene()) d->replaceScene(scene);
    else d->runWithScene(scene);
}

// One item of every category but the dress (it takes the top's and bottoms' place).
Scene* dressed(Scene* (*make)(), bool second)
{
    Scene* scene = make();
    show(scene);
    advance(Director::getInstance(), 2);
    if (auto* room = layerOf<DressUpScene>(scene))
        for (const char* key : {"hair", "headwear", "necklace", "earrings", "top", "bottoms", "bag", "shoes"})
            room->changeClothes(second ? std::string(key) + "_b" : std::string(key), 1, true);
    return scene;
}

Scene* dressedRoom() { return dressed(&DressUpScene::scene, false); }
Scene* dressedSecondRoom() { return dressed(&DressUpSceneDiva::scene, true); }

Scene* boothWithEffects()
{
    // The booth shows the model the room stored on its way out.
    Scene* room = dressedRoom();
    advance(Director::getInstance(), 90);
    if (auto* layer = layerOf<DressUpScene>(room)) layer->saveModelRender();
    Scene* scene = PhotoScene::scene();
    show(scene);
    advance(Director::getInstance(), 2);
    if (auto* booth = layerOf<PhotoScene>(scene))
        for (int n = 1; n <= 6; ++n) booth->playParticleSystem("btn_partical_" + std::to_string(n), n);
    return scene;
}

const SceneCase kScenes[] = {
    {"home", &HomeScene::scene},
    {"map", &MapScene::scene},
    {"wardrobe", &DressUpScene::scene},
    {"wardrobe_diva", &DressUpSceneDiva::scene},
    {"nail_studio", &NailPresetScene::scene},
    {"photo_booth", &PhotoScene::scene},
    {"wardrobe_dressed", &dressedRoom},
    {"wardrobe_diva_dressed", &dressedSecondRoom},
    {"photo_booth_six_effects", &boothWithEffects},
};

void BM_SceneFrame(benchmark::State& state)
{
    if (!bench::useEngineContext()) {
        state.SkipWithError("the engine's headless GL does not start");
        return;
    }
    const SceneCase& c = kScenes[state.range(0)];
    state.SetLabel(c.name);
    FileUtils* files = FileUtils::getInstance();
    files->setAssetRoot(MAKEOVER_BENCH_ASSET_DIR);
    files->setSearchPaths({"content/", "studio/", "sound/", "studio/ui/"});
    CMVisibleRect::setupVisibleRect(640, 960);
    Director* d = Director::getInstance();
    Scene* scene = c.make();
    if (d->getRunningScene() != scene) show(scene);
    advance(d, 90);
    glFinish();
    double worst = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bench::clock().advance(bench::kFrameDt);
        d->mainLoop(bench::kFrameDt);
        glFinish();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_ms"] = worst;
    d->replaceScene(Scene::create());
    d->mainLoop(0);
}

} // namespace

BENCHMARK(BM_SceneFrame)->DenseRange(0, 8)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
