// The asset tree the build makes: every file the manifests, plain files and
// layout sources list is there and loads through the engine's own loaders
// without a log line, nothing else is there, every file sits at one place in
// the game's search paths, and the core scenes find every file they ask for.
// The layouts, armatures and skeletons hold what the core scenes look up, and
// sit where those scenes expect them on every screen shape.
#include "tests/support/TestEnv.h"

#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/LayoutReader.h"
#include "engine/studio/SkeletonAtlas.h"
#include "engine/studio/SkeletonNode.h"
#include "engine/studio/SoundComponent.h"
#include "engine/studio/Timeline.h"
#include "engine/ui/UI.h"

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
#include <functional>
#include <map>
#include <regex>
#include <set>

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Each entry ends in a slash, so it can be put before a name or cut off a path as it is. Since
// "studio/ui/" lies within "studio/", a file there can be asked for by three names.
const std::vector<std::string> kGameSearchPaths = {"content/", "studio/", "sound/", "studio/ui/"};

fs::path sourceDir() { return testenv::sourceDir(); }

fs::path binaryDir() { return testenv::binaryDir(); }

fs::path treeDir() { return binaryDir() / "assets"; }

struct Listed {
    std::string path;
    // Sounds leave both at 0; only the image tests read them.
    int width = 0, height = 0; // images only
};

// Replaces every "{n}", so "content/{n}/{n}.png" with 3 gives "content/3/3.png". The loop ends
// because digits never form a new "{n}", and a pattern without one comes back unchanged.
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
    // An assertion here only leaves this function, but the failure is recorded as fatal, so when
    // SetUp is the caller the test body does not run.
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        std::ifstream in(f);
        nlohmann::json doc = nlohmann::json::parse(in);
        for (const char* kind : {"images", "sounds"}) {
            if (!doc.contains(kind)) continue;
            for (const auto& e : doc[kind]) {
                // An entry without a range goes through the loop once; the number 1 then has no
                // effect on a path that has no "{n}".
                long first = 1, last = 1;
                if (e.contains("range")) {
                    first = e["range"][0].get<long>();
                    last = e["range"][1].get<long>();
                }
                // Both ends of the range count: [1, 3] lists three files.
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

// The compiled layouts the sources make: layouts/<path>.json gives <path>.csb.
std::vector<std::string> layoutOutputs()
{
    std::vector<std::string> out;
    fs::path dir = sourceDir() / "assets" / "layouts";
    // A missing folder gives an empty list, which the callers turn into a failure themselves.
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name[0] == '.' || e.path().extension() != ".json") continue;
        std::string rel = fs::relative(e.path(), dir).generic_string();
        // Cuts the five characters of ".json": "studio/popup.json" becomes "studio/popup.csb".
        out.push_back(rel.substr(0, rel.size() - 5) + ".csb");
    }
    // Directory iteration has no fixed order; sorting makes the tests go through the layouts in
    // the same order on every machine.
    std::sort(out.begin(), out.end());
    return out;
}

// Returns paths relative to the root with forward slashes, the form the manifests use, so the sets
// can be compared directly. A top folder that does not exist adds nothing.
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
        // The old root and paths are saved before the first assertion: TearDown runs even after
        // SetUp fails, and it puts back whatever these members hold.
        _oldRoot = files->getAssetRoot();
        _oldPaths = files->getSearchPaths();
        ASSERT_TRUE(fs::is_directory(treeDir())) << treeDir() << " is missing: build the 'assets' target";
        files->setAssetRoot(treeDir().string());
        files->setSearchPaths(kGameSearchPaths);
        readManifests(_images, _sounds);
    }
    void TearDown() override
    {
        // The file settings belong to a shared object, so without this step later tests would look
        // for their files in the asset tree.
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
    // A lower limit on the count, so the loop cannot pass by having little or nothing to check.
    ASSERT_GE(_images.size(), 49u);
    TextureCache* cache = Director::getInstance()->getTextureCache();
    for (const Listed& l : _images) {
        SCOPED_TRACE(l.path);
        // A new capture for each file ties a log line to the path in the trace.
        LogCapture capture;
        Image image;
        ASSERT_TRUE(image.initWithImageFile(l.path));
        EXPECT_EQ(image.getWidth(), l.width);
        EXPECT_EQ(image.getHeight(), l.height);
        bool drawn = false;
        // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. The loop
        // stops at the first pixel that shows anything.
        for (size_t i = 3; i < image.getDataLen() && !drawn; i += 4) drawn = image.getData()[i] != 0;
        EXPECT_TRUE(drawn) << "the picture is fully transparent";

        // The picture is loaded a second time through the texture cache, which is checked for the
        // same size and for the same silence in the log.
        Texture2D* texture = cache->addImage(l.path);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelsWide(), l.width);
        EXPECT_EQ(texture->getPixelsHigh(), l.height);
        // The message after an expectation is only built when it fails, so front() is not reached
        // with an empty list.
        EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    }
    cache->removeAllTextures();
}

