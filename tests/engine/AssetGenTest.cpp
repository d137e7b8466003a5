// The asset generator run on small manifests of its own: what it writes,
// what it removes on the next run, and how it refuses bad manifests.
#include "tests/support/Pixels.h"
#include "tests/support/TestEnv.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

using namespace eng;
namespace fs = std::filesystem;

namespace {

// The test runs the real built program, at the place the build puts it under the binary folder,
// rather than calling generator code directly.
fs::path generator()
{
    fs::path bin = testenv::binaryDir();
    return bin / "tools" / "assetgen" / "assetgen";
}

struct Result {
    // Stays -1 when the program could not be started or did not exit normally, so it matches
    // neither the 0 of a good run nor the 1 of a refusal.
    int status = -1;
    std::string output;
};

class AssetGenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _dir = fs::path(testenv::scratchDir()) / "assetgen" / info->name();
        // Cleared before the test rather than after it: an index or tree from an earlier run would
        // change what the generator removes, and the files of a failed test stay on disk to look
        // at.
        fs::remove_all(_dir);
        fs::create_directories(_dir / "manifest");
        fs::create_directories(_dir / "files");
        // A fatal failure in SetUp keeps the test body from running, so a generator that was not
        // built shows up as this one message.
        ASSERT_TRUE(fs::exists(generator())) << generator();
    }

    void write(const fs::path& rel, const std::string& text)
    {
        // An output stream does not create folders, so the parents have to be there before the
        // file is opened.
        fs::create_directories((_dir / rel).parent_path());
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the generator starts. Writing the same name again replaces the old text, which is
        // how a test changes its manifest between runs.
        std::ofstream(_dir / rel) << text;
    }

    // Each call passes the same five paths, so a second call in one test finds the tree and the
    // index the first one left. Error output is merged into the normal output, which lets the
    // tests search both for a message.
    Result generate()
    {
        // Leak checks of the sanitizer build would flag the font library's caches.
        std::string cmd = "ASAN_OPTIONS=detect_leaks=0 '" + generator().string() + "' --manifests '" +
                          (_dir / "manifest").string() + "' --files '" + (_dir / "files").string() + "' --layouts '" +
                          (_dir / "layouts").string() + "' --out '" + (_dir / "out").string() + "' --index '" +
                          (_dir / "index").string() + "' 2>&1";
        Result r;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        // The pipe is read to its end before pclose waits for the program; otherwise a long output
        // could fill the pipe and leave both sides waiting.
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
        int status = pclose(p);
        // pclose returns a wait status, not the exit code: the code is only in it after a normal
        // exit, and a program ended by a signal counts as -1.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    fs::path out(const std::string& rel) const { return _dir / "out" / rel; }

    fs::path _dir;
};

