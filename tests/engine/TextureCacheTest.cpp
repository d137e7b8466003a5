/*
 * Drives the Director's texture cache with PNG and JPEG files written to the scratch folder, and
 * checks loads, drops, scene changes and prefetches. Background work is stepped by hand:
 * waitForAsyncDecodes() lets the decoding finish, then testenv::frame() delivers the results, so
 * the order of these two calls matters. Outcomes are read from texture counts, byte totals,
 * captured log lines and pixels of a drawn frame. The call-backs and observers capture locals by
 * reference, so they have to run or be taken off before those locals go. The counts expected rest
 * on a test starting with an empty cache.
 */
#include "tests/support/Pixels.h"

#include <filesystem>
#include <thread>
#include <vector>

using namespace eng;

namespace {

class TextureCacheTest : public testenv::EngineTest {
protected:
    // Asks the Director anew on each call, so a test holds no pointer to the cache that could go
    // stale.
    TextureCache* cache() { return Director::getInstance()->getTextureCache(); }
};

// Records a failed write with EXPECT and goes on, since gtest's ASSERT macros return without a
// value and cannot be used in a function that returns one. The caller gets the path either way.
std::string writeBytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::string path = testenv::scratchDir() + "/" + name;
    EXPECT_TRUE(FileUtils::getInstance()->writeFileAtomically(path, bytes));
    return path;
}

// A failed read is recorded, not fatal, so the result may then be empty. Callers that cut pieces
// out of it need the whole file.
std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(FileUtils::getInstance()->readFile(path, out));
    return out;
}

TEST_F(TextureCacheTest, AsyncLoadCompletesOnTheMainThreadInALaterFrame)
{
    std::string file = pixels::writeSolidPng("async.png", 16, 8, Color4B(0, 0, 255, 255));
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<Texture2D*> got;
    // Gathered with "and" over the calls, so a single delivery on another thread leaves it false
    // for good.
    bool onMain = true;
    auto cb = [&](Texture2D* t) {
        got.push_back(t);
        onMain = onMain && std::this_thread::get_id() == mainThread;
    };
    cache()->addImageAsync(file, cb);
    cache()->addImageAsync(file, cb); // the same file while the first is on its way
    cache()->waitForAsyncDecodes();
    EXPECT_TRUE(got.empty()) << "nothing is delivered outside a frame";
    testenv::frame();
    // Fatal, because the lines below index got, which would be out of range had a call-back not
    // come.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(onMain);
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0], got[1]) << "one decoding, one texture";
    EXPECT_EQ(got[0]->getPixelsWide(), 16);
    EXPECT_EQ(cache()->addImage(file), got[0]) << "the cache holds it";
    // Both requests have to be counted off, not just the one that started the decoding.
    EXPECT_EQ(cache()->getPendingAsyncCount(), 0u);

    // Already loaded: still answered in a later frame.
    got.clear();
    cache()->addImageAsync(file, cb);
    EXPECT_TRUE(got.empty());
    testenv::frame();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], cache()->addImage(file));

    // The texture draws.
    Scene* scene = Scene::create();
    Sprite* s = Sprite::createWithTexture(got[0]);
    s->setPosition(50, 50);
    scene->addChild(s);
    testenv::runScene(scene);
    EXPECT_EQ(pixels::at(pixels::frame(), 50, 50), Color4B(0, 0, 255, 255));
}

