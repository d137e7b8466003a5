// Frame time of a scene shaped like a game screen, headless: a colour layer,
// 200 sprites of two textures in nested groups that turn by actions, and
// sprites that bob each frame from a scheduled update. One frame: the
// scheduler and actions, the visit, the draw and glFinish.
#include "bench/BenchEnv.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <vector>

namespace {

// Builds a layer of ten turning groups and times whole frames of it through the director's main
// loop. The layer makes its nodes once in init and keeps pointers to the sprites, which update
// moves each frame while the repeating actions turn the groups. The benchmark runs one frame
// untimed, resets the renderer's statistics, and before each measured frame advances the bench
// clock by the same step it hands to mainLoop.
constexpr int kGroups = 10;
constexpr int kArmsPerGroup = 5;
constexpr int kSpritesPerArm = 4; // 10 x 5 x 4 = 200 sprites

class DemoLikeLayer : public eng::Layer {
public:
    bool init() override
    {
        if (!eng::Layer::init()) return false;
        eng::Size v = eng::Director::getInstance()->getVisibleSize();
        addChild(eng::LayerColor::create(eng::Color4B(40, 60, 120, 255)), -1);
        eng::Texture2D* big = bench::makeTexture(48);
        eng::Texture2D* small = bench::makeTexture(24);
        for (int g = 0; g < kGroups; ++g) {
            eng::Node* group = eng::Node::create();
            // Even groups stand at 0.2 of the width, odd ones at 0.8, and g / 2 is the row. Group
            // 7 is in row 3: 0.1 + 0.8 * 3 / 4 = 0.7 of the height. The divisor is zero if kGroups
            // drops below 4.
            group->setPosition(v.width * (0.2f + 0.6f * static_cast<float>(g % 2)),
                               v.height * (0.1f + 0.8f * static_cast<float>(g / 2) / (kGroups / 2 - 1)));
            addChild(group, g % 3);
            group->runAction(eng::RepeatForever::create(eng::RotateBy::create(4.f, 90.f + 15.f * static_cast<float>(g))));
            for (int a = 0; a < kArmsPerGroup; ++a) {
                eng::Node* arm = eng::Node::create();
                arm->setRotation(360.f * static_cast<float>(a) / kArmsPerGroup);
                arm->setScale(0.8f + 0.1f * static_cast<float>(a));
                group->addChild(arm);
                for (int s = 0; s < kSpritesPerArm; ++s) {
                    eng::Sprite* sprite = eng::Sprite::createWithTexture((a + s) % 2 ? small : big);
                    sprite->setPosition(30.f * static_cast<float>(s + 1), 0);
                    // Gives 150, 175, 200 and 225. A sixth sprite on an arm would reach 275, which
                    // wraps to 19.
                    sprite->setOpacity(static_cast<uint8_t>(150 + 25 * s));
                    arm->addChild(sprite, s);
                    _sprites.push_back(sprite);
                }
            }
        }
        scheduleUpdate();
        return true;
    }

    void update(float dt) override
    {
        _time += dt;
        for (size_t i = 0; i < _sprites.size(); ++i)
            _sprites[i]->setPositionY(8.f * std::sin(_time * 3.f + static_cast<float>(i) * 0.3f));
    }

private:
    // Plain pointers without a retain: a sprite taken out of the tree must leave this list too,
    // because update writes to every entry.
    std::vector<eng::Sprite*> _sprites;
    float _time = 0;
};

void BM_DemoLikeSceneFrame(benchmark::State& state)
{
    if (!bench::useEngineContext()) {
        state.SkipWithError("the engine's headless GL does not start");
        return;
    }
    eng::Director* d = eng::Director::getInstance();
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(eng::createWith<DemoLikeLayer>());
    if (d->getRunningScene()) d->replaceScene(scene);
    else d->runWithScene(scene);
    d->mainLoop(0);
    glFinish();

    eng::Renderer* r = d->getRenderer();
    r->resetStats();
    for (auto _ : state) {
        bench::clock().advance(bench::kFrameDt);
        d->mainLoop(bench::kFrameDt);
        glFinish();
    }
    auto frames = static_cast<double>(state.iterations());
    state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["draws_per_frame"] = frames > 0 ? r->getDrawCalls() / frames : 0;
    d->purgeAll();
}

} // namespace

// Wall-clock time, so the wait in glFinish counts in the result and in the frame rate.
BENCHMARK(BM_DemoLikeSceneFrame)->UseRealTime()->Unit(benchmark::kMicrosecond);
