// One frame of each game screen at rest, headless at 640x960, after 1.5 s to
// settle its entry animations; Director::mainLoop and glFinish per frame.
//
//   build/default/bench/makeover_bench --benchmark_filter=SceneFrame --benchmark_repetitions=5
//
// Goal: a median frame of 4 ms or less. The headless road's own report (the
// lines a headless play ends with) gives the medians of the screens as played.
#include "BenchEnv.h"

#include "engine/Engine.h"
#include "engine/render/GL.h"
#include "kit/util/CMVisibleRect.h"
#include "scene/DressUpScene.h"
#include "scene/DressUpSceneDiva.h"
#include "scene/HomeScene.h"
#include "scene/MapScene.h"
#include "scene/NailPresetScene.h"
#include "scene/PhotoScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace eng;

namespace {

struct SceneCase {
    const char* name;
    Scene* (*make)();
};

const SceneCase kScenes[] = {
    {"home", &HomeScene::scene},          {"map", &MapScene::scene},
    {"wardrobe", &DressUpScene::scene},   {"wardrobe_diva", &DressUpSceneDiva::scene},
    {"nail_studio", &NailPresetScene::scene}, {"photo_booth", &PhotoScene::scene},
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
    if (d->getRunningScene()) d->replaceScene(scene);
    else d->runWithScene(scene);
    for (int i = 0; i < 90; ++i) {
        bench::clock().advance(bench::kFrameDt);
        d->mainLoop(bench::kFrameDt);
    }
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

BENCHMARK(BM_SceneFrame)->DenseRange(0, 5)->UseRealTime()->Unit(benchmark::kMicrosecond);