TEST_F(TextureCacheTest, BrokenFilesGiveNullAndALogLineNamingThem)
{
    std::string png = pixels::writeSolidPng("whole.png", 32, 32, Color4B(255, 0, 0, 255));
    std::vector<uint8_t> pngBytes = fileBytes(png);
    // Noise, so most of the JPEG is scan data and a cut lands inside it.
    std::string noisy = pixels::writePng("noise.png", 64, 64, [](int x, int y) {
        // Neighbours differ widely: (0,0) gives 0, (1,0) gives 7919 % 251 = 138 and (0,1) gives
        // 104729 % 251 = 62. As v stays at 250 or less, 255 - v cannot go below zero; v * 3 may
        // pass 255 and wraps, so 138 becomes 414 - 256 = 158.
        auto v = static_cast<uint8_t>((x * 7919 + y * 104729) % 251);
        return Color4B(v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v * 3), 255);
    });
    Image noise;
    ASSERT_TRUE(noise.initWithImageFile(noisy));
    ASSERT_TRUE(noise.saveToFile(testenv::scratchDir() + "/whole.jpg"));
    std::vector<uint8_t> jpgBytes = fileBytes(testenv::scratchDir() + "/whole.jpg");
    // With more than 2000 bytes the three-quarter cut falls beyond byte 1500, and taking the first
    // 3 bytes stays within the vector.
    ASSERT_GT(jpgBytes.size(), 2000u);

    // The name serves twice: as the name of the file written and as the text the log has to
    // contain.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty.png", {}},
        {"text.png", {'h', 'e', 'l', 'l', 'o'}},
        {"cut.png", std::vector<uint8_t>(pngBytes.begin(), pngBytes.begin() + static_cast<long>(pngBytes.size() / 2))},
        {"header_only.png", std::vector<uint8_t>(pngBytes.begin(), pngBytes.begin() + 8)},
        {"cut.jpg", std::vector<uint8_t>(jpgBytes.begin(), jpgBytes.begin() + static_cast<long>(jpgBytes.size() * 3 / 4))},
        {"header_only.jpg", std::vector<uint8_t>(jpgBytes.begin(), jpgBytes.begin() + 3)},
    };
    // A PNG header claiming a picture of 100000 x 100000.
    std::vector<uint8_t> huge(pngBytes.begin(), pngBytes.begin() + 33);
    // The 33 bytes kept are the 8-byte PNG signature and the 25-byte IHDR chunk. Width sits at
    // bytes 16 to 19 and height at 20 to 23, high byte first: 0x000186A0 = 65536 + 134 * 256 + 160
    // = 100000.
    huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x86, huge[19] = 0xA0;
    huge[20] = 0x00, huge[21] = 0x01, huge[22] = 0x86, huge[23] = 0xA0;
    cases.push_back({"huge.png", huge});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = writeBytes(c.name, c.bytes);
        LogCapture logs;
        EXPECT_EQ(cache()->addImage(path), nullptr);
        EXPECT_EQ(Sprite::create(path), nullptr);
        EXPECT_TRUE(logs.contains(c.name));

        // Forgets the lines of the two synchronous loads, so that the check after the frame can
        // only be met by the asynchronous one.
        logs.clear();
        bool called = false;
        // A marker that is neither null nor a real texture, never dereferenced. Had got started as
        // null, a call-back that never set it would look like a correct failure.
        Texture2D* got = reinterpret_cast<Texture2D*>(1);
        cache()->addImageAsync(path, [&](Texture2D* t) {
            called = true;
            got = t;
        });
        cache()->waitForAsyncDecodes();
        testenv::frame();
        EXPECT_TRUE(called);
        EXPECT_EQ(got, nullptr);
        EXPECT_TRUE(logs.contains(c.name));
    }

    LogCapture logs;
    bool called = false;
    // Becomes true only if the call-back runs and is handed null, so one flag checks both.
    cache()->addImageAsync("no/such/picture.png", [&](Texture2D* t) { called = t == nullptr; });
    // Checked before a frame has run: a missing file is expected in the log as soon as the request
    // returns, while its call-back still waits for the frame below.
    EXPECT_TRUE(logs.contains("no/such/picture.png"));
    testenv::frame();
    EXPECT_TRUE(called);
    // None of the failed loads, the broken files above included, may leave an entry behind.
    EXPECT_EQ(cache()->getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, DroppingUnusedTexturesKeepsWhatIsOnScreen)
{
    std::string shownFile = pixels::writeSolidPng("shown.png", 16, 16, Color4B(0, 255, 0, 255));
    std::string goneFile = pixels::writeSolidPng("gone.png", 32, 32, Color4B(255, 0, 0, 255));
    Scene* scene = Scene::create();
    Sprite* shown = Sprite::create(shownFile);
    shown->setPosition(50, 50);
    scene->addChild(shown);
    Sprite* gone = Sprite::create(goneFile);
    scene->addChild(gone);
    testenv::runScene(scene);
    EXPECT_EQ(cache()->getTextureCount(), 2u);
    // Four bytes a pixel: 16 * 16 * 4 = 1024 and 32 * 32 * 4 = 4096, 5120 together. The two sizes
    // differ so that the total after the drop shows which texture went.
    EXPECT_EQ(cache()->getTotalBytes(), static_cast<size_t>(16 * 16 * 4 + 32 * 32 * 4));

    gone->removeFromParent();
    testenv::frame(); // the removed sprite is freed with the frame's pool
    cache()->removeUnusedTextures();
    EXPECT_EQ(cache()->getTextureCount(), 1u);
    EXPECT_EQ(cache()->getTotalBytes(), static_cast<size_t>(16 * 16 * 4));
    // Looks the key up without loading. addImage() would not do here, as both files are still on
    // disk and it would bring the dropped one back.
    EXPECT_NE(cache()->getTextureForKey(shownFile), nullptr);
    EXPECT_EQ(cache()->getTextureForKey(goneFile), nullptr);
    testenv::frame();
    EXPECT_EQ(pixels::at(pixels::frame(), 50, 50), Color4B(0, 255, 0, 255));
}

