/*
 * Drives the engine without a window, so that tests can run scenes, send touches and look at the
 * pixels that come out. EngineTest::SetUp installs the test clock and sees that a headless view is
 * on the director before each test, and TearDown purges the director. Time moves through frame(),
 * which tick() repeats. The clock and the scratch folder are shared by the whole process; a global
 * GoogleTest environment decides at the end whether the folder stays.
 */
#include "tests/support/TestEnv.h"

#include "tests/support/Pixels.h"

#include "engine/render/RenderTarget.h"
#include "tests/support/ScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace testenv {

eng::TestClock& clock()
{
    // SetUp does not set the time back, so compare times with each other and not with this start
    // value.
    static eng::TestClock c(1700000000, 0);
    return c;
}

static void ensureView()
{
    eng::Director* d = eng::Director::getInstance();
    // SetUp comes here before each test; a view still on the director is kept.
    if (d->getOpenGLView()) return;
    eng::GLView::setDefaultKind(eng::GLView::Kind::Headless, eng::Size(640, 960));
    eng::GLView* view = eng::GLView::createHeadless(eng::Size(640, 960));
    if (!view) return;
    view->setDesignResolutionSize(640, 960, eng::ResolutionPolicy::NO_BORDER);
    d->setOpenGLView(view);
}

void frame(float dt)
{
    // The clock moves first, so code run by this frame already reads the later time.
    clock().advance(dt);
    eng::Director::getInstance()->mainLoop(dt);
}

void tick(double seconds, double fps)
{
    double step = 1.0 / fps;
    // Adding 0.5 rounds to the nearest whole frame: 0.51 s at 60 fps is 30.6 and gives 31 frames,
    // while 0.005 s is 0.3 and gives none.
    long frames = static_cast<long>(seconds * fps + 0.5);
    for (long i = 0; i < frames; ++i) frame(static_cast<float>(step));
}

void runScene(eng::Scene* scene)
{
    eng::Director* d = eng::Director::getInstance();
    if (d->getRunningScene()) d->replaceScene(scene);
    else d->runWithScene(scene);
    // Called directly and not through frame(), so the test clock stays where it is.
    d->mainLoop(0);
}

void touchBegin(const eng::Vec2& p, int id)
{
    eng::Director::getInstance()->getEventDispatcher()->dispatchTouch(eng::EventTouch::EventCode::BEGAN, id, p, p);
}

void touchMove(const eng::Vec2& p, int id)
{
    eng::Director::getInstance()->getEventDispatcher()->dispatchTouch(eng::EventTouch::EventCode::MOVED, id, p, p);
}

void touchEnd(const eng::Vec2& p, int id)
{
    eng::Director::getInstance()->getEventDispatcher()->dispatchTouch(eng::EventTouch::EventCode::ENDED, id, p, p);
}

// No frame runs between the two halves, so work a handler leaves for the next frame has not
// happened when the touch ends.
void tap(const eng::Vec2& p)
{
    touchBegin(p);
    touchEnd(p);
}

bool readFrame(eng::Image& out)
{
    eng::Director* d = eng::Director::getInstance();
    if (!d->hasScreenPixels()) {
        d->setScreenPixels(true);
        d->drawScene();
        // Off again, so that the frames after this one stay undrawn.
        d->setScreenPixels(false);
    }
    eng::GLView* v = d->getOpenGLView();
    return v && v->readFrame(out);
}

eng::Rect worldBox(const eng::Node* node)
{
    return node->getNodeToWorldTransform().applyToRect(eng::Rect(eng::Vec2::ZERO, node->getContentSize()));
}

void readsNoPixels() { eng::Director::getInstance()->setScreenPixels(false); }

// The rows are stored top first, so in a picture 960 high y = 0 reads stored row 959.
eng::Color4B framePixel(const eng::Image& img, int x, int y) { return pixels::at(img, x, y); }

std::string sourceDir()
{
    const char* d = std::getenv("MAKEOVER_SOURCE_DIR");
    // A variable set to an empty string counts as unset.
    return d && *d ? d : MAKEOVER_TEST_SOURCE_DIR;
}

std::string binaryDir()
{
    const char* d = std::getenv("MAKEOVER_BINARY_DIR");
    return d && *d ? d : MAKEOVER_TEST_BINARY_DIR;
}