TEST_F(AssetGenTest, WritesNumberedImagesSoundsAndPlainFilesThenRemovesWhatItNoLongerMakes)
{
    write("manifest/a.json", R"({
      "images": [{"path": "content/set/{n}.png", "range": [1, 3], "size": [40, {"from": 20, "to": 30}],
                  "draw": [{"shape": "rect", "fill": "distinct"}], "label": "{n}"}],
      "sounds": [{"path": "sound/tap.mp3", "notes": [[440, 0.1]]}, {"path": "sound/quiet.mp3", "silence": 0.05}]
    })");
    // A size must be whole numbers: the from/to form is refused.
    Result bad = generate();
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("'size' must be [width, height]"), std::string::npos) << bad.output;

    write("manifest/a.json", R"({
      "images": [{"path": "content/set/{n}.png", "range": [1, 3], "size": [40, 20],
                  "draw": [{"shape": "rect", "fill": "distinct"}], "label": "{n}"}],
      "sounds": [{"path": "sound/tap.mp3", "notes": [[440, 0.1]]}, {"path": "sound/quiet.mp3", "silence": 0.05}]
    })");
    // Plain files keep their path below "files", so this one is looked for at
    // out/content/makeup/table.csv.
    write("files/content/makeup/table.csv", "tag,logic\n1,Paint\n");
    Result first = generate();
    ASSERT_EQ(first.status, 0) << first.output;
    Image img;
    ASSERT_TRUE(img.initWithImageFile(out("content/set/3.png").string()));
    EXPECT_EQ(img.getWidth(), 40);
    EXPECT_EQ(img.getHeight(), 20);
    // Each item of a "distinct" set has its own colour.
    Image other;
    ASSERT_TRUE(other.initWithImageFile(out("content/set/1.png").string()));
    // Only the first four bytes, one pixel, are compared: whole pictures would differ through
    // their labels "3" and "1" even if the fills were the same.
    EXPECT_NE(std::vector<uint8_t>(img.getData(), img.getData() + 4), std::vector<uint8_t>(other.getData(), other.getData() + 4));
    // MP3 data for an ".mp3" name: MPEG audio frames from the first byte, 0.1 s
    // at 64 kbit/s being far smaller than its 4410 bytes of samples.
    std::ifstream mp3(out("sound/tap.mp3"), std::ios::binary);
    std::vector<unsigned char> frame(4);
    ASSERT_TRUE(mp3.read(reinterpret_cast<char*>(frame.data()), 4));
    EXPECT_EQ(frame[0], 0xFF);
    // The mask keeps the last three sync bits and the two layer bits and ignores version and
    // checksum bits. A usual second byte 0xFB gives 0xFB & 0xE6 = 0xE2, which is layer III.
    EXPECT_EQ(frame[1] & 0xE6, 0xE2) << "an MPEG layer III frame header";
    // 0.1 s at 64 kbit/s is about 800 bytes, so both limits leave room for whole frames and the
    // encoder's padding.
    EXPECT_GT(fs::file_size(out("sound/tap.mp3")), 200u);
    EXPECT_LT(fs::file_size(out("sound/tap.mp3")), 4410u);
    std::ifstream csv(out("content/makeup/table.csv"));
    std::string head;
    std::getline(csv, head);
    EXPECT_EQ(head, "tag,logic");

    // Next run: the set shrinks and a file someone else put in the tree stays.
    write("manifest/a.json", R"({"images": [{"path": "content/set/{n}.png", "range": [1, 2], "size": [40, 20]}]})");
    // With its only file gone from the sources, content/makeup has nothing left to hold after the
    // next run.
    fs::remove(_dir / "files/content/makeup/table.csv");
    fs::create_directories(out("studio"));
    // No run of the generator made this file, so it is in no index, and the clean-up has to go by
    // the index rather than by what it finds in the tree.
    std::ofstream(out("studio/other.csb")) << "made by another tool";
    Result second = generate();
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(fs::exists(out("content/set/2.png")));
    EXPECT_FALSE(fs::exists(out("content/set/3.png")));
    EXPECT_FALSE(fs::exists(out("sound/tap.mp3")));
    EXPECT_FALSE(fs::exists(out("content/makeup"))) << "an emptied folder is removed too";
    EXPECT_TRUE(fs::exists(out("studio/other.csb")));
}

TEST_F(AssetGenTest, WritesJpegDataForJpgNamesWithTransparencyOverWhite)
{
    // The red box covers x from 0 to 16 of 32, so the right half stays unpainted and shows what
    // transparency becomes in a format without alpha.
    write("manifest/a.json", R"({"images": [{"path": "content/bg/a.jpg", "size": [32, 16],
      "draw": [{"shape": "rect", "box": [0, 0, 16, 16], "fill": "#ff0000"}]}]})");
    Result r = generate();
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream f(out("content/bg/a.jpg"), std::ios::binary);
    unsigned char magic[3] = {};
    f.read(reinterpret_cast<char*>(magic), 3);
    // JPEG data starts with the marker FF D8, and the FF after it opens the next marker.
    EXPECT_EQ(magic[0], 0xFF);
    EXPECT_EQ(magic[1], 0xD8);
    EXPECT_EQ(magic[2], 0xFF);
    Image img;
    ASSERT_TRUE(img.initWithImageFile(out("content/bg/a.jpg").string()));
    ASSERT_EQ(img.getWidth(), 32);
    // Both points lie 12 pixels or so from the colour edge at x = 16, and the limits of 230 and 30
    // allow for the small errors of lossy compression.
    const Color4B left = pixels::stored(img, 4, 8), right = pixels::stored(img, 28, 8);
    EXPECT_GT(left.r, 230);
    EXPECT_LT(left.g, 30);
    EXPECT_GT(right.r, 230);
    EXPECT_GT(right.g, 230);
    EXPECT_GT(right.b, 230);
}