TEST_F(TextureCacheTest, DroppingAllTexturesNeverFreesOneThatIsStillDrawn)
{
    std::string file = pixels::writeSolidPng("kept.png", 16, 16, Color4B(0, 255, 0, 255));
    Scene* scene = Scene::create();
    Sprite* shown = Sprite::create(file);
    shown->setPosition(50, 50);
    scene->addChild(shown);
    SpriteFrame* skin = SpriteFrame::create(file); // a bone skin holds a frame
    // Keeps the frame past the pool that would free it at the end of a frame; the release at the
    // end of the test pairs with it.
    skin->retain();
    testenv::runScene(scene);
    // Counted once both holders exist. The cache reports zero after the drop, so only this count
    // of live objects tells forgetting a texture from freeing it.
    long textures = Texture2D::liveTextures();

    cache()->removeAllTextures();
    EXPECT_EQ(cache()->getTextureCount(), 0u);
    EXPECT_EQ(cache()->getTotalBytes(), 0u);
    EXPECT_EQ(Texture2D::liveTextures(), textures) << "the sprite and the skin still hold it";
    // Draws anew after the drop, so the pixel below comes from the texture the cache no longer
    // knows.
    testenv::frame();
    EXPECT_EQ(pixels::at(pixels::frame(), 50, 50), Color4B(0, 255, 0, 255));
    EXPECT_EQ(skin->getTexture()->getPixelsWide(), 16);
    skin->release();
}

// Holds a sprite and hands it to the frame's pool when it goes, as a layer
// whose destructor autoreleases what it kept does.
class LetsGoWithThePool : public Node {
public:
    static LetsGoWithThePool* create(Sprite* held)
    {
        auto* n = createWith<LetsGoWithThePool>();
        n->_held = held;
        // Owns one reference to the sprite, given up in the destructor. held must not be null.
        held->retain();
        return n;
    }
    // Autorelease instead of release puts off the sprite's end until the pool is emptied, after
    // the scene that held this node has gone. A cache clean-up done right at the scene's end would
    // still find the texture in use.
    ~LetsGoWithThePool() override { _held->autorelease(); }

private:
    Sprite* _held = nullptr;
};