namespace {
ScratchFolder*& scratch()
{
    static ScratchFolder* folder = nullptr;
    return folder;
}

// The scratch folder goes when the program's tests pass; a failing run keeps
// it and says where, so its files can be looked at.
struct RemoveScratch : ::testing::Environment {
    void TearDown() override
    {
        ScratchFolder* folder = scratch();
        if (!folder) return;
        if (::testing::UnitTest::GetInstance()->Failed()) {
            // Has to come before the delete, since the destructor removes the folder unless it was
            // kept.
            folder->keep();
            std::printf("The failed test's files are kept in %s\n", folder->path().c_str());
        }
        delete folder;
        // Cleared so that a later scratchDir() makes a new folder and does not use the deleted
        // one.
        scratch() = nullptr;
    }
};
const auto* const kRemoveScratch = ::testing::AddGlobalTestEnvironment(new RemoveScratch);
} // namespace

std::string scratchDir()
{
    if (!scratch()) {
        scratch() = new ScratchFolder("makeover-test");
        EXPECT_FALSE(scratch()->path().empty()) << "no scratch folder in " << std::filesystem::temp_directory_path();
    }
    return scratch()->path();
}

namespace {
// Render textures a fixture lets go after its test (in its destructor) keep
// their buffers for the next capture; free them before the program ends.
struct FreeKeptTargets : ::testing::Environment {
    void TearDown() override { eng::RenderTarget::setKeepingSpares(false); }
};
// GoogleTest tears environments down in reverse order of registration, so this one runs before
// RemoveScratch.
const auto* const kFreeKeptTargets = ::testing::AddGlobalTestEnvironment(new FreeKeptTargets);
} // namespace

void EngineTest::SetUp()
{
    eng::RenderTarget::purgeSpares();
    eng::WallClock::set(&clock());
    ensureView();
    // Set before UserDefault is reloaded, so the reload runs with the scratch path in place. The
    // folder is the same for each test of the process and is not emptied here.
    eng::FileUtils::getInstance()->setWritablePath(scratchDir() + "/writable");
    eng::UserDefault::getInstance()->reload();
    // Undoes a readsNoPixels() left over from the test before.
    eng::Director::getInstance()->setScreenPixels(true);
}

void EngineTest::TearDown() { eng::Director::getInstance()->purgeAll(); }

eng::Image* newPicture(int w, int h, const std::function<eng::Color4B(int, int)>& fill)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            eng::Color4B c = fill(x, y);
            // Four bytes a pixel, row after row: with w = 3, pixel (2, 1) starts at byte (3 + 2) *
            // 4 = 20.
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    auto* img = new eng::Image();
    img->initWithRawData(px.data(), w, h);
    return img;
}

std::string writePng(const std::string& path, int w, int h, const std::function<eng::Color4B(int, int)>& fill)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent folder to make.
    if (!parent.empty()) std::filesystem::create_directories(parent);
    eng::Image* img = newPicture(w, h, fill);
    EXPECT_TRUE(img->saveToFile(path)) << path;
    img->release();
    return path;
}

std::string writeSolidPng(const std::string& path, int w, int h, eng::Color4B c)
{
    return writePng(path, w, h, [c](int, int) { return c; });
}

std::vector<uint8_t> pngBytes(int w, int h, const std::function<eng::Color4B(int, int)>& fill)
{
    eng::Image* img = newPicture(w, h, fill);
    std::vector<uint8_t> out;
    EXPECT_TRUE(img->encodePNG(out));
    img->release();
    return out;
}

TouchesBelow::TouchesBelow(eng::Node* node, bool takes, int priority)
{
    auto* l = eng::EventListenerTouchOneByOne::create();
    std::shared_ptr<int> count = _count;
    // The listener holds its own share of the counter, so the callback never depends on this
    // object being alive. Only the start of a touch is counted.
    l->onTouchBegan = [count, takes](eng::Touch*, eng::Event*) {
        ++*count;
        return takes;
    };
    eng::EventDispatcher* d = eng::Director::getInstance()->getEventDispatcher();
    if (node) d->addEventListenerWithSceneGraphPriority(l, node);
    else d->addEventListenerWithFixedPriority(l, priority);
    _listener = l;
    // Our own reference keeps the pointer valid when the dispatcher lets the listener go first.
    _listener->retain();
}

TouchesBelow::~TouchesBelow()
{
    // Dropped already when the test's director was purged first; removing twice is harmless.
    if (eng::Director* d = eng::Director::getInstanceIfExists()) d->getEventDispatcher()->removeEventListener(_listener);
    _listener->release();
}

} // namespace testenv
