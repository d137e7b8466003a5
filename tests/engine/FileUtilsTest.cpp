/*
 * Checks how relative names turn into files, and how saved settings survive a reload. The fixture
 * builds a small asset tree on disk whose files hold a word telling where they lie, so reading a
 * name shows which candidate won. FileUtils is one shared instance, so each test gets its own root
 * and search paths and the old ones are put back afterwards.
 */
#include "tests/support/TestEnv.h"

#include <filesystem>

using namespace eng;

namespace {

class FileUtilsTest : public testenv::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        root = testenv::scratchDir() + "/assets";
        std::filesystem::remove_all(root);
        auto* f = FileUtils::getInstance();
        f->createDirectory(root + "/content/ui");
        f->createDirectory(root + "/studio/ui/popup");
        f->writeStringToFile("root", root + "/content/ui/a.png");
        f->writeStringToFile("studio", root + "/studio/btn.csb");
        f->writeStringToFile("ui", root + "/studio/ui/popup/box.png");
        // Reachable as "content/ui/a.png" through the search path studio/, so a lookup that tried
        // the search paths before the root would read "shadow".
        f->writeStringToFile("shadow", root + "/studio/content/ui/a.png");
        savedRoot = f->getAssetRoot();
        savedPaths = f->getSearchPaths();
        f->setAssetRoot(root);
        f->setSearchPaths({});
        for (const char* p : {"content/", "studio/", "sound/", "studio/ui/"}) f->addSearchPath(p);
    }
    void TearDown() override
    {
        FileUtils::getInstance()->setAssetRoot(savedRoot);
        FileUtils::getInstance()->setSearchPaths(savedPaths);
        EngineTest::TearDown();
    }
    std::string root, savedRoot;
    std::vector<std::string> savedPaths;
};

TEST_F(FileUtilsTest, PathsResolveAgainstTheRootFirstThenEachSearchPathInOrder)
{
    auto* f = FileUtils::getInstance();
    EXPECT_EQ(f->getSearchPaths(), (std::vector<std::string>{"content/", "studio/", "sound/", "studio/ui/"}));
    struct Case {
        const char* name;
        const char* content;
    };
    // "popup/box.png" resolves through the fourth path and "ui/popup/box.png" through studio/,
    // both to the same file. A name found nowhere reads as an empty string.
    const Case cases[] = {
        {"content/ui/a.png", "root"}, // the root wins over studio/content/ui/a.png
        {"btn.csb", "studio"},
        {"popup/box.png", "ui"},
        {"ui/popup/box.png", "ui"},
        {"missing.png", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(f->getStringFromFile(c.name), c.content) << c.name;
    EXPECT_FALSE(f->isFileExist("missing.png"));
    EXPECT_TRUE(f->isDirectoryExist("popup"));
    EXPECT_EQ(f->listFiles("studio/ui/popup"), (std::vector<std::string>{"box.png"}));
    EXPECT_TRUE(f->listFiles("nowhere").empty());
}

TEST_F(FileUtilsTest, SettingsPersistAcrossReloads)
{
    auto* s = UserDefault::getInstance();
    s->setBoolForKey("sound", false);
    s->setIntegerForKey("count", 3);
    s->reload();
    EXPECT_FALSE(s->getBoolForKey("sound", true));
    EXPECT_EQ(s->getIntegerForKey("count"), 3);
    EXPECT_EQ(s->getStringForKey("absent", "dflt"), "dflt");
    // Replaces the saved file with broken text: the stored false must not survive the second
    // reload, so the getter returns its default, true.
    FileUtils::getInstance()->writeStringToFile("{not json", s->getFilePath());
    s->reload();
    LogCapture logs;
    EXPECT_TRUE(s->getBoolForKey("sound", true));
    EXPECT_TRUE(logs.contains("not valid JSON"));
}

} // namespace