// Five pictures, each held differently: oldOnly by the old scene alone, late by the old scene
// through the pool, shared by both scenes, kept by an extra reference, newOnly by the next scene.
// Each way of changing scenes then has to leave the right ones in the cache.
TEST_F(TextureCacheTest, APicturesOnlyScenesTakeItOutOfTheCacheWhenTheyGo)
{
    std::string oldOnly = pixels::writeSolidPng("old_only.png", 16, 16, Color4B(255, 0, 0, 255));
    std::string late = pixels::writeSolidPng("late.png", 8, 8, Color4B(255, 255, 0, 255));
    std::string shared = pixels::writeSolidPng("shared.png", 8, 8, Color4B(0, 0, 255, 255));
    std::string kept = pixels::writeSolidPng("kept.png", 8, 8, Color4B(0, 255, 255, 255));
    std::string newOnly = pixels::writeSolidPng("new_only.png", 8, 8, Color4B(0, 255, 0, 255));
    auto sceneOf = [](std::initializer_list<std::string> files) {
        Scene* scene = Scene::create();
        for (const std::string& f : files) scene->addChild(Sprite::create(f));
        return scene;
    };
    enum class Change { Replace, Fade, Push };
    for (Change change : {Change::Replace, Change::Fade, Change::Push}) {
        SCOPED_TRACE(static_cast<int>(change));
        // Clears what the round before left, so a picture found later was loaded in this round.
        Director::getInstance()->purgeAll();
        Scene* old = sceneOf({oldOnly, shared, kept});
        old->addChild(LetsGoWithThePool::create(Sprite::create(late)));
        // A picture something keeps beyond its scene (a snapshot) stays for it.
        Texture2D* keptTexture = cache()->getTextureForKey(kept);
        // Fatal, since the next line calls a method on it.
        ASSERT_NE(keptTexture, nullptr);
        keptTexture->retain();
        testenv::runScene(old);
        testenv::frame();

        Scene* next = sceneOf({shared, newOnly});
        Director* d = Director::getInstance();
        if (change == Change::Replace) d->replaceScene(next);
        if (change == Change::Fade) d->replaceScene(TransitionFade::create(0.5f, next));
        if (change == Change::Push) d->pushScene(next);
        // One frame has to be enough for a replace or a push to settle; the fade needs the extra
        // time below.
        testenv::frame();
        if (change == Change::Fade) {
            EXPECT_NE(cache()->getTextureForKey(oldOnly), nullptr) << "both scenes show while the fade runs";
            // The fade lasts 0.5 seconds, so 0.6 carries it past its end and lets the old scene
            // go.
            testenv::tick(0.6);
        }
        bool oldStays = change == Change::Push; // the scene below still holds its pictures
        // Compares presence with the expectation, so the same line demands that the picture is
        // gone after a replace or fade and still there after a push.
        EXPECT_EQ(cache()->getTextureForKey(oldOnly) != nullptr, oldStays);
        EXPECT_EQ(cache()->getTextureForKey(late) != nullptr, oldStays);
        EXPECT_NE(cache()->getTextureForKey(shared), nullptr);
        EXPECT_NE(cache()->getTextureForKey(kept), nullptr);
        EXPECT_NE(cache()->getTextureForKey(newOnly), nullptr);

        if (change == Change::Push) {
            // Popping is the mirror case: now the upper scene goes and takes newOnly along, while
            // the scene below keeps its own.
            d->popScene();
            testenv::frame();
            EXPECT_EQ(cache()->getTextureForKey(newOnly), nullptr);
            EXPECT_NE(cache()->getTextureForKey(oldOnly), nullptr);
        }
        // Pairs with the retain in this round, so the texture isn't carried into the next one.
        keptTexture->release();
    }
}

// Half-transparent red: drawn over black it shows whether the alpha was premultiplied once.
constexpr int kSeeThrough = 128;

