// Painting on a make-up canvas: one stroke of 60 segments across a 512x512
// canvas, as a finger drags a brush over the face for a second.
//
//   build/default/bench/makeover_bench --benchmark_filter=Scribble --benchmark_repetitions=5
//
// Counter "segments_per_s": touch moves painted a second (real time: the GL
// works on its own threads).
#include "engine/Engine.h"
#include "kit/scribble/ScribbleNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace eng;

namespace {

bool ensureView()
{
    Director* d = Director::getInstance();
    if (d->getOpenGLView()) return true;
    GLView* view = GLView::createHeadless(Size(640, 960));
    if (!view) return false;
    view->setDesignResolutionSize(640, 960, ResolutionPolicy::NO_BORDER);
    d->setOpenGLView(view);
    return true;
}

Texture2D* texture(const std::string& key, int w, int h, bool soft)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (Texture2D* t = cache->getTextureForKey(key)) return t;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = (x + 0.5f) / w * 2 - 1, dy = (y + 0.5f) / h * 2 - 1;
            float a = soft ? std::max(0.f, 1.f - std::sqrt(dx * dx + dy * dy)) : 1.f;
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = 220, p[1] = static_cast<uint8_t>(x % 256), p[2] = 90, p[3] = static_cast<uint8_t>(255 * a);
        }
    Image img;
    img.initWithRawData(px.data(), w, h);
    return cache->addImage(&img, key);
}

void BM_ScribbleStroke60(benchmark::State& state)
{
    if (!ensureView()) {
        state.SkipWithError("no headless GL");
        return;
    }
    Scene* scene = Scene::create();
    ScribbleNode* canvas = ScribbleNode::create(Size(512, 512));
    canvas->setPosition(320, 480);
    scene->addChild(canvas);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->mainLoop(0);
    Sprite* target = Sprite::createWithTexture(texture("bench_target", 512, 512, false));
    target->setPosition(256, 256);
    canvas->useTarget(target);
    canvas->getScribble().setBrush(texture("bench_brush", 32, 32, true), Scribble::kBrushPaint, 1.f);
    const int segments = 60;
    for (auto _ : state) {
        Vec2 previous(80, 300);
        for (int i = 1; i <= segments; ++i) {
            // A wavy line across the canvas, about 8 points a move.
            Vec2 p(80 + 480.f * i / segments, 300 + 120 * std::sin(i * 0.2f));
            canvas->paint(previous, p);
            previous = p;
        }
        canvas->resetCanvas();
    }
    state.counters["segments_per_s"] = benchmark::Counter(segments, benchmark::Counter::kIsIterationInvariantRate);
    Director::getInstance()->purgeAll();
}
BENCHMARK(BM_ScribbleStroke60)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