// Reads the header of 16-bit PCM WAV data; empty when it is fine, else why not.
std::string checkWav(const std::vector<uint8_t>& b)
{
    // WAV numbers are little-endian, so the bytes are put together by hand and the result does not
    // depend on the machine: 10 00 00 00 in hex gives 16.
    auto u32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
    auto u16 = [&](size_t at) { return uint16_t(b[at] | b[at + 1] << 8); };
    // Has to come first: the checks below read up to byte 43 without looking at the size again.
    if (b.size() < 44) return "shorter than a WAV header";
    if (std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return "no RIFF/WAVE header";
    // The RIFF size leaves out the eight bytes of its own tag and size field. A file with 2000
    // bytes of samples is 2044 long and says 2036 here.
    if (u32(4) != b.size() - 8) return "the RIFF size does not match the file";
    // Only the plain 16-byte format chunk is accepted. It starts at 12 and takes 8 + 16 bytes,
    // which is why the data chunk must be at 36 and the samples at 44.
    if (std::memcmp(b.data() + 12, "fmt ", 4) != 0 || u32(16) != 16) return "no PCM format chunk";
    if (u16(20) != 1) return "not PCM";
    if (u16(22) < 1 || u16(22) > 2 || u16(34) != 16 || u32(24) == 0) return "not 16-bit mono or stereo";
    if (std::memcmp(b.data() + 36, "data", 4) != 0) return "no data chunk";
    // The samples must fill the rest of the file exactly, so a cut-off file, an empty one or one
    // with further chunks is refused.
    if (u32(40) == 0 || u32(40) != b.size() - 44) return "the data size does not match the file";
    return "";
}

// The length test comes first because the subtraction would wrap round for a shorter name; a bare
// ".mp3" does not count.
bool isMp3Name(const std::string& path) { return path.size() > 4 && path.compare(path.size() - 4, 4, ".mp3") == 0; }

// MPEG audio frames from the first byte (or an ID3 tag before them).
std::string checkMp3(const std::vector<uint8_t>& b)
{
    if (b.size() < 200) return "too short for MP3 frames";
    // With a tag in front, the first frame is further on, and the data is accepted without
    // searching for it.
    if (std::memcmp(b.data(), "ID3", 3) == 0) return "";
    // Looks at sync and layer bits only: 0xFB & 0xE6 is 0xE2 for layer III, while a layer II byte
    // such as 0xFD gives 0xE4 and is refused.
    if (b[0] != 0xFF || (b[1] & 0xE6) != 0xE2) return "no MPEG layer III frame header";
    return "";
}

TEST_F(AssetTreeTest, EverySoundHoldsWhatItsNameSaysAndTheMixerLoadsItAsEffectAndMusic)
{
    ASSERT_FALSE(_sounds.empty());
    for (const Listed& l : _sounds) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(FileUtils::getInstance()->readFile(l.path, bytes)) << l.path;
        // Comparing the reason with an empty string prints that reason when a file is refused.
        EXPECT_EQ(isMp3Name(l.path) ? checkMp3(bytes) : checkWav(bytes), "") << l.path;
    }
#ifdef MAKEOVER_HAVE_MIXER
    // Opened through a stream, as the game's mixer back end opens both.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(22050, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
    for (const Listed& l : _sounds) {
        std::string full = FileUtils::getInstance()->fullPathForFilename(l.path);
        // The last argument makes the mixer close the stream, whether or not loading works. That
        // is why the music below opens a stream of its own.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(full.c_str(), "rb"), 1);
        EXPECT_NE(chunk, nullptr) << l.path << ": " << Mix_GetError();
        if (chunk) Mix_FreeChunk(chunk);
        Mix_Music* music = Mix_LoadMUS_RW(SDL_RWFromFile(full.c_str(), "rb"), 1);
        EXPECT_NE(music, nullptr) << l.path << ": " << Mix_GetError();
        if (music) {
            // Loading alone would also accept WAV data under an ".mp3" name, so the type the mixer
            // recognised is compared with the name.
            EXPECT_EQ(Mix_GetMusicType(music), isMp3Name(l.path) ? MUS_MP3 : MUS_WAV) << l.path;
            Mix_FreeMusic(music);
        }
    }
    // Comes after the loop, in which each chunk and piece of music is freed while the mixer is
    // still open.
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
#endif
}

