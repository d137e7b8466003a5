/*
 * Saves pictures to an album folder under the test's storage root and checks the files, their
 * names, the call-back and the report to the media library. Names come from the clock and the time
 * zone, so the fixture pins both and restores the zone afterwards. Most tests go through the save
 * helper, which turns the call-back into a number; the tests release the pictures they make. The
 * failure tests change state of the platform or of the whole process, so they must put it back
 * before an ordinary save can work again.
 */
#include "tests/kit/KitTestEnv.h"
#include "tests/support/Album.h"

#include "app/desktop/DesktopPlatform.h"
#include "kit/bridges/QrnInternalLibManager.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// 2024-03-05 07:08:09 UTC.
constexpr long kSaveTime = 1709622489;

// The caller owns the picture and releases it. One flat colour survives JPEG with little loss, so
// a pixel can be compared within a small tolerance.
eng::Image* redPicture(int w = 16, int h = 8)
{
    return testenv::newPicture(w, h, [](int, int) { return eng::Color4B(220, 30, 40, 255); });
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AlbumTest : public kittest::KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        const char* tz = std::getenv("TZ");
        _savedTz = tz ? tz : "";
        // Kept apart from the text, because an unset TZ and an empty one are different states and
        // TearDown must restore the right one.
        _hadTz = tz != nullptr;
        setenv("TZ", "UTC", 1);
        // The C library caches the zone, so a change of TZ is sure to count only after tzset.
        tzset();
        testenv::clock().set(kSaveTime, 250000);
    }
    void TearDown() override
    {
        if (_hadTz) setenv("TZ", _savedTz.c_str(), 1);
        else unsetenv("TZ");
        tzset();
        KitTest::TearDown();
    }

    // Saves and returns what the call-back heard; -1 when it was not called.
    int save(eng::Image* image, const std::string& album, int* calls = nullptr)
    {
        // The result is -1 for no call, 0 for failure and 1 for success. The lambda holds
        // references to these locals, which is sound only because the call-back runs before
        // saveToAlbum returns.
        int heard = -1, n = 0;
        QrnInternalLibManager::saveToAlbum(image, [&](bool ok) {
            heard = ok;
            ++n;
        }, album);
        if (calls) *calls = n;
        else EXPECT_EQ(n, 1) << "the call-back runs exactly once";
        return heard;
    }

    std::string album(const std::string& name) const { return storageRoot() + "/" + name; }

private:
    std::string _savedTz;
    bool _hadTz = false;
};

} // namespace

TEST_F(AlbumTest, SavesADatedJpegWithoutAlphaAndCallsBackBeforeReturning)
{
    eng::Image* image = redPicture();
    bool rescannedBeforeCallback = true;
    bool called = false;
    // The picture is released inside the call-back, so saveToAlbum must not touch it afterwards,
    // and the test must not release it a second time.
    QrnInternalLibManager::getInstance()->saveToAlbum(image, [&](bool ok) {
        called = true;
        EXPECT_TRUE(ok);
        rescannedBeforeCallback = DesktopPlatform::getInstance()->count("scanMediaFile") != 0;
        image->release(); // the game releases the picture here
    }, "Quillaby 2");
    EXPECT_TRUE(called) << "the call-back comes before saveToAlbum returns";
    EXPECT_FALSE(rescannedBeforeCallback) << "the media library hears of the file after the call-back";

    std::string expected = album("Quillaby 2") + "/2024-03-05 07:08:09.jpg";
    EXPECT_EQ(testenv::filesIn(album("Quillaby 2")), std::vector<std::string>{"2024-03-05 07:08:09.jpg"});
    EXPECT_EQ(QrnInternalLibManager::getLastSavedFile(), expected);
    const DesktopPlatform::Call* scan = DesktopPlatform::getInstance()->last("scanMediaFile");
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->detail, expected);

    EXPECT_TRUE(testenv::isJpeg(expected));
    eng::Image back;
    ASSERT_TRUE(back.initWithImageFile(expected));
    EXPECT_EQ(back.getWidth(), 16);
    EXPECT_EQ(back.getHeight(), 8);
    EXPECT_FALSE(back.hasAlpha());
    const uint8_t* p = back.getData();
    EXPECT_NEAR(p[0], 220, 8);
    EXPECT_NEAR(p[1], 30, 8);
    EXPECT_NEAR(p[2], 40, 8);
}

TEST_F(AlbumTest, NamesFollowTheLocalTime)
{
    // POSIX counts the offset westward, hence the minus sign for a zone east of UTC: 07:08:09
    // becomes 09:08:09 in the name.
    setenv("TZ", "UTC-2", 1); // two hours east of UTC
    tzset();
    eng::Image* image = redPicture();
    EXPECT_EQ(save(image, "Pellix"), 1);
    image->release();
    EXPECT_EQ(testenv::filesIn(album("Pellix")), std::vector<std::string>{"2024-03-05 09:08:09.jpg"});
}