TEST_F(AssetGenTest, RefusesABadManifestAndLeavesTheTreeAlone)
{
    struct Case {
        const char* manifest;
        const char* message;
    };
    // The two "would find both" cases come from the search paths: content/ui/x.png and
    // studio/ui/x.png both answer to "ui/x.png", while studio/x.png and studio/ui/x.png both
    // answer to "x.png".
    const Case cases[] = {
        {R"({"images": [{"path": "content/a.png", "size": [10, 10], "colour": "#fff"}]})", "unknown key 'colour'"},
        {R"({"images": [{"path": "content/a.png"}]})", "'size' must be [width, height]"},
        {R"({"images": [{"path": "content/a.png", "size": [10, 10], "range": [1, 2]}]})", "needs \"{n}\" in its path"},
        {R"({"images": [{"path": "content/{n}.png", "size": [10, 10]}]})", "needs a 'range'"},
        {R"({"images": [{"path": "other/a.png", "size": [10, 10]}]})", "must start with content/, studio/ or sound/"},
        {R"({"images": [{"path": "content/../a.png", "size": [10, 10]}]})", "must not contain '.' or '..'"},
        {R"({"images": [{"path": "content/a.gif", "size": [10, 10]}]})", "path ends in .png or .jpg"},
        {R"({"images": [{"path": "content/a.png", "size": [10, 10], "background": "#12345"}]})", "is not #rgb"},
        {R"({"images": [{"path": "content/a.png", "size": [10, 10], "draw": [{"shape": "blob"}]}]})", "unknown shape 'blob'"},
        {R"({"images": [{"path": "content/a.png", "size": [10, 10], "draw": [{"shape": "rect", "radius": "big"}]}]})",
         "'radius' must be a number"},
        {R"({"images": [{"path": "content/a.png", "size": [10, 10]}, {"path": "content/a.png", "size": [5, 5]}]})",
         "is already made by"},
        {R"({"images": [{"path": "content/ui/x.png", "size": [4, 4]}, {"path": "studio/ui/x.png", "size": [4, 4]}]})",
         "'ui/x.png' would find both"},
        {R"({"images": [{"path": "studio/x.png", "size": [4, 4]}, {"path": "studio/ui/x.png", "size": [4, 4]}]})",
         "'x.png' would find both"},
        {R"({"sounds": [{"path": "sound/a.mp3", "silence": 1, "notes": [[440, 1]]}]})", "either 'notes' or 'silence'"},
        {R"({"sounds": [{"path": "sound/a.mp3", "notes": [[440, 0]]}]})", "a note lasts more than 0"},
        {R"({"images": [)", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        // Each case overwrites the one manifest, so a message can only come from the case named in
        // the trace.
        write("manifest/a.json", c.manifest);
        Result r = generate();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find("manifest/a.json"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(_dir / "out")) << "nothing is written from a bad manifest";
    }
}

// Layouts are compiled by flatc in a build step of their own: the generator
// only takes their names into its checks and its index.
TEST_F(AssetGenTest, CountsCompiledLayoutsInItsChecksAndIndexWithoutWritingThem)
{
    write("manifest/a.json", R"({"images": [{"path": "studio/ui/popup/box.png", "size": [4, 4]}]})");
    write("layouts/studio/popup.json", R"({"root": {"type": "Panel"}})");
    Result first = generate();
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_FALSE(fs::exists(out("studio/popup.csb"))) << "flatc writes it, not the generator";
    std::ifstream index(_dir / "index");
    std::set<std::string> indexed;
    for (std::string line; std::getline(index, line);) indexed.insert(line);
    // The index holds one path per line, relative to the output tree. Comparing sets leaves the
    // order of the lines open but catches a missing or an extra name.
    EXPECT_EQ(indexed, (std::set<std::string>{"studio/popup.csb", "studio/ui/popup/box.png"}));

    // What flatc wrote is left as it is by the next run...
    std::ofstream(out("studio/popup.csb")) << "compiled";
    ASSERT_EQ(generate().status, 0);
    std::ifstream compiled(out("studio/popup.csb"));
    std::string text;
    std::getline(compiled, text);
    EXPECT_EQ(text, "compiled");
    // ...and removed by the run after its source has gone.
    fs::remove(_dir / "layouts/studio/popup.json");
    ASSERT_EQ(generate().status, 0);
    EXPECT_FALSE(fs::exists(out("studio/popup.csb")));
    // The image is still in the manifest, so only the layout's output may go, not the folder they
    // share.
    EXPECT_TRUE(fs::exists(out("studio/ui/popup/box.png")));
}

TEST_F(AssetGenTest, RefusesLayoutSourcesThatWouldNotSitAtOnePlace)
{
    struct Case {
        std::vector<const char*> layouts;
        const char* message;
    };
    const Case cases[] = {
        {{"layouts/studio/bar.json", "layouts/studio/ui/bar.json"}, "'bar.csb' would find both"},
        {{"layouts/studio/popup.csb"}, "layout sources are .json files"},
        {{"layouts/other/popup.json"}, "must start with content/, studio/ or sound/"},
        {{"layouts/studio/table.json"}, "is already made by"},
    };
    // This file is there for every case but clashes only with the last one, where
    // studio/table.json would also give studio/table.csb.
    write("files/studio/table.csb", "a plain file of the same name");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Without this the layouts of the case before would still be there and could raise their
        // own message first.
        fs::remove_all(_dir / "layouts");
        for (const char* layout : c.layouts) write(layout, "{}");
        Result r = generate();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find("layouts/"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(_dir / "out"));
    }
}

} // namespace