TEST_F(AssetTreeTest, TheTreeHoldsWhatTheManifestsPlainFilesAndLayoutsList)
{
    std::set<std::string> expected;
    for (const auto& l : _images) expected.insert(l.path);
    for (const auto& l : _sounds) expected.insert(l.path);
    fs::path plain = sourceDir() / "assets" / "files";
    for (const auto& f : filesUnder(plain, {"content", "studio", "sound"})) expected.insert(f);
    std::vector<std::string> layouts = layoutOutputs();
    // Without a layout in the list, the comparisons below would say nothing about them.
    ASSERT_FALSE(layouts.empty());
    expected.insert(layouts.begin(), layouts.end());

    std::set<std::string> present = filesUnder(treeDir(), {"content", "studio", "sound"});
    std::vector<std::string> missing;
    // set_difference needs both ranges sorted, which std::set gives. What is left is what the
    // sources list but the tree lacks.
    std::set_difference(expected.begin(), expected.end(), present.begin(), present.end(), std::back_inserter(missing));
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << missing.front();
    // The generator's index names what the build made (and removes on its next
    // run once the source is gone): nothing more and nothing less than the
    // sources list. Layouts are in it too, though flatc writes them.
    std::ifstream index(binaryDir() / "assetgen.index");
    std::set<std::string> indexed;
    for (std::string line; std::getline(index, line);) indexed.insert(line);
    // Equality works both ways: it catches an output the index forgot and an entry whose source no
    // longer exists.
    EXPECT_EQ(indexed, expected);
}

TEST_F(AssetTreeTest, EveryFileSitsAtOnePlaceInTheSearchPaths)
{
    FileUtils* files = FileUtils::getInstance();
    for (const auto& path : filesUnder(treeDir(), {"content", "studio", "sound"})) {
        // Collects the names a file can be asked for by. "studio/ui/popup/a.png" gives itself,
        // "ui/popup/a.png" and "popup/a.png".
        std::vector<std::string> names = {path};
        for (const auto& sp : kGameSearchPaths)
            if (path.rfind(sp, 0) == 0) names.push_back(path.substr(sp.size()));
        for (const auto& name : names) {
            // The tree's root counts as a place too, because a full path such as "studio/a.png" is
            // found there. Each check adds 0 or 1, so 2 or more means that the name is ambiguous.
            int places = fs::is_regular_file(treeDir() / name);
            for (const auto& sp : kGameSearchPaths) places += fs::is_regular_file(treeDir() / sp / name);
            EXPECT_EQ(places, 1) << "'" << name << "' finds " << places << " files";
            // Asks the engine for the same name. equivalent compares the files themselves, so a
            // different spelling of one path does not matter.
            EXPECT_TRUE(fs::equivalent(files->fullPathForFilename(name), treeDir() / path)) << name;
        }
    }
}

// The buildings of the map street as the map places them: design position in
// the strip, scale, and the skeleton name behind "animation/map/%s.json".
struct Building {
    // Without an extension, because the same name leads to both the .json and the .atlas file.
    const char* skeleton;
    Vec2 position;
    float scale;
};
const Building kMapBuildings[] = {
    {"nail/skeleton", {1346.26f, 308.62f}, 0.8f},         {"makeup/skeleton", {418.93f, 338.49f}, 0.8f},
    {"dressupwomen/skeleton", {906.09f, 569.97f}, 0.9f}, {"dress/skeleton", {980.68f, 569.97f}, 0.9f},
    {"photo/skeleton", {1794.1f, 437.0f}, 0.8f},
};
const char* const kMapGlows[] = {"shine/shine3/skeleton", "shine/shine2/skeleton"};

TEST_F(AssetTreeTest, TheCoreScenesFindEveryFileTheyAskFor)
{
    // The names are spelled as the scenes ask for them: some with their top folder, others such as
    // "ui/popup/popup_box.png" that are only found through a search path.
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
        "sound/bg/homemapphoto_bg.mp3", "sound/bg/make.mp3", "sound/bg/necklace.mp3",
        // layouts: the dialog, the top bar (also by its bare name), home, the map's empty screen
        "studio/popup.csb", "studio/btn.csb", "studio/btn_5.csb", "btn.csb", "btn_5.csb", "studio/home_play.csb",
        "studio/home_logo.csb", "studio/empty.csb",
        // the play armature
        "animation/home/PLAY_Animation.ExportJson"};
    for (int i = 1; i <= 49; ++i) asked.push_back(formatString("content/launcher/%d.png", i));
    for (const Building& b : kMapBuildings) {
        asked.push_back(formatString("animation/map/%s.json", b.skeleton));
        asked.push_back(formatString("animation/map/%s.atlas", b.skeleton));
    }
    for (const char* glow : kMapGlows) {
        asked.push_back(formatString("animation/map/%s.json", glow));
        asked.push_back(formatString("animation/map/%s.atlas", glow));
    }
    // An expectation rather than an assertion, so one run reports every missing file and not just
    // the first.
    for (const auto& name : asked) EXPECT_TRUE(FileUtils::getInstance()->isFileExist(name)) << name;
}