TEST_F(AlbumTest, PicturesOfTheSameSecondGetNumberedNamesAndNothingIsOverwritten)
{
    fs::create_directories(album("Pellix"));
    { std::ofstream(album("Pellix") + "/2024-03-05 07:08:09 (2).jpg") << "someone else's"; }
    eng::Image* image = redPicture();
    // The first save takes the plain name. The second finds (2) occupied by the planted file and
    // becomes (3), the third becomes (4). A second later the plain name is free again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(save(image, "Pellix"), 1);
    testenv::clock().advance(1.0);
    EXPECT_EQ(save(image, "Pellix"), 1);
    image->release();

    // The plain name comes after the numbered ones because a space sorts before a full stop.
    EXPECT_EQ(testenv::filesIn(album("Pellix")), (std::vector<std::string>{
                                            "2024-03-05 07:08:09 (2).jpg",
                                            "2024-03-05 07:08:09 (3).jpg",
                                            "2024-03-05 07:08:09 (4).jpg",
                                            "2024-03-05 07:08:09.jpg",
                                            "2024-03-05 07:08:10.jpg",
                                        }));
    EXPECT_EQ(readBytes(album("Pellix") + "/2024-03-05 07:08:09 (2).jpg"), "someone else's");
}

TEST_F(AlbumTest, FailuresCallBackFalseAndLeaveNothing)
{
    eng::Image* image = redPicture();
    eng::Image* empty = new eng::Image();
    // A plain file will stand at Blocked/Pellix, so a folder of that name cannot be created there.
    fs::create_directories(storageRoot() + "/Blocked");
    { std::ofstream(storageRoot() + "/Blocked/Pellix") << "a file where the album should be"; }

    struct Case {
        const char* name;
        eng::Image* image;
        std::string storage;
        const char* album;
        const char* log;
    } cases[] = {
        {"no picture", nullptr, storageRoot(), "Pellix", "no picture"},
        {"an empty picture", empty, storageRoot(), "Pellix", "no picture"},
        {"no storage", image, "", "Pellix", "no external storage"},
        {"album folder cannot be made", image, storageRoot() + "/Blocked", "Pellix", "cannot make the album folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopPlatform::getInstance()->setStorageRoot(c.storage);
        DesktopPlatform::getInstance()->clearCalls();
        eng::LogCapture logs;
        EXPECT_EQ(save(c.image, c.album), 0);
        EXPECT_TRUE(logs.contains(c.log));
        EXPECT_EQ(DesktopPlatform::getInstance()->count("scanMediaFile"), 0u);
    }
    // The first three failures must be noticed before the album folder is made, or an empty one
    // would be left here.
    EXPECT_FALSE(fs::exists(album("Pellix")));
    EXPECT_EQ(testenv::filesIn(storageRoot() + "/Blocked"), std::vector<std::string>{"Pellix"});

    // Without the platform layer there is no storage at all.
    PlatformLayer::install(nullptr);
    // The loop left the root at Blocked. A usable root is set again, so that the absent platform
    // layer is the only reason left for the save to fail.
    DesktopPlatform::getInstance()->setStorageRoot(storageRoot());
    EXPECT_EQ(save(image, "Pellix"), 0);
    DesktopPlatform::getInstance()->install();

    image->release();
    empty->release();
}

TEST_F(AlbumTest, AFailedWriteLeavesNoPartialFile)
{
    // The file is written as it is encoded: a small one fails at its end, a
    // noisy one (a file many times the encoder's pieces) part-way through.
    eng::Image* noisy = testenv::newPicture(400, 400, [](int x, int y) {
        // A hash of the coordinates gives each pixel an unrelated colour, which JPEG compresses
        // badly. Unsigned overflow wraps by definition, so the picture is the same on each run.
        unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
        h *= 2654435761u;
        return eng::Color4B(h >> 24, h >> 16, h >> 8, 255);
    });
    for (eng::Image* image : {redPicture(64, 64), noisy}) {
        SCOPED_TRACE(image->getWidth());
        DesktopPlatform::getInstance()->clearCalls();
        // The operating system refuses to let the file grow past 100 bytes, as a full disk would.
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Only the soft limit is lowered, because an ordinary process could not raise the hard one
        // again. With SIGXFSZ ignored, the write past byte 100 returns an error; by default the
        // signal would end the process.
        small.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        eng::LogCapture logs;
        int heard = save(image, "Pellix");
        // The limit holds for the whole process, so it is lifted straight after the save, before
        // the checks and the second save.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);

        EXPECT_EQ(heard, 0);
        EXPECT_TRUE(logs.contains("writing the picture failed"));
        EXPECT_FALSE(logs.contains("does not encode"));
        EXPECT_TRUE(testenv::filesIn(album("Pellix")).empty()) << "no picture and no temporary file";
        EXPECT_EQ(DesktopPlatform::getInstance()->count("scanMediaFile"), 0u);

        // The next save, with room again, works, and holds the whole picture.
        EXPECT_EQ(save(image, "Pellix"), 1);
        std::vector<std::string> files = testenv::filesIn(album("Pellix"));
        ASSERT_EQ(files.size(), 1u);
        std::vector<uint8_t> expected;
        ASSERT_TRUE(image->encodeJPEG(expected));
        // The noisy file must be larger than 64 KiB, or its failed write would not have happened
        // part-way through the encoding.
        EXPECT_GT(expected.size(), image == noisy ? 64u * 1024 : 0u);
        EXPECT_EQ(readBytes(album("Pellix") + "/" + files[0]), std::string(expected.begin(), expected.end()));
        // The clock stands still here, so a file left behind would push the next picture to a
        // numbered name and break the count of one.
        fs::remove(album("Pellix") + "/" + files[0]);
        image->release();
    }
}