TEST_F(TextureCacheTest, PrefetchedFilesAreNotDecodedAgainOnTheMainThread)
{
    std::vector<std::string> mainThreadDecodes;
    // The observer is told the key of a file decoded on the main thread. An empty list is thus the
    // proof that a load used the worker's pixels.
    cache()->setMainThreadDecodeObserver([&](const std::string& key) { mainThreadDecodes.push_back(key); });
    std::string done = pixels::writeSolidPng("ahead.png", 16, 16, Color4B(255, 0, 0, kSeeThrough));
    std::string first = pixels::writeSolidPng("first.png", 8, 8, Color4B(0, 255, 0, 255));
    std::string second = pixels::writeSolidPng("second.png", 8, 8, Color4B(0, 0, 255, 255));

    // Named twice on purpose: the bytes checked below are those of one picture, 16 * 16 * 4 =
    // 1024, not 2048.
    cache()->prefetch({done, done});
    cache()->waitForAsyncDecodes();
    testenv::frame();
    EXPECT_EQ(cache()->getTextureCount(), 0u) << "pixels are kept, not textures";
    EXPECT_EQ(cache()->getPrefetchedBytes(), 16u * 16 * 4);
    Texture2D* ahead = cache()->addImage(done);
    ASSERT_NE(ahead, nullptr);
    EXPECT_TRUE(mainThreadDecodes.empty());
    // Loading hands the kept pixels over to the texture, so they stop counting as prefetched.
    EXPECT_EQ(cache()->getPrefetchedBytes(), 0u);

    // Asked for before the worker is done: one decoding, one texture, and a
    // call-back that joined the prefetch still hears of it in a later frame.
    Texture2D* heard = nullptr;
    cache()->prefetch({first, second});
    cache()->addImageAsync(second, [&](Texture2D* t) { heard = t; });
    Texture2D* got[] = {cache()->addImage(first), cache()->addImage(second)};
    // Who decodes first and second depends on timing. None, one or both may fall to the main
    // thread, but neither file more than once.
    EXPECT_LE(mainThreadDecodes.size(), 2u);
    cache()->waitForAsyncDecodes();
    testenv::frame();
    // The three are ahead, first and second; a worker finishing late must not add another or
    // replace those already handed out.
    EXPECT_EQ(cache()->getTextureCount(), 3u);
    EXPECT_EQ(cache()->addImage(first), got[0]);
    EXPECT_EQ(cache()->addImage(second), got[1]);
    EXPECT_EQ(heard, got[1]);
    EXPECT_EQ(cache()->getPendingAsyncCount(), 0u);
    // The observer refers to a local vector, so it has to be taken off before the test returns.
    cache()->setMainThreadDecodeObserver(nullptr);

    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(0, 0, 0, 255)));
    Sprite* s = Sprite::createWithTexture(ahead);
    s->setPosition(50, 50);
    scene->addChild(s);
    Sprite* g = Sprite::createWithTexture(got[0]);
    g->setPosition(80, 50);
    scene->addChild(g);
    testenv::runScene(scene);
    // Red at alpha 128 over black gives 255 * 128 / 255 = 128. Multiplied by alpha twice it would
    // be about 64, far outside the tolerance of 2.
    EXPECT_PIXEL_NEAR(pixels::at(pixels::frame(), 50, 50), Color4B(128, 0, 0, 255), 2);
    EXPECT_EQ(pixels::at(pixels::frame(), 80, 50), Color4B(0, 255, 0, 255));
}