// The core game's own sources: the top of Classes/, manage/ and util/, and its
// files in the folders it shares with the activities.
std::vector<fs::path> coreGameSources()
{
    std::vector<fs::path> out;
    fs::path classes = sourceDir() / "Classes";
    auto isSource = [](const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".h"; };
    if (!fs::is_directory(classes)) return out;
    // Not recursive on purpose: the folders below Classes also hold the activities' sources, and
    // those are not part of the core game. Only the two folders named next are searched in depth.
    for (const auto& e : fs::directory_iterator(classes))
        if (e.is_regular_file() && isSource(e.path())) out.push_back(e.path());
    for (const char* folder : {"manage", "util"})
        if (fs::is_directory(classes / folder))
            for (const auto& e : fs::recursive_directory_iterator(classes / folder))
                if (e.is_regular_file() && isSource(e.path())) out.push_back(e.path());
    // These lie in folders shared with the activities and so are named one by one. Each is tried
    // with both extensions, and one that does not exist is skipped.
    for (const char* stem : {"scene/LaunchScene", "scene/HomeScene", "scene/MapScene", "scene/LoadingScene",
                             "scene/LoadingLayerBase", "scene/AdsLayer", "myComponent/CycleScrollView",
                             "nailpreset/core/StageHelper"})
        for (const char* ext : {".cpp", ".h"})
            if (fs::is_regular_file(classes / (std::string(stem) + ext))) out.push_back(classes / (std::string(stem) + ext));
    return out;
}

