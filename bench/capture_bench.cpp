// Off-screen captures against on-screen frames of the same node tree.
//
//   build/default/bench/makeover_bench --benchmark_filter=Capture --benchmark_repetitions=5
//
// Each capture benchmark also times on-screen frames of the same tree in the
// same run and reports the counter "vs_frame": capture time / frame time.
#include "engine/Engine.h"
#include "engine/render/GL.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

using namespace eng;

namespace {

using Clock = std::chrono::steady_clock;

bool ensureHeadless()
{
    Director* d = Director::getInstance();
    if (d->getOpenGLView()) return true;
    GLView* view = GLView::createHeadless(Size(640, 960));
    if (!view) return false;
    view->setDesignResolutionSize(640, 960, ResolutionPolicy::NO_BORDER);
    d->setOpenGLView(view);
    return true;
}

// A picture of w x h: an ellipse of one colour with soft edges (a face part).
Texture2D* partTexture(const std::string& key, int w, int h, Color4B c)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (Texture2D* t = cache->getTextureForKey(key)) return t;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = (x + 0.5f) / w * 2 - 1, dy = (y + 0.5f) / h * 2 - 1;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp((1.f - d) * 8.f, 0.f, 1.f);
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = static_cast<uint8_t>(c.a * a);
        }
    Image img;
    img.initWithRawData(px.data(), w, h);
    return cache->addImage(&img, key);
}

Sprite* part(Node* parent, const std::string& key, int w, int h, Color4B c, Vec2 pos, float rotation = 0)
{
    Sprite* s = Sprite::createWithTexture(partTexture(key, w, h, c));
    s->setPosition(pos);
    s->setRotation(rotation);
    parent->addChild(s);
    return s;
}

// A face as the make-up studio shows one: hair, skin, eyes with lashes and
// shadows, brows, blush, lips, a clipped make-up layer, a caption.
Node* buildFace()
{
    Node* face = Node::create();
    face->setContentSize(Size(512, 512));
    part(face, "hair_back", 460, 500, Color4B(90, 50, 20, 255), Vec2(256, 270));
    part(face, "skin", 360, 440, Color4B(240, 200, 170, 255), Vec2(256, 240));
    for (int side : {-1, 1}) {
        float x = 256 + side * 80.f;
        part(face, "eye_shadow", 110, 60, Color4B(150, 90, 200, 160), Vec2(x, 300));
        part(face, "eye_white", 80, 40, Color4B(255, 255, 255, 255), Vec2(x, 290));
        part(face, "iris", 36, 36, Color4B(60, 120, 200, 255), Vec2(x, 290));
        part(face, "pupil", 14, 14, Color4B(10, 10, 10, 255), Vec2(x, 290));
        part(face, "lash", 90, 12, Color4B(20, 20, 20, 255), Vec2(x, 312), side * 6.f);
        part(face, "brow", 90, 16, Color4B(70, 40, 20, 255), Vec2(x, 350), side * -8.f);
        part(face, "blush", 80, 50, Color4B(255, 120, 140, 110), Vec2(256 + side * 110.f, 210));
        part(face, "earring", 20, 40, Color4B(250, 220, 60, 255), Vec2(256 + side * 185.f, 190));
    }
    part(face, "nose", 30, 50, Color4B(225, 180, 150, 255), Vec2(256, 240));
    part(face, "lips", 120, 46, Color4B(200, 40, 70, 255), Vec2(256, 150));
    part(face, "lip_gloss", 70, 14, Color4B(255, 255, 255, 90), Vec2(256, 160));
    part(face, "fringe", 380, 140, Color4B(100, 60, 25, 255), Vec2(256, 440));

    // A painted layer clipped to the skin, as the make-up canvas is.
    Sprite* stencil = Sprite::createWithTexture(partTexture("skin", 360, 440, Color4B(240, 200, 170, 255)));
    stencil->setPosition(256, 240);
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->setAlphaThreshold(0.1f);
    for (int i = 0; i < 12; ++i)
        part(clip, "stroke", 60, 20, Color4B(255, 80, 120, 120), Vec2(150.f + i * 18.f, 120.f + i * 25.f), i * 15.f);
    face->addChild(clip);

    Label* caption = Label::createWithTTF("Looking great!", "", 28);
    caption->setPosition(256, 40);
    face->addChild(caption);
    return face;
}

