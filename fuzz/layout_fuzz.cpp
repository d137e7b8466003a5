// Feeds each input to both layout readers: as a ".csb" (then builds the tree,
// plays every animation of its timeline and lays it out) and as a JSON widget
// file. Seeds: fuzz/corpus/layout_fuzz/.
#include "engine/Engine.h"
#include "tests/support/ScratchFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A headless view so pictures can become textures, and an asset folder with
// the one picture the seeds name that exists.
bool setUp()
{
    eng::setLogLevel(eng::LogLevel::None);
    eng::GLView::setDefaultKind(eng::GLView::Kind::Headless, eng::Size(640, 960));
    eng::GLView* view = eng::GLView::createHeadless(eng::Size(640, 960));
    // Removed when the target ends.
    static ScratchFolder scratch("makeover-fuzz");
    std::filesystem::path dir = scratch.path();
    std::filesystem::create_directories(dir / "ui");
    if (view) {
        view->setDesignResolutionSize(640, 960, eng::ResolutionPolicy::NO_BORDER);
        eng::Director::getInstance()->setOpenGLView(view);
        std::vector<uint8_t> px(4 * 4 * 4, 200);
        eng::Image img;
        img.initWithRawData(px.data(), 4, 4);
        img.saveToFile((dir / "ui" / "red.png").string());
    }
    eng::FileUtils::getInstance()->setAssetRoot(dir.string());
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = setUp();
    (void)ready;
    if (eng::Node* root = eng::LayoutReader::createNodeFromBuffer(data, size, "fuzz.csb")) {
        if (eng::Timeline* timeline = eng::LayoutReader::createTimelineFromBuffer(data, size, "fuzz.csb")) {
            root->runAction(timeline);
            for (const std::string& name : timeline->getAnimationNames()) {
                timeline->play(name, true);
                timeline->step(0.25f);
                timeline->step(2.f);
            }
            timeline->gotoFrameAndPause(timeline->getDuration() / 2);
            root->stopAllActions();
        }
        root->setContentSize(eng::Size(1136, 640));
        eng::ui::Helper::doLayout(root);
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    if (eng::ui::Widget* w = eng::LayoutReader::createWidgetFromJsonString(text, "fuzz.json"))
        eng::ui::Helper::doLayout(w);
    eng::AutoreleasePool::instance().clear();
    return 0;
}