TEST_F(AssetTreeTest, EveryFileNameWrittenInTheCoreGamesSourcesIsInTheTree)
{
    // Named by the core game but made with another activity's assets.
    const std::set<std::string> madeElsewhere = {
        "studio/animation/dress/dress_hair.ExportJson", // the wardrobe's hair; only dropped by a clean-up nothing calls
    };
    std::vector<fs::path> sources = coreGameSources();
    ASSERT_FALSE(sources.empty());
    // A whole file name in quotes; names built with a format ("%d") are checked above.
    const std::regex literal(R"re("([^"%\\\s]+\.(png|jpg|csb|json|ExportJson|atlas|plist|mp3|wav|csv))")re");
    size_t names = 0;
    for (const auto& source : sources) {
        std::ifstream in(source);
        for (std::string line; std::getline(in, line);) {
            size_t first = line.find_first_not_of(" \t");
            // Skips lines that are wholly a comment, since code that is commented out may name
            // files that no longer exist. An indented comment is recognised by its first character
            // that is not a blank or a tab.
            if (first != std::string::npos && line.compare(first, 2, "//") == 0) continue;
            // One line can name several files, so it steps through all matches. The iterators
            // point into the line, which must stay unchanged meanwhile.
            for (std::sregex_iterator m(line.begin(), line.end(), literal), end; m != end; ++m) {
                std::string name = (*m)[1].str();
                if (madeElsewhere.count(name)) continue;
                ++names;
                EXPECT_TRUE(FileUtils::getInstance()->isFileExist(name)) << source.filename().string() << ": " << name;
            }
        }
    }
    // Guards against a pass in which the pattern matched nothing at all.
    EXPECT_GT(names, 0u);
}

// Visits a node before its children, and goes down the whole tree below it.
void walk(Node* node, const std::function<void(Node*)>& visit)
{
    visit(node);
    for (Node* child : node->getChildren()) walk(child, visit);
}

// The slack absorbs rounding in scaled positions: by default an edge at 640.4 still lies within
// 640, while one at 640.6 does not.
bool inside(const Rect& inner, const Rect& outer, float slack = 0.5f)
{
    return inner.getMinX() >= outer.getMinX() - slack && inner.getMaxX() <= outer.getMaxX() + slack &&
           inner.getMinY() >= outer.getMinY() - slack && inner.getMaxY() <= outer.getMaxY() + slack;
}

// The comparisons are strict, so two boxes that share an edge, one ending at 100 and the other
// starting there, are not apart.
bool apart(const Rect& a, const Rect& b)
{
    return a.getMaxX() < b.getMinX() || b.getMaxX() < a.getMinX() || a.getMaxY() < b.getMinY() ||
           b.getMaxY() < a.getMinY();
}

std::string describe(const Rect& r)
{
    return formatString("(%.1f, %.1f)-(%.1f, %.1f)", r.getMinX(), r.getMinY(), r.getMaxX(), r.getMaxY());
}

// Loads a layout as the kit does: sized to the screen, laid out, on a running
// scene with its timeline running on its root.
struct LoadedLayout {
    // Both pointers stay null when loading fails, so tests assert on them before calling find or
    // playThrough, which use them unchecked.
    ui::Widget* root = nullptr;
    Timeline* timeline = nullptr;

    Node* find(const std::string& name) const { return ui::Helper::findNodeByName(root, name); }
    // Plays an animation to its end; the count of last-frame calls it made.
    int playThrough(const std::string& name)
    {
        int ends = 0;
        // The callback holds a reference to a local counter, so it must be cleared before this
        // function returns.
        timeline->setLastFrameCallFunc([&ends] { ++ends; });
        timeline->play(name, false);
        Timeline::AnimationInfo info = timeline->getAnimationInfo(name);
        // Turns frames into seconds and adds a tenth so that the last frame is surely passed: 30
        // frames at 60 per second tick for 0.6 s. The cast keeps the division from dropping
        // fractions.
        testenv::tick(double(info.endFrame - info.startFrame) / timeline->getFrameRate() + 0.1);
        timeline->clearLastFrameCallFunc();
        return ends;
    }
};

LoadedLayout loadLayout(const std::string& file, const Size& screen, Scene* scene)
{
    LoadedLayout l;
    Node* node = LayoutReader::createNode(file);
    l.root = dynamic_cast<ui::Widget*>(node);
    // A root that is not a widget cannot be sized to the screen, so it is reported like a file
    // that did not load, with a null root.
    if (!l.root) return l;
    // The size has to be set before the layout pass, which places the children by the size of
    // their root.
    l.root->setContentSize(screen);
    ui::Helper::doLayout(l.root);
    scene->addChild(l.root);
    l.timeline = LayoutReader::createTimeline(file);
    // The timeline is run as an action on the root, which makes it advance with the ticks of the
    // running scene.
    if (l.timeline) l.root->runAction(l.timeline);
    return l;
}

// From 4:3 (720x960) through 3:2 (640x960) to longer than 2:1 (640x1386). The width stays 640 on
// the tall shapes and the height 960 on the wide one.
const Size kScreenShapes[] = {{640, 960}, {640, 1138}, {640, 1386}, {720, 960}};

enum class Kind { Button, CheckBox };
using Widgets = std::vector<std::pair<std::string, Kind>>;
// Shared by four entries below and by the fold test, which also takes the expected number of
// buttons from its size.
const Widgets kTopBarWidgets = {{"btn_home", Kind::Button},    {"btn_map", Kind::Button},
                                {"btn_rate", Kind::Button},    {"btn_more", Kind::Button},
                                {"btn_Unfold", Kind::CheckBox}, {"btn_music", Kind::CheckBox}};

// What the core scenes look up in their layouts. `sounding` are the widgets
// whose "<name>_Audio" sound the kit plays after a tap: only those where the
// game plays no click of its own, so that no tap sounds twice.
struct LayoutUse {
    std::string file;
    // The full list of what may take a touch, not just a selection: an empty list means that
    // nothing in the layout may.
    Widgets widgets;
    std::vector<std::string> animations;
    std::set<std::string> sounding;
};
// The top bars appear twice because they are also asked for by bare name, and that goes through
// the search paths.
const LayoutUse kLayoutUses[] = {
    {"studio/popup.csb", {{"btn_yes", Kind::Button}, {"btn_no", Kind::Button}}, {"in", "out"}, {}},
    {"studio/btn_5.csb", kTopBarWidgets, {"in", "out"}, {"btn_music"}},
    {"btn_5.csb", kTopBarWidgets, {"in", "out"}, {"btn_music"}},
    {"studio/btn.csb", kTopBarWidgets, {"in", "out"}, {"btn_music"}},
    {"btn.csb", kTopBarWidgets, {"in", "out"}, {"btn_music"}},
    {"studio/home_play.csb", {{"home_btn_play", Kind::Button}}, {"in", "standby"}, {}},
    {"studio/home_logo.csb", {}, {"in", "standby"}, {}},
    {"studio/empty.csb", {}, {}, {}},
};

TEST_F(AssetTreeTest, EveryLayoutLoadsWithItsTimelineWithoutALogLine)
{
    std::vector<std::string> layouts = layoutOutputs();
    ASSERT_FALSE(layouts.empty());
    for (const auto& file : layouts) {
        SCOPED_TRACE(file);
        LogCapture capture;
        Node* root = LayoutReader::createNode(file);
        ASSERT_NE(root, nullptr);
        // Checked here for every layout, including those no core scene is listed for.
        EXPECT_NE(dynamic_cast<ui::Widget*>(root), nullptr) << "the kit sizes the root to the screen: a widget";
        Timeline* timeline = LayoutReader::createTimeline(file);
        EXPECT_NE(timeline, nullptr);
        EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    }
}

TEST_F(AssetTreeTest, TheLayoutsHoldTheWidgetsAndAnimationsTheCoreScenesUse)
{
    for (const LayoutUse& use : kLayoutUses) {
        SCOPED_TRACE(use.file);
        Scene* scene = Scene::create();
        testenv::runScene(scene);
        // Starts before loading and is read after the animations, so a warning from either fails
        // the test.
        LogCapture capture;
        LoadedLayout l = loadLayout(use.file, {640, 960}, scene);
        ASSERT_NE(l.root, nullptr);
        ASSERT_NE(l.timeline, nullptr);

        std::set<std::string> expectTouchable;
        for (const auto& [name, kind] : use.widgets) {
            Node* n = l.find(name);
            ASSERT_NE(n, nullptr) << name;
            if (kind == Kind::Button) EXPECT_NE(dynamic_cast<ui::Button*>(n), nullptr) << name << " is a button";
            else EXPECT_NE(dynamic_cast<ui::CheckBox*>(n), nullptr) << name << " is a check box";
            expectTouchable.insert(name);
        }
        // Nothing but the widgets the game handles takes a touch, so a full-screen
        // root or a picture in front never swallows a tap meant for a button.
        std::set<std::string> touchable, sounding;
        // An assertion inside this function only ends the visit to one node; the walk goes on to
        // the others.
        walk(l.root, [&](Node* n) {
            // Both flags must be set for a widget to count, so a disabled one is left out even if
            // its touch flag is on.
            if (auto* w = dynamic_cast<ui::Widget*>(n); w && w->isTouchEnabled() && w->isEnabled())
                touchable.insert(w->getName());
            if (auto* sound = dynamic_cast<SoundComponent*>(n)) {
                ASSERT_NE(sound->getParent(), nullptr);
                // The sound is tied to its widget by name alone: a sound below "btn_music" has to
                // be called "btn_music_Audio".
                EXPECT_EQ(sound->getName(), sound->getParent()->getName() + "_Audio");
                EXPECT_TRUE(FileUtils::getInstance()->isFileExist(sound->getSoundFile())) << sound->getSoundFile();
                sounding.insert(sound->getParent()->getName());
            }
        });
        // Compares whole sets: an extra widget that takes touches fails just as a button that does
        // not.
        EXPECT_EQ(touchable, expectTouchable);
        EXPECT_EQ(sounding, use.sounding);

        for (const auto& name : use.animations) {
            ASSERT_TRUE(l.timeline->isAnimationInfoExists(name)) << name;
            // A count of 0 would mean that the end was not reached, and 2 or more that the
            // animation repeats.
            EXPECT_EQ(l.playThrough(name), 1) << name << " reaches its last frame once";
            EXPECT_FALSE(l.timeline->isPlaying()) << name;
        }
        EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    }
}

TEST_F(AssetTreeTest, TheTopBarUnfoldsAndFoldsAtTheTopOfEveryScreenShapeClearOfTheRightEdgeColumn)
{
    for (const char* file : {"studio/btn_5.csb", "studio/btn.csb"}) {
        for (const Size& screen : kScreenShapes) {
            SCOPED_TRACE(formatString("%s on %.0fx%.0f", file, screen.width, screen.height));
            Scene* scene = Scene::create();
            testenv::runScene(scene);
            LoadedLayout bar = loadLayout(file, screen, scene);
            ASSERT_NE(bar.root, nullptr);
            ASSERT_NE(bar.timeline, nullptr);
            const Rect screenRect(0, 0, screen.width, screen.height);
            // Works out afresh which top bar widgets are visible each time it is called, so the
            // same check serves the folded and the unfolded bar.
            auto shown = [&] {
                std::set<std::string> names;
                for (const auto& [name, kind] : kTopBarWidgets)
                    if (bar.find(name)->isVisibleInTree()) names.insert(name);
                return names;
            };

            // The activities keep a column down the right edge for their own buttons
            // (the nail editor's done in the very corner, the widest 130 points, 10 in).
            const float column = screen.width - 140;
            // Folded at first: only the fold/unfold switch, at the top, left of that column.
            Node* unfold = bar.find("btn_Unfold");
            ASSERT_NE(unfold, nullptr);
            EXPECT_EQ(shown(), std::set<std::string>{"btn_Unfold"});
            // Measured before any animation has played and kept for comparison with the place of
            // the switch once the bar is open.
            Rect corner = testenv::worldBox(unfold);
            EXPECT_TRUE(inside(corner, screenRect)) << describe(corner);
            EXPECT_LE(screen.height - corner.getMaxY(), 60) << describe(corner);
            EXPECT_LE(corner.getMaxX(), column) << describe(corner);
            // Together with the line before, this keeps the right edge of the switch within 60
            // points of the column: 440 to 500 on a 640 wide screen, 520 to 580 on a 720 wide one.
            EXPECT_GE(corner.getMaxX(), column - 60) << describe(corner);

            // Unfolded: every button on the screen, none over another.
            EXPECT_EQ(bar.playThrough("in"), 1);
            EXPECT_EQ(shown().size(), kTopBarWidgets.size());
            for (size_t i = 0; i < kTopBarWidgets.size(); ++i) {
                Rect a = testenv::worldBox(bar.find(kTopBarWidgets[i].first));
                EXPECT_TRUE(inside(a, screenRect)) << kTopBarWidgets[i].first << " " << describe(a);
                EXPECT_LE(a.getMaxX(), column) << kTopBarWidgets[i].first << " " << describe(a);
                // Starting at i + 1 compares each pair once and no button with itself; six buttons
                // make 15 pairs.
                for (size_t j = i + 1; j < kTopBarWidgets.size(); ++j) {
                    Rect b = testenv::worldBox(bar.find(kTopBarWidgets[j].first));
                    EXPECT_TRUE(apart(a, b)) << kTopBarWidgets[i].first << " " << describe(a) << " overlaps "
                                             << kTopBarWidgets[j].first << " " << describe(b);
                }
            }
            EXPECT_NEAR(testenv::worldBox(unfold).getMinX(), corner.getMinX(), 0.01) << "the switch stays where it was";
            EXPECT_NEAR(testenv::worldBox(unfold).getMinY(), corner.getMinY(), 0.01);

            // The map hides its own map button; folding and unfolding again keeps it hidden.
            bar.find("btn_map")->setVisible(false);
            EXPECT_EQ(bar.playThrough("out"), 1);
            EXPECT_EQ(shown(), std::set<std::string>{"btn_Unfold"});
            bar.playThrough("in");
            EXPECT_FALSE(bar.find("btn_map")->isVisibleInTree());
            EXPECT_EQ(shown().size(), kTopBarWidgets.size() - 1);
        }
    }
}

TEST_F(AssetTreeTest, TheDialogAndTheHomeScreenSitWhereTheScenesExpectOnEveryScreenShape)
{
    // Data left by another test would otherwise stay registered. One load is enough for all screen
    // shapes, since the armature data does not depend on the screen.
    ArmatureDataManager::getInstance()->removeAll();
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo("animation/home/PLAY_Animation.ExportJson"));
    for (const Size& screen : kScreenShapes) {
        SCOPED_TRACE(formatString("%.0fx%.0f", screen.width, screen.height));
        const Rect screenRect(0, 0, screen.width, screen.height);
        Scene* scene = Scene::create();
        testenv::runScene(scene);

        // The dialog, once in: the panel on the screen with both answers on it, apart, and the question fits its box.
        LoadedLayout popup = loadLayout("studio/popup.csb", screen, scene);
        ASSERT_NE(popup.root, nullptr);
        popup.playThrough("in");
        // Taken after "in" has ended, so these are the resting places and not those on the way.
        Rect panel = testenv::worldBox(popup.find("popup_bg"));
        Rect yes = testenv::worldBox(popup.find("btn_yes")), no = testenv::worldBox(popup.find("btn_no"));
        EXPECT_TRUE(inside(panel, screenRect)) << describe(panel);
        EXPECT_TRUE(inside(yes, panel)) << describe(yes);
        EXPECT_TRUE(inside(no, panel)) << describe(no);
        EXPECT_TRUE(apart(yes, no));
        auto* question = dynamic_cast<ui::Text*>(popup.find("text_content"));
        ASSERT_NE(question, nullptr);
        // The fit measured below depends on this wording: a longer question would have to be
        // checked against its box again.
        EXPECT_EQ(question->getString(), "Are you sure you want to exit this game?");
        // Compares the size of the drawn text with the size of the box set for it in the layout,
        // so a text too long for its box is noticed.
        Size said = question->getVirtualRendererSize();
        EXPECT_LE(said.width, question->getContentSize().width);
        EXPECT_LE(said.height, question->getContentSize().height);
        EXPECT_TRUE(apart(testenv::worldBox(question), yes) && apart(testenv::worldBox(question), no));
        // The dialog goes before the home layouts are loaded, so only they are left on the scene.
        // Its pointers are not used after this.
        popup.root->removeFromParent();

        // Home: the play button on the play armature, which the scene puts at the
        // design centre; the logo above both, on the screen.
        LoadedLayout play = loadLayout("studio/home_play.csb", screen, scene);
        LoadedLayout logo = loadLayout("studio/home_logo.csb", screen, scene);
        ASSERT_NE(play.root, nullptr);
        ASSERT_NE(logo.root, nullptr);
        play.playThrough("in");
        logo.playThrough("in");
        Armature* armature = Armature::create("PLAY_Animation");
        ASSERT_NE(armature, nullptr);
        // The middle of the screen, for example (320, 480) on 640x960.
        armature->setPosition(Vec2(screen.width / 2, screen.height / 2));
        scene->addChild(armature);
        // The armature hangs directly on the scene, so its bounding box can be compared with the
        // world boxes of the widgets.
        Rect picture = armature->getBoundingBox();
        Rect button = testenv::worldBox(play.find("home_btn_play"));
        Rect logoRect = testenv::worldBox(logo.find("logo"));
        // Only the middle of the button has to lie on the picture; the button's edges may reach
        // beyond it.
        EXPECT_TRUE(picture.containsPoint(Vec2(button.getMidX(), button.getMidY())))
            << describe(button) << " not on " << describe(picture);
        EXPECT_TRUE(inside(button, screenRect)) << describe(button);
        EXPECT_TRUE(inside(logoRect, screenRect)) << describe(logoRect);
        // Strictly greater, so the logo's lower edge may not even touch the top of the picture.
        EXPECT_GT(logoRect.getMinY(), picture.getMaxY()) << describe(logoRect) << " over " << describe(picture);
    }
}

TEST_F(AssetTreeTest, EveryArmatureLoadsAndPlaysEachMovementWithoutALogLine)
{
    std::vector<std::string> files;
    for (const auto& path : filesUnder(treeDir(), {"studio"}))
        if (fs::path(path).extension() == ".ExportJson") files.push_back(path.substr(std::strlen("studio/")));
    ASSERT_FALSE(files.empty());
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    Scene* scene = Scene::create();
    testenv::runScene(scene);
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        LogCapture capture;
        // Empties the manager before each file, so the list of names that follows holds only the
        // armatures of this file.
        manager->removeAll();
        ASSERT_TRUE(manager->addArmatureFileInfo(file));
        for (const auto& name : manager->getArmatureNames()) {
            SCOPED_TRACE(name);
            Armature* armature = Armature::create(name);
            ASSERT_NE(armature, nullptr);
            scene->addChild(armature);
            for (Bone* bone : armature->getBones()) {
                // A negative index means that the bone shows nothing at the moment, so there is no
                // node to measure.
                if (bone->getCurrentDisplayIndex() < 0) continue;
                Node* shown = bone->getDisplayRenderNode();
                ASSERT_NE(shown, nullptr) << bone->getName();
                // The product is 0 when either side is 0, so one check covers width and height.
                EXPECT_GT(shown->getContentSize().width * shown->getContentSize().height, 0) << bone->getName();
            }
            for (const MovementData& movement : armature->getArmatureData()->movements) {
                armature->getAnimation()->play(movement.name);
                // Runs a little longer than one pass of the movement. By then a movement that does
                // not loop must have stopped and a looping one must still be playing, which the
                // next line compares with the data.
                testenv::tick(movement.duration / armature->getArmatureData()->frameRate + 0.1);
                EXPECT_EQ(armature->getAnimation()->isPlaying(), movement.loop) << movement.name;
            }
            armature->removeFromParent();
        }
        EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    }
    manager->removeAll();
}

