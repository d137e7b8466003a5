// The nail editor's finger: a painted nail with a sticker and 20 gems.
//
//   build/default/bench/makeover_bench --benchmark_filter=Nail --benchmark_repetitions=5
//
// BM_NailFingerFrame times a frame of the finger on screen, BM_NailRenderDesign
// the render of its nail into a texture, BM_NailPlainSpriteFrame a frame of the
// bare finger picture. The interleaved one times the three in turn and reports
// render/frame and frame/plain. Goals: a render under one frame's cost, a frame
// under 4 ms headless.
#include "Classes/nailpreset/core/FingerLayer.h"
#include "Classes/nailpreset/core/NailController.h"
#include "bench/BenchEnv.h"
#include "engine/Engine.h"
#include "engine/render/GL.h"
#include "kit/scribble/ScribbleShapeNode.h"
#include "kit/util/CMVisibleRect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace eng;

namespace {

using Clock = std::chrono::steady_clock;

// The fixture for the benchmarks below: a running engine with two scenes that share a background
// colour, so that the finger alone makes the difference between them. Check ok before using the
// pointers: the constructor returns early when the GL context or the layer cannot be had, and
// leaves them null.
struct NailStage {
    Scene* finger = nullptr; // the designed finger
    Scene* plain = nullptr;  // the finger picture alone
    FingerLayer* layer = nullptr;
    bool ok = false;