// The studio's stage: a background, the face in the middle, a few buttons.
Scene* buildStage(Node*& face)
{
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(250, 230, 240, 255)));
    Layer* content = Layer::create();
    face = buildFace();
    face->setPosition(64, 250);
    content->addChild(face);
    scene->addChild(content);
    for (int i = 0; i < 6; ++i)
        part(scene, "button", 90, 90, Color4B(120, 200, 255, 255), Vec2(70.f + i * 100.f, 80));
    return scene;
}

double frameSeconds()
{
    Director* d = Director::getInstance();
    std::vector<double> times;
    for (int i = 0; i < 25; ++i) {
        auto t0 = Clock::now();
        d->drawScene();
        glFinish();
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Stage {
    Scene* scene = nullptr;
    Node* face = nullptr;
    bool ok = false;
    Stage()
    {
        if (!ensureHeadless()) return;
        scene = buildStage(face);
        scene->retain();
        Director* d = Director::getInstance();
        if (d->getRunningScene()) d->replaceScene(scene);
        else d->runWithScene(scene);
        d->mainLoop(0);
        ok = true;
    }
    ~Stage()
    {
        Director::getInstance()->purgeAll();
        safeRelease(scene);
    }
};

template <typename Capture>
void runAgainstFrame(benchmark::State& state, Capture capture)
{
    Stage stage;
    if (!stage.ok) {
        state.SkipWithError("no headless GL");
        return;
    }
    double frame = frameSeconds();
    double total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        capture(stage);
        glFinish();
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
        AutoreleasePool::instance().clear();
    }
    state.counters["frame_ms"] = frame * 1000;
    state.counters["vs_frame"] = state.iterations() ? total / static_cast<double>(state.iterations()) / frame : 0;
}

void BM_FaceOnScreenFrame(benchmark::State& state)
{
    runAgainstFrame(state, [](Stage&) { Director::getInstance()->drawScene(); });
}

// The make-up studio's face picture: a new 512 x 512 texture, the face drawn at its place.
void BM_FaceCapture512(benchmark::State& state)
{
    runAgainstFrame(state, [](Stage& s) {
        RenderTexture* rt = RenderTexture::create(512, 512, true); // the face holds a clip
        Vec2 saved = s.face->getPosition();
        s.face->setPosition(0, 0);
        rt->beginWithClear(0, 0, 0, 0);
        rt->drawNode(s.face);
        rt->end();
        s.face->setPosition(saved);
    });
}

// The photo: the whole stage into a screen-sized texture with depth and stencil.
void BM_FullScreenCapture(benchmark::State& state)
{
    runAgainstFrame(state, [](Stage& s) {
        RenderTexture* rt = RenderTexture::create(640, 960, true);
        rt->beginWithClear(0, 0, 0, 0);
        for (Node* layer : s.scene->getChildren()) rt->drawNode(layer);
        rt->end();
    });
}

// The same, read back as the album picture is.
void BM_FullScreenCaptureAndReadBack(benchmark::State& state)
{
    runAgainstFrame(state, [](Stage& s) {
        RenderTexture* rt = RenderTexture::create(640, 960, true);
        rt->beginWithClear(0, 0, 0, 0);
        for (Node* layer : s.scene->getChildren()) rt->drawNode(layer);
        rt->end();
        Image* img = rt->newImage();
        benchmark::DoNotOptimize(img->getData());
        img->release();
    });
}

} // namespace

BENCHMARK(BM_FaceOnScreenFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceCapture512)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenCapture)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenCaptureAndReadBack)->UseManualTime()->Unit(benchmark::kMillisecond);