TEST_F(TextureCacheTest, AFailedPrefetchIsLoggedOnceByTheLoadThatNeedsIt)
{
    std::string broken = writeBytes("broken_ahead.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    std::string missing = testenv::scratchDir() + "/no_such_ahead.png";
    LogCapture logs;
    // Two kinds of failure: a file that is there but is no picture, and one that doesn't exist.
    cache()->prefetch({broken, missing});
    cache()->waitForAsyncDecodes();
    testenv::frame();
    EXPECT_TRUE(logs.lines().empty()) << "a prefetch is quiet";
    EXPECT_EQ(cache()->getTextureCount(), 0u);
    EXPECT_EQ(cache()->addImage(broken), nullptr);
    EXPECT_EQ(cache()->addImage(missing), nullptr);
    // Exactly one line each: none would hide the failure from whoever needed the picture, two
    // would mean the prefetch had reported it as well.
    EXPECT_EQ(logs.count("broken_ahead.png"), 1u);
    EXPECT_EQ(logs.count("no_such_ahead.png"), 1u);

    // A load that asked asynchronously meanwhile logs its own failure, once.
    logs.clear();
    Texture2D* got = reinterpret_cast<Texture2D*>(1);
    // The prefetch comes first so that the asynchronous load meets one already asked for and has
    // to turn its silent failure into a logged one.
    cache()->prefetch({broken});
    cache()->addImageAsync(broken, [&](Texture2D* t) { got = t; });
    cache()->waitForAsyncDecodes();
    testenv::frame();
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(logs.count("broken_ahead.png"), 1u);
}

TEST_F(TextureCacheTest, PrefetchedPixelsOutliveDroppingUnusedTexturesButNotDroppingAll)
{
    std::string file = pixels::writeSolidPng("purged.png", 16, 16, Color4B(0, 0, 255, 255));
    size_t decodes = 0;
    cache()->setMainThreadDecodeObserver([&](const std::string&) { ++decodes; });
    Scene* scene = Scene::create();
    scene->retain(); // across the frames below

    // Dropped while still decoding, or after: the load only uploads.
    cache()->prefetch({file});
    // May run while the worker is still decoding; the second call further down runs when the
    // pixels have arrived. Neither may cost the load a decoding.
    cache()->removeUnusedTextures();
    cache()->waitForAsyncDecodes();
    testenv::frame();
    cache()->removeUnusedTextures();
    Sprite* first = Sprite::create(file);
    ASSERT_NE(first, nullptr);
    scene->addChild(first);
    EXPECT_EQ(decodes, 0u);

    // Dropping all textures lets the pixels go: the load decodes them itself.
    cache()->removeAllTextures();
    cache()->prefetch({file});
    cache()->waitForAsyncDecodes();
    testenv::frame();
    // The pixels are in by now, so this drops finished ones. The sprite made earlier keeps its own
    // texture alive through the scene.
    cache()->removeAllTextures();
    EXPECT_EQ(cache()->getPrefetchedBytes(), 0u);
    Sprite* again = Sprite::create(file);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(decodes, 1u);
    // Both textures are alive at once, so different pointers do mean different objects and not a
    // reused address.
    EXPECT_NE(again->getTexture(), first->getTexture());
    cache()->setMainThreadDecodeObserver(nullptr);

    first->setPosition(30, 50);
    again->setPosition(60, 50);
    scene->addChild(again);
    testenv::runScene(scene);
    scene->release();
    EXPECT_EQ(pixels::at(pixels::frame(), 30, 50), Color4B(0, 0, 255, 255));
    EXPECT_EQ(pixels::at(pixels::frame(), 60, 50), Color4B(0, 0, 255, 255));
}

TEST_F(TextureCacheTest, PrefetchedPixelsBeyondTheBudgetGoOldestFirst)
{
    std::vector<std::string> files;
    for (const char* name : {"old.png", "mid.png", "new.png"})
        files.push_back(pixels::writeSolidPng(name, 16, 16, Color4B(255, 255, 0, 255)));
    // Room for exactly two of the three pictures: 2 * 1024 = 2048 bytes.
    cache()->setPrefetchBudget(2 * 16 * 16 * 4);
    // One file at a time, each waited for, which fixes their age. Asked for together they might
    // finish in another order.
    for (const std::string& f : files) {
        cache()->prefetch({f});
        cache()->waitForAsyncDecodes();
        testenv::frame();
    }
    EXPECT_EQ(cache()->getPrefetchedBytes(), 2u * 16 * 16 * 4);
    std::vector<std::string> decoded;
    cache()->setMainThreadDecodeObserver([&](const std::string& key) { decoded.push_back(key); });
    for (const std::string& f : files) EXPECT_NE(cache()->addImage(f), nullptr);
    cache()->setMainThreadDecodeObserver(nullptr);
    // Restored so that the small budget doesn't reach beyond this test.
    cache()->setPrefetchBudget(TextureCache::kDefaultPrefetchBudget);
    // The third picture pushed out the first, so only "old.png" needs decoding again.
    EXPECT_EQ(decoded, std::vector<std::string>{files[0]});
}

} // namespace
