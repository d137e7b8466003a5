// The make-up studio's painting: one stroke on a face-sized canvas, and whole
// studio frames while a lipstick paints against idle frames of the same studio.
//
//   build/default/bench/makeover_bench --benchmark_filter=MakeUp --benchmark_repetitions=5
//
// Goal: a painting frame within 1.5x of an idle one, every studio frame under 4 ms.
#include "bench/BenchEnv.h"

#include "Classes/scene/MakeUpScene.h"
#include "engine/Engine.h"
#include "engine/render/GL.h"
#include "kit/scribble/ScribbleNode.h"
#include "kit/tool/Tool.h"
#include "kit/tool/ToolManager.h"
#include "kit/tool/ToolPageControl.h"
#include "kit/util/CMVisibleRect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace eng;

namespace {

// Must run before any canvas or scene is created, since their pictures are looked up through this
// root and these search paths.
void useAssetTree()
{
    FileUtils* files = FileUtils::getInstance();
    files->setAssetRoot(MAKEOVER_BENCH_ASSET_DIR);
    files->setSearchPaths({"content/", "studio/", "sound/", "studio/ui/"});
    CMVisibleRect::setupVisibleRect(640, 960);
}

// Sends one event with p as both points. The callers keep the order BEGAN, MOVED, ENDED.
void touch(EventTouch::EventCode code, const Vec2& p)
{
    Director::getInstance()->getEventDispatcher()->dispatchTouch(code, 0, p, p);
}

void BM_MakeUpStrokeOf60Segments(benchmark::State& state)
{
    if (!bench::useEngineContext()) {
        state.SkipWithError("the engine's headless GL does not start");
        return;
    }
    useAssetTree();
    ScribbleNode* canvas = ScribbleNode::create(Size(512, 512));
    // The canvas is never added to a scene, so this reference is what keeps it alive until the
    // release() at the end.
    canvas->retain();
    canvas->useTarget("content/makeup/spa/water.png");
    canvas->useBrush("content/makeup/brush/round.png", Scribble::kBrushPaint, 1.f);
    canvas->setPosition(Vec2(320, 480));
    Vec2 from(70, 480);
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            // A zigzag from left to right: the first segment ends at about (78.3, 440), the last
            // at (570, 520).
            Vec2 to(70 + 500.f * (i + 1) / 60.f, 480 + (i % 2 ? 40.f : -40.f));
            canvas->paint(from, to);
            from = to;
        }
        // GL may queue the drawing, so the wait brings its cost into the measured time.
        glFinish();
        // Without this the next pass would open with a long segment back across the canvas, and
        // passes would differ.
        from = Vec2(70, 480);
    }
    canvas->release();
}

// arg 0: idle; arg 1: a lipstick held on the face, moving across the lips every frame.
void BM_MakeUpStudioFrame(benchmark::State& state)
{
    if (!bench::useEngineContext()) {
        state.SkipWithError("the engine's headless GL does not start");
        return;
    }
    useAssetTree();
    Director* d = Director::getInstance();
    Scene* scene = MakeUpScene::scene();
    if (d->getRunningScene()) d->replaceScene(scene);
    else d->runWithScene(scene);
    d->mainLoop(0);
    // Ninety untimed frames let the studio run for a while before measuring. The bench clock and
    // the loop advance by the same step.
    for (int i = 0; i < 90; ++i) {
        bench::clock().advance(bench::kFrameDt);
        d->mainLoop(bench::kFrameDt);
    }
    auto* studio = dynamic_cast<MakeUpScene*>(scene->getChildByName("MakeUpScene"));
    bool painting = state.range(0) == 1;
    Vec2 finger;
    if (painting && studio) {
        ToolPageControl* bar = studio->getToolPage();
        bar->setPage(7);
        // One loop without elapsed time between the page change and the tool lookup.
        d->mainLoop(0);
        Tool* lipstick = bar->getTool(7, 2);
        // The point is given in the tool's own coordinates and converted, so the press follows
        // wherever the bar has placed the tool.
        touch(EventTouch::EventCode::BEGAN, lipstick->convertToWorldSpace(Vec2(30, 55)));
        for (int i = 0; i < 25; ++i) {
            bench::clock().advance(bench::kFrameDt);
            d->mainLoop(bench::kFrameDt);
        }
        finger = Vec2(270, 393);
        touch(EventTouch::EventCode::MOVED, finger);
    }
    // Finishes GL work left from the setup, so the first timed frame does not pay for it.
    glFinish();
    double worst = 0;
    int step = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // x goes from 270 to 466 in 50 steps, and step 50 starts again at 270; y stays at 393.
        if (painting) {
            // Back and forth over the lips, 4 points a frame.
            finger.x = 270 + static_cast<float>((step++ % 50) * 4);
            touch(EventTouch::EventCode::MOVED, finger);
        }
        bench::clock().advance(bench::kFrameDt);
        d->mainLoop(bench::kFrameDt);
        glFinish();
        // Keeps the slowest frame, which the reported average would hide.
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (painting) touch(EventTouch::EventCode::ENDED, finger);
    state.counters["worst_ms"] = worst;
    // An empty scene takes the studio's place, so later benchmarks do not run with it.
    d->replaceScene(Scene::create());
    d->mainLoop(0);
}

} // namespace

// Wall time is used because waiting in glFinish() may not show up as CPU time. One iteration is
// the whole stroke of 60 segments.
BENCHMARK(BM_MakeUpStrokeOf60Segments)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakeUpStudioFrame)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