    NailStage()
    {
        if (!bench::useEngineContext()) return;
        FileUtils* files = FileUtils::getInstance();
        files->setAssetRoot(MAKEOVER_BENCH_ASSET_DIR);
        files->setSearchPaths({"content/", "studio/", "sound/", "studio/ui/"});
        CMVisibleRect::setupVisibleRect(640, 960);
        setLogLevel(LogLevel::Warn);
        FingerLayer::_bFirstTips = false;

        layer = FingerLayer::create(FingerLayer::kFinger2);
        if (!layer) return;
        // The stage holds its own reference to the layer and both scenes. A scene that show()
        // replaces therefore stays alive and can be shown again.
        layer->retain();
        finger = Scene::create();
        finger->retain();
        finger->addChild(LayerColor::create(Color4B(250, 230, 240, 255)));
        finger->addChild(layer);
        plain = Scene::create();
        plain->retain();
        plain->addChild(LayerColor::create(Color4B(250, 230, 240, 255)));
        Sprite* bare = Sprite::create("content/naildesign/fingers/finger_1.png");
        if (bare) {
            // Put where the layer has its finger skin, so both scenes draw the finger in the same
            // place.
            bare->setPosition(layer->getFingerSkin()->getPosition());
            plain->addChild(bare);
        }
        show(finger);

        layer->setUseBrush("content/brush_solid/solid_brush_48.png");
        layer->setStickerScribble("content/naildesign/bottle_1/3.png");
        const Size clip = layer->getClipingNode()->getContentSize();
        // Eight strokes across the full width of the clip, at heights 0.1, 0.22 and so on up to
        // 0.94 of it; the next, 1.06, ends the loop. paint() is given world points, hence the
        // conversion of both ends.
        for (float y = 0.1f; y < 1.f; y += 0.12f)
            layer->getScribbleShapeNode()->paint(layer->getClipingNode()->convertToWorldSpace(Vec2(0, clip.height * y)),
                                                 layer->getClipingNode()->convertToWorldSpace(Vec2(clip.width, clip.height * y)));
        layer->setStickerSkin("content/naildesign/sticker/3.png");
        // The picture number cycles through 1 to 9, so i = 8 gives 9.png, i = 9 starts again at
        // 1.png and i = 19 ends on 2.png.
        for (int i = 0; i < 20; ++i) layer->addGem("content/naildesign/gem/" + std::to_string(i % 9 + 1) + ".png");
        // Let them land, the bursts end and the swipe hint go.
        for (int i = 0; i < 240; ++i) tick();
        ok = true;
    }
    ~NailStage()
    {
        // Purged while the stage's references still hold, so the scenes and the layer outlive the
        // director's use of them.
        Director::getInstance()->purgeAll();
        safeRelease(finger);
        safeRelease(plain);
        safeRelease(layer);
    }
    static void tick()
    {
        // The bench clock and the main loop move by the same step, which keeps code that reads the
        // clock in line with code that is handed the delta.
        bench::clock().advance(bench::kFrameDt);
        Director::getInstance()->mainLoop(bench::kFrameDt);
    }
    static void show(Scene* scene)
    {
        Director* d = Director::getInstance();
        if (d->getRunningScene()) d->replaceScene(scene);
        else d->runWithScene(scene);
        // A pass with a zero delta lets the director take up the new scene without moving
        // animation time on.
        d->mainLoop(0);
    }
};

double timeFrame()
{
    auto t0 = Clock::now();
    NailStage::tick();
    // GL calls may return before the drawing is done; waiting here puts that work inside the
    // measured time.
    glFinish();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double timeRender(FingerLayer* layer)
{
    auto t0 = Clock::now();
    RenderTexture* rt = layer->renderDesignNail();
    glFinish();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(rt);
    // Runs after s is taken, so freeing the texture is not timed. Do not use rt past this point.
    AutoreleasePool::instance().clear();
    return s;
}

// Shared body of the single benchmarks: scene picks which of the stage's scenes is shown, and step
// does one timed piece of work and returns its seconds. Five untimed frames come first, to keep
// the cost of the scene change out of the results.
template <typename Step>
void run(benchmark::State& state, Scene* NailStage::*scene, Step step)
{
    NailStage stage;
    if (!stage.ok) {
        state.SkipWithError("no headless GL or no nail assets");
        return;
    }
    NailStage::show(stage.*scene);
    for (int i = 0; i < 5; ++i) NailStage::tick();
    for (auto _ : state) state.SetIterationTime(step(stage));
}

void BM_NailFingerFrame(benchmark::State& state)
{
    run(state, &NailStage::finger, [](NailStage&) { return timeFrame(); });
}

void BM_NailRenderDesign(benchmark::State& state)
{
    run(state, &NailStage::finger, [](NailStage& s) { return timeRender(s.layer); });
}

void BM_NailPlainSpriteFrame(benchmark::State& state)
{
    run(state, &NailStage::plain, [](NailStage&) { return timeFrame(); });
}

// Takes a copy, so sorting leaves the caller's samples in order. An even count gives the upper of
// the two middle values: for 20 samples, index 10, the eleventh smallest.
double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each iteration measures all three kinds of work close together, so a slow spell of the machine
// tends to fall on all of them and disturbs the ratios less than separate runs would.
void BM_NailInterleaved(benchmark::State& state)
{
    NailStage stage;
    if (!stage.ok) {
        state.SkipWithError("no headless GL or no nail assets");
        return;
    }
    std::vector<double> frames, renders, plains;
    for (auto _ : state) {
        NailStage::show(stage.finger);
        // An untimed frame after the switch, so the first timed one does not carry its cost.
        NailStage::tick();
        double f = 0, r = 0, p = 0;
        for (int i = 0; i < 4; ++i) f += timeFrame();
        for (int i = 0; i < 4; ++i) r += timeRender(stage.layer);
        NailStage::show(stage.plain);
        NailStage::tick();
        for (int i = 0; i < 4; ++i) p += timeFrame();
        frames.push_back(f / 4);
        renders.push_back(r / 4);
        plains.push_back(p / 4);
        // The sum of eight frames and four renders; the scene switches are left out. Compare the
        // counters, not this time, with the other benchmarks.
        state.SetIterationTime(f + r + p);
    }
    const double f = median(frames), r = median(renders), p = median(plains);
    state.counters["frame_ms"] = f * 1000;
    state.counters["render_ms"] = r * 1000;
    state.counters["plain_ms"] = p * 1000;
    // Medians of 2 ms a frame and 1 ms a render give 0.5. A zero divisor, as from an empty sample
    // list, reports 0.
    state.counters["render/frame"] = f > 0 ? r / f : 0;
    state.counters["frame/plain"] = p > 0 ? f / p : 0;
}

} // namespace

// Manual time makes the library use the seconds passed to SetIterationTime, which leaves out
// untimed work in the loop such as clearing the pool.
BENCHMARK(BM_NailFingerFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NailRenderDesign)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NailPlainSpriteFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NailInterleaved)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
