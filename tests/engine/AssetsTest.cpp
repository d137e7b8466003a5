// The asset tree the build makes: every file the manifests list is there and
// loads through the engine's own loaders without a log line, nothing else is
// there, every file sits at one place in the game's search paths, and the core
// scenes find every file they ask for.
#include "tests/support/TestEnv.h"

#include <nlohmann/json.hpp>

#if __has_include(<SDL2/SDL_mixer.h>)
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#define MAKEOVER_HAVE_MIXER 1
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

using namespace eng;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kGameSearchPaths = {"content/", "studio/", "sound/", "studio/ui/"};

fs::path sourceDir() { return testenv::sourceDir(); }

fs::path binaryDir() { return testenv::binaryDir(); }

fs::path treeDir() { return binaryDir() / "assets"; }

struct Listed {
    std::string path;
    int width = 0, height = 0; // images only
};

std::string withNumber(std::string pattern, long n)
{
    for (size_t at; (at = pattern.find("{n}")) != std::string::npos;) pattern.replace(at, 3, std::to_string(n));
    return pattern;
}

// The manifests' outputs, read here on their own rather than through the
// generator, so that a generator that drops or misnames a file is caught.
void readManifests(std::vector<Listed>& images, std::vector<Listed>& sounds)
{
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(sourceDir() / "assets" / "manifest"))
        if (e.path().extension() == ".json") files.push_back(e.path());
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        std::ifstream in(f);
        nlohmann::json doc = nlohmann::json::parse(in);
        for (const char* kind : {"images", "sounds"}) {
            if (!doc.contains(kind)) continue;
            for (const auto& e : doc[kind]) {
                long first = 1, last = 1;
                if (e.contains("range")) {
                    first = e["range"][0].get<long>();
                    last = e["range"][1].get<long>();
                }
                for (long n = first; n <= last; ++n) {
                    Listed l;
                    l.path = withNumber(e["path"].get<std::string>(), n);
                    if (std::strcmp(kind, "images") == 0) {
                        l.width = e["size"][0].get<int>();
                        l.height = e["size"][1].get<int>();
                        images.push_back(l);
                    } else {
                        sounds.push_back(l);
                    }
                }
            }
        }
    }
}

std::set<std::string> filesUnder(const fs::path& root, const std::vector<std::string>& tops)
{
    std::set<std::string> out;
    for (const auto& top : tops) {
        if (!fs::is_directory(root / top)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / top))
            if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).generic_string());
    }
    return out;
}

class AssetTreeTest : public testenv::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        FileUtils* files = FileUtils::getInstance();
        _oldRoot = files->getAssetRoot();
        _oldPaths = files->getSearchPaths();
        ASSERT_TRUE(fs::is_directory(treeDir())) << treeDir() << " is missing: build the 'assets' target";
        files->setAssetRoot(treeDir().string());
        files->setSearchPaths(kGameSearchPaths);
        readManifests(_images, _sounds);
    }
    void TearDown() override
    {
        FileUtils::getInstance()->setAssetRoot(_oldRoot);
        FileUtils::getInstance()->setSearchPaths(_oldPaths);
        EngineTest::TearDown();
    }

    std::vector<Listed> _images, _sounds;

private:
    std::string _oldRoot;
    std::vector<std::string> _oldPaths;
};

TEST_F(AssetTreeTest, EveryImageLoadsAtItsSizeWithoutALogLine)
{
    ASSERT_GE(_images.size(), 49u);
    TextureCache* cache = Director::getInstance()->getTextureCache();
    for (const Listed& l : _images) {
        SCOPED_TRACE(l.path);
        LogCapture capture;
        Image image;
        ASSERT_TRUE(image.initWithImageFile(l.path));
        EXPECT_EQ(image.getWidth(), l.width);
        EXPECT_EQ(image.getHeight(), l.height);
        bool drawn = false;
        for (size_t i = 3; i < image.getDataLen() && !drawn; i += 4) drawn = image.getData()[i] != 0;
        EXPECT_TRUE(drawn) << "the picture is fully transparent";

        Texture2D* texture = cache->addImage(l.path);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelsWide(), l.width);
        EXPECT_EQ(texture->getPixelsHigh(), l.height);
        EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    }
    cache->removeAllTextures();
}