TEST_F(AssetTreeTest, ThePlayArmatureHasTheLoopingMovementTheHomeScenePlays)
{
    ArmatureDataManager::getInstance()->removeAll();
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo("animation/home/PLAY_Animation.ExportJson"));
    Armature* armature = Armature::create("PLAY_Animation");
    ASSERT_NE(armature, nullptr);
    const MovementData* movement = armature->getArmatureData()->getMovement("Animation1");
    ASSERT_NE(movement, nullptr);
    EXPECT_TRUE(movement->loop) << "the home scene plays it with its own loop setting, for as long as it shows";
    // The scene places its origin at the design centre: the picture is centred on it.
    Rect box = armature->getBoxInArmatureSpace();
    // The 20 points of leeway allow for a picture that is slightly uneven around its origin.
    EXPECT_NEAR(box.getMidX(), 0, 20) << describe(box);
    EXPECT_NEAR(box.getMidY(), 0, 20) << describe(box);
    ArmatureDataManager::getInstance()->removeAll();
}

TEST_F(AssetTreeTest, EverySkeletonLoadsAndDrawsEverySlotWithoutALogLine)
{
    std::vector<std::string> skeletons;
    // Takes every atlas in the tree and cuts "studio/" and the six characters of ".atlas", which
    // leaves "animation/map/nail/skeleton", the stem shared by both files.
    for (const auto& path : filesUnder(treeDir(), {"studio"}))
        if (fs::path(path).extension() == ".atlas")
            skeletons.push_back(path.substr(std::strlen("studio/"), path.size() - std::strlen("studio/") - 6));
    // Five buildings and two glows make seven. A skeleton that is added or dropped without a
    // change to those tables fails here.
    ASSERT_EQ(skeletons.size(), std::size(kMapBuildings) + std::size(kMapGlows));
    Scene* scene = Scene::create();
    testenv::runScene(scene);
    for (const auto& name : skeletons) {
        SCOPED_TRACE(name);
        LogCapture capture;
        // Every region lies on its page.
        std::string text = FileUtils::getInstance()->getStringFromFile(name + ".atlas");
        auto atlas = parseSkeletonAtlas(text, name + ".atlas");
        ASSERT_NE(atlas, nullptr);
        for (const AtlasRegion& region : atlas->regions) {
            Image page;
            // The atlas names its page images relative to its own folder. The + 1 keeps the slash,
            // and for a name without one it turns "not found" into 0, an empty folder.
            std::string folder = name.substr(0, name.find_last_of('/') + 1);
            ASSERT_TRUE(page.initWithImageFile(folder + atlas->pages[region.page].image)) << region.name;
            // No slack here: a region even slightly beyond the page would sample pixels that do
            // not exist.
            EXPECT_TRUE(inside(region.rect, Rect(0, 0, float(page.getWidth()), float(page.getHeight())), 0))
                << region.name << " " << describe(region.rect);
        }

        SkeletonNode* skeleton = SkeletonNode::createWithFile(name + ".json", name + ".atlas", 1.0f);
        ASSERT_NE(skeleton, nullptr);
        EXPECT_TRUE(skeleton->setAnimation(0, "animation", true));
        scene->addChild(skeleton);
        // The corners are read after the skeleton has been updated on the running scene, not
        // straight after it was created.
        testenv::tick(0.1);
        for (const SkeletonSlot& slot : skeleton->getSlots()) {
            // A negative index is a slot with no attachment, which has nothing to draw.
            if (slot.attachment < 0) continue;
            float sum = 0;
            // Adds absolute values, because corners around the origin, such as -5 and 5, would
            // otherwise cancel out to 0.
            for (float v : slot.corners) sum += std::abs(v);
            EXPECT_GT(sum, 0) << slot.name << " is drawn";
        }
        EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
        skeleton->removeFromParent();
    }
}

} // namespace
