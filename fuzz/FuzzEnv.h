// Set-up shared by the fuzz targets: a headless GL view (so that textures load
// and nodes draw as in the game), a running scene, a scratch folder with a few
// small pictures that fuzzed files may name, and no log output.
#pragma once

#include "engine/Engine.h"
#include "tests/support/ScratchFolder.h"

#include <string>
#include <vector>

namespace fuzzenv {

// Removed when the target ends; a crash keeps it along with the crashing input.
inline const std::string& folder()
{
    static ScratchFolder dir("makeover-fuzz");
    return dir.path();
}

inline eng::Scene*& scene()
{
    static eng::Scene* s = nullptr;
    return s;
}

inline void writePng(const std::string& name, int w, int h)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 200);
    eng::Image img;
    img.initWithRawData(px.data(), w, h);
    img.saveToFile(folder() + "/" + name);
}

inline void init()
{
    eng::setLogLevel(eng::LogLevel::None);
    for (const char* name : {"a.png", "b.png", "page.png", "spark.png"}) writePng(name, 16, 8);
    eng::Director* d = eng::Director::getInstance();
    if (eng::GLView* view = eng::GLView::createHeadless(eng::Size(64, 64))) {
        view->setDesignResolutionSize(64, 64, eng::ResolutionPolicy::NO_BORDER);
        d->setOpenGLView(view);
    }
    scene() = eng::Scene::create();
    scene()->retain();
    d->runWithScene(scene());
    d->mainLoop(0);
}

inline std::string write(const std::string& name, const uint8_t* data, size_t size)
{
    std::string path = folder() + "/" + name;
    eng::FileUtils::getInstance()->writeFileAtomically(path, std::vector<uint8_t>(data, data + size));
    return path;
}

inline void frames(int count, float dt)
{
    for (int i = 0; i < count; ++i) eng::Director::getInstance()->mainLoop(dt);
}

// Drops what the input made, so that one input cannot hide the next one's faults.
inline void reset()
{
    scene()->removeAllChildren();
    eng::Director::getInstance()->mainLoop(0);
    eng::Director::getInstance()->getTextureCache()->removeAllTextures();
}

} // namespace fuzzenv