// Reads the header of 16-bit PCM WAV data; empty when it is fine, else why not.
std::string checkWav(const std::vector<uint8_t>& b)
{
    auto u32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
    auto u16 = [&](size_t at) { return uint16_t(b[at] | b[at + 1] << 8); };
    if (b.size() < 44) return "shorter than a WAV header";
    if (std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return "no RIFF/WAVE header";
    if (u32(4) != b.size() - 8) return "the RIFF size does not match the file";
    if (std::memcmp(b.data() + 12, "fmt ", 4) != 0 || u32(16) != 16) return "no PCM format chunk";
    if (u16(20) != 1) return "not PCM";
    if (u16(22) < 1 || u16(22) > 2 || u16(34) != 16 || u32(24) == 0) return "not 16-bit mono or stereo";
    if (std::memcmp(b.data() + 36, "data", 4) != 0) return "no data chunk";
    if (u32(40) == 0 || u32(40) != b.size() - 44) return "the data size does not match the file";
    return "";
}

TEST_F(AssetTreeTest, EverySoundIsPcmWavThatTheMixerLoadsAsEffectAndMusic)
{
    ASSERT_FALSE(_sounds.empty());
    for (const Listed& l : _sounds) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(FileUtils::getInstance()->readFile(l.path, bytes)) << l.path;
        EXPECT_EQ(checkWav(bytes), "") << l.path;
    }
#ifdef MAKEOVER_HAVE_MIXER
    // The mixer tells WAV by its header whatever the name, but only when it is
    // handed the data: opened by file name it goes by the ".mp3" and fails.
    // So music is opened through an RWops.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(22050, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
    for (const Listed& l : _sounds) {
        std::string full = FileUtils::getInstance()->fullPathForFilename(l.path);
        Mix_Chunk* chunk = Mix_LoadWAV(full.c_str());
        EXPECT_NE(chunk, nullptr) << l.path << ": " << Mix_GetError();
        if (chunk) Mix_FreeChunk(chunk);
        Mix_Music* music = Mix_LoadMUS_RW(SDL_RWFromFile(full.c_str(), "rb"), 1);
        EXPECT_NE(music, nullptr) << l.path << ": " << Mix_GetError();
        if (music) {
            EXPECT_EQ(Mix_GetMusicType(music), MUS_WAV) << l.path;
            Mix_FreeMusic(music);
        }
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
#endif
}

TEST_F(AssetTreeTest, TheTreeHoldsWhatTheManifestsAndPlainFilesList)
{
    std::set<std::string> expected;
    for (const auto& l : _images) expected.insert(l.path);
    for (const auto& l : _sounds) expected.insert(l.path);
    fs::path plain = sourceDir() / "assets" / "files";
    for (const auto& f : filesUnder(plain, {"content", "studio", "sound"})) expected.insert(f);

    std::set<std::string> present = filesUnder(treeDir(), {"content", "studio", "sound"});
    std::vector<std::string> missing;
    std::set_difference(expected.begin(), expected.end(), present.begin(), present.end(), std::back_inserter(missing));
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << missing.front();
    // The generator's index names what it made (and removes on its next run):
    // nothing more and nothing less than the sources list.
    std::ifstream index(binaryDir() / "assetgen.index");
    std::set<std::string> indexed;
    for (std::string line; std::getline(index, line);) indexed.insert(line);
    EXPECT_EQ(indexed, expected);
}

TEST_F(AssetTreeTest, EveryFileSitsAtOnePlaceInTheSearchPaths)
{
    FileUtils* files = FileUtils::getInstance();
    for (const auto& path : filesUnder(treeDir(), {"content", "studio", "sound"})) {
        std::vector<std::string> names = {path};
        for (const auto& sp : kGameSearchPaths)
            if (path.rfind(sp, 0) == 0) names.push_back(path.substr(sp.size()));
        for (const auto& name : names) {
            int places = fs::is_regular_file(treeDir() / name);
            for (const auto& sp : kGameSearchPaths) places += fs::is_regular_file(treeDir() / sp / name);
            EXPECT_EQ(places, 1) << "'" << name << "' finds " << places << " files";
            EXPECT_TRUE(fs::equivalent(files->fullPathForFilename(name), treeDir() / path)) << name;
        }
    }
}

TEST_F(AssetTreeTest, TheCoreScenesFindEveryPictureAndSoundTheyAskFor)
{
    std::vector<std::string> asked = {
        // loading layer
        "content/loading/bg.png", "content/loading/loading.png", "content/loading/diban.png",
        "content/loading/gaoguang.png", "content/loading/yibanjindutiao.png",
        // home and map
        "content/bg/home/bg.png", "content/bg/map/1.png", "content/bg/map/2.png", "content/bg/map/3.png",
        "content/bg/map/4.png", "content/bg/map/others/good1.png", "content/bg/map/others/good2.png",
        "content/bg/map/others/bad1.png", "content/bg/map/others/bad2.png", "content/bg/map/others/nailtable.png",
        "content/bg/map/others/shine3.png",
        // dress-up chooser
        "ui/popup/popup_box.png", "ui/popup/text5.png", "ui/public/btn_close.png", "ui/popup/dress_bad.png",
        "ui/popup/dress_bad1.png", "ui/popup/dress_good.png", "ui/popup/dress_good1.png",
        // item grids' frames
        "content/border.png", "ui/item_border.png",
        // sounds and music
        "sound/slide_in.mp3", "sound/button_common2.mp3", "sound/ui/button_shop_pop.mp3", "sound/home/logo.mp3",
        "sound/map/nail.mp3", "sound/map/makeup.mp3", "sound/map/show.mp3", "sound/map/map_guide.mp3",
        "sound/bg/homemapphoto_bg.mp3", "sound/bg/make.mp3", "sound/bg/necklace.mp3"};
    for (int i = 1; i <= 49; ++i) asked.push_back(formatString("content/launcher/%d.png", i));
    for (const auto& name : asked) EXPECT_TRUE(FileUtils::getInstance()->isFileExist(name)) << name;
}

} // namespace
