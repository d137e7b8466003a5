/*
 * Runs a bar of draggable tools on a stage with simulated touches and compares the recorded calls,
 * joined into one string, with the expected order. It covers building pages from a table, laying
 * them out, turning them by swipe or by call, and deciding whether a press moves the bar or the
 * tool. Bar and tools share a single tool manager, so tests that set up more than one bar clear it
 * and register it again first. The call list is cleared after set-up, so each comparison sees just
 * the steps under test.
 */
#include <fstream>
#include "tests/kit/ToolTestSupport.h"

#include "engine/event/Touch.h"
#include "engine/scene/Sprite.h"
#include "kit/layers/MakeUpLayer.h"
#include "kit/tool/ToolPageControl.h"

using namespace eng;
using tooltest::calls;
using tooltest::joined;

namespace {

class Studio : public MakeUpLayer {
public:
    void pageChange(int page) override
    {
        calls().push_back("page " + std::to_string(page));
        MakeUpLayer::pageChange(page);
    }
    void toolBegin(Tool* tool) override { calls().push_back("studio begin " + tool->getToolTag()); }
    void toolClick(Tool* tool) override { calls().push_back("studio click " + tool->getToolTag()); }
    int curPageIndex() const { return _curPageIndex; }
};

class ToolBarTest : public tooltest::ToolStage {
protected:
    void SetUp() override
    {
        ToolStage::SetUp();
        testenv::writeSolidPng(assetRoot() + "/tool.png", 40, 40, Color4B(255, 255, 255, 255));
    }

    // A bar across the bottom of the screen, 100 high, holding one recorded tool
    // per page ("T1", "T2", ...) at the page's middle.
    ToolPageControl* barWithPages(int pages)
    {
        ToolPageControl* bar = ToolPageControl::create(100);
        bar->setMarginBottom(10);
        bar->setAnchorPoint(Vec2(0.5f, 0.f));
        bar->setPosition(320, 0);
        bar->setPageChaneCallback([](int page) { calls().push_back("page " + std::to_string(page)); });
        _scene->addChild(bar, 100);
        for (int i = 1; i <= pages; ++i) {
            Tool* tool = addTool("T" + std::to_string(i), Vec2());
            // The fixture's addTool() has already put the tool on the stage; it is taken off there
            // before the bar takes it in.
            tool->removeFromParent();
            // Without a page index the tool gets a new page at the end, which gives one page per
            // tool.
            bar->addTool(tool);
        }
        testenv::frame(0);
        calls().clear();
        return bar;
    }
};

TEST_F(ToolBarTest, TheTableBecomesToolsOnPagesInRowOrder)
{
    auto* studio = new Studio();
    ASSERT_TRUE(studio->initWithCSBFile("studio/none.csb"));
    LogCapture logs;
    ToolPageControl* bar = studio->loadTools(testenv::sourceDir() + "/tests/kit/data/tools.csv", 100, 12);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(logs.contains("normal image shold not be nullptr!"));
    // Pages 1, 1, 2 and 5: a page number past the last appends one page, whatever it is.
    EXPECT_EQ(bar->getPageCount(), 3);
    EXPECT_EQ(studio->curPageIndex(), 1);
    struct Look {
        int page, index;
        const char* tag;
    };
    // Pages and indexes count from 1. Each tool must be the same object whether found by page and
    // index, by page and tag, or by tag alone.
    for (const Look& l : {Look{1, 1, "brush"}, Look{1, 2, "tag"}, Look{2, 1, "sponge"}, Look{3, 1, "far"}}) {
        SCOPED_TRACE(l.tag);
        ASSERT_NE(bar->getTool(l.page, l.index), nullptr);
        EXPECT_EQ(bar->getTool(l.page, l.index)->getToolTag(), l.tag);
        EXPECT_EQ(bar->getTool(l.page, std::string(l.tag)), bar->getTool(l.page, l.index));
        EXPECT_EQ(bar->getTool(std::string(l.tag)), bar->getTool(l.page, l.index));
    }
    // Zero or past the end gives null for page and index alike: page 1 holds two tools, so index 3
    // is out, and page 4 does not exist.
    for (auto [page, index] : {std::pair{0, 1}, {1, 0}, {1, 3}, {4, 1}}) EXPECT_EQ(bar->getTool(page, index), nullptr);
    EXPECT_EQ(bar->getTool(2, std::string("brush")), nullptr);

    Tool* brush = bar->getTool(1, 1);
    const ToolBean& bean = brush->getToolBean();
    EXPECT_EQ(bean.boneName, "lip");
    EXPECT_EQ(bean.targetPath, "lip_gross");
    EXPECT_EQ(bean.brushPath, "brush.png");
    EXPECT_EQ(bean.soundLoop, "sound/loop.wav");
    EXPECT_EQ(bean.soundClick, "sound/click.wav");
    EXPECT_EQ(brush->getDragPoint(), Vec2(0.5f, 0.f));
    EXPECT_EQ(brush->getUseSprite()->getAnchorPoint(), Vec2(0.5f, 0.f));
    EXPECT_EQ(brush->getResponsePoint(), Vec2(0.5f, 1.f));
    EXPECT_EQ(brush->getActionPoint(), Vec2(0.25f, 0.75f));
    EXPECT_EQ(bar->getTool(3, 1)->getDragPoint(), Vec2(0, 0)); // cells past a short row read empty
    ASSERT_NE(brush->getLogic(), nullptr);
    // Compares addresses: the logic works on the tool's own bean, not on a copy.
    EXPECT_EQ(brush->getLogic()->getData(), &brush->getToolBean());
    EXPECT_EQ(bar->getTool(1, 2)->getLogic(), nullptr);
    EXPECT_EQ(ToolManager::getInstance()->getTools().size(), 4u);
    EXPECT_EQ(joined(), "default brush, default sponge, default far");

    // The bar's page changes reach the studio.
    calls().clear();
    bar->scrollToPage(2, true);
    EXPECT_EQ(joined(), "page 2");
    bar->retain();
    studio->release();
    bar->release();
}

TEST_F(ToolBarTest, APageSpreadsItsToolsEvenlyOnTheBottomMargin)
{
    ToolPageControl* bar = barWithPages(1);
    // addTool() counts pages from 0, unlike getTool(): 0 puts both tools on the existing first
    // page.
    for (int i = 0; i < 2; ++i) {
        Tool* tool = addTool("more", Vec2());
        tool->removeFromParent();
        bar->addTool(tool, 0);
    }
    EXPECT_EQ(bar->getPageCount(), 1);
    // Three equal slots of 640 / 3 = 213.333, each tool in the middle of its slot: 106.667, then
    // 320, then 533.333.
    const float xs[] = {106.667f, 320.f, 533.333f};
    for (int i = 0; i < 3; ++i) {
        Tool* tool = bar->getTool(1, i + 1);
        EXPECT_NEAR(tool->getPositionX(), xs[i], 0.01f);
        EXPECT_EQ(tool->getPositionY(), 10.f);
        EXPECT_EQ(tool->getAnchorPoint(), Vec2(0.5f, 0.f));
    }
    // A negative page index means the first page.
    Tool* extra = addTool("extra", Vec2());
    extra->removeFromParent();
    bar->addTool(extra, -3);
    EXPECT_EQ(bar->getTool(1, 4), extra);
}

TEST_F(ToolBarTest, ASwipeOfATenthOfTheWidthTurnsThePage)
{
    struct Case {
        const char* name;
        int from;
        float dx;
        int to;
        const char* called;
    };
    // The bar is 640 wide, so a tenth is 64: a move of 64 turns the page and 63 does not. A
    // negative dx goes to the next page.
    const Case cases[] = {
        {"a tenth to the left", 1, -64, 2, "page 2"},
        {"less than a tenth", 1, -63, 1, ""},
        {"a tenth to the right", 2, 64, 1, "page 1"},
        {"less to the right", 2, 63, 2, ""},
        {"past the last page", 3, -200, 3, ""},
        {"before the first page", 1, 200, 1, ""},
    };
    ToolPageControl* bar = barWithPages(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setPage(c.from);
        testenv::frame(0);
        calls().clear();
        // Away from the tool, in steps the finger might make.
        Vec2 at(560, 60);
        testenv::touchBegin(at);
        for (int i = 1; i <= 4; ++i) testenv::touchMove(at + Vec2(c.dx * i / 4, 0));
        if (c.dx > 0 && c.from == 1) {
            EXPECT_EQ(bar->getPages()[0]->getPositionX(), 0.f); // held at the edge
        }
        testenv::touchEnd(at + Vec2(c.dx, 0));
        // Checked before time passes: the call-back has come by the lift and does not wait for the
        // glide to end.
        EXPECT_EQ(joined(), c.called);
        EXPECT_EQ(bar->getCurPageIndex(), c.to);
        testenv::tick(0.25);
        // The page turned to ends at x 0, or the old one is back there. getPages() counts from 0,
        // hence c.to - 1.
        EXPECT_EQ(bar->getPages()[static_cast<size_t>(c.to - 1)]->getPositionX(), 0.f);
        EXPECT_FALSE(bar->isGliding());
    }
}

TEST_F(ToolBarTest, APressOnAToolEitherPagesTheBarOrDragsTheToolOut)
{
    struct Case {
        const char* name;
        int pages;
        double hold;
        std::vector<Vec2> moves;
        std::string expected;
    };
    // In the last case the flat first step starts paging, so T1 gets its after call. The climb
    // then adds up to 30 by the fourth step and 42 by the fifth, and the tool is picked up after
    // all. The flat swipe moves 42 in total, under a tenth of the width, so page 1 stays.
    const Case cases[] = {
        {"a flat swipe pages", 2, 0, {{-12, 0}, {-30, 0}}, "before T1, after T1"},
        {"a steep move drags out", 2, 0, {{2, 12}}, "before T1, down T1, cb:begin T1, using T1"},
        {"a held tool drags out flat", 2, 0.32, {{-12, 0}}, "before T1, down T1, using T1, cb:begin T1, move T1, cb:move T1"},
        {"one page drags out flat", 1, 0, {{-12, 0}}, "before T1, down T1, cb:begin T1, using T1"},
        {"a swipe that climbs 30 drags out",
         2,
         0,
         {{-12, 0}, {-5, 10}, {-5, 10}, {-5, 10}, {0, 12}},
         "before T1, after T1, down T1, cb:begin T1, using T1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager is shared by all cases, so the last case's tools are cleared and it is
        // registered on _content again before the new bar's tools are made.
        ToolManager::getInstance()->clear(true);
        ToolManager::getInstance()->registerManager(_content, 50);
        ToolPageControl* bar = barWithPages(c.pages);
        recordCallbacks();
        Vec2 at(320, 30);
        testenv::touchBegin(at);
        // Time has to pass between press and first move; 0.32 s is enough for a flat move to drag
        // instead of page.
        if (c.hold > 0) testenv::tick(c.hold);
        for (const Vec2& m : c.moves) {
            at = at + m;
            testenv::touchMove(at);
        }
        // Compared before the lift, so calls made on letting go are not part of the expected text.
        EXPECT_EQ(joined(), c.expected);
        testenv::touchEnd(at);
        testenv::tick(0.25);
        EXPECT_EQ(bar->getCurPageIndex(), 1);
        EXPECT_EQ(bar->getPages()[0]->getPositionX(), 0.f);
        EXPECT_FALSE(ToolManager::getInstance()->isToolInScroll());
        bar->removeFromParent();
    }
}

TEST_F(ToolBarTest, ASwipedToolStaysCurrentAndTheNextPressGivesItUp)
{
    ToolPageControl* bar = barWithPages(2);
    auto* listener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        "cancel_current_tool", [](EventCustom* e) {
            calls().push_back("cancel " + static_cast<Tool*>(e->getUserData())->getToolTag());
        });
    testenv::touchBegin(Vec2(320, 30));
    // 15 to the left and flat: enough to start paging, too little to turn the page.
    testenv::touchMove(Vec2(305, 30));
    testenv::touchEnd(Vec2(305, 30));
    EXPECT_EQ(ToolManager::getInstance()->getCurrentTool(), bar->getTool(1, 1));
    calls().clear();
    testenv::touchBegin(Vec2(320, 30));
    // The swiped tool is cancelled and gets its after call before the new press begins, although
    // both presses hit the same tool.
    EXPECT_EQ(joined(), "cancel T1, after T1, before T1");
    testenv::touchEnd(Vec2(320, 30));
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(ToolBarTest, ALockedBarLetsPressesThroughToTheManager)
{
    ToolPageControl* bar = barWithPages(2);
    bar->setTouchLock(true);
    testenv::touchBegin(Vec2(320, 30));
    EXPECT_EQ(ToolManager::getInstance()->getCurrentTool(), bar->getTool(1, 1));
    EXPECT_FALSE(ToolManager::getInstance()->isToolInScroll());
    // 70 to the left is more than the 64 that would turn an unlocked bar.
    testenv::touchMove(Vec2(250, 30));
    testenv::touchEnd(Vec2(250, 30));
    EXPECT_EQ(bar->getCurPageIndex(), 1);
    EXPECT_EQ(bar->getPages()[0]->getPositionX(), 0.f);
}

TEST_F(ToolBarTest, PagesOutsideTheRangeAreIgnoredAndTimedGlidesCallBack)
{
    ToolPageControl* bar = barWithPages(3);
    std::vector<int> done;
    auto fn = [&done](int page) { done.push_back(page); };
    // Valid pages are 1 to 3. true picks the plain glide, a float with a function the timed one;
    // neither may move or call back.
    for (int page : {0, 4, -1}) {
        bar->setPage(page);
        bar->scrollToPage(page, true);
        bar->scrollToPage(page, 0.5f, fn);
    }
    // The page is valid, but a negative time makes the call do nothing. The second that passes is
    // longer than the 0.5 s glides above, so a late call-back would show.
    bar->scrollToPage(2, -1.f, fn);
    testenv::tick(1);
    EXPECT_EQ(bar->getCurPageIndex(), 1);
    EXPECT_TRUE(done.empty());

    bar->scrollToPage(3, 0.f, fn);
    EXPECT_EQ(done, std::vector<int>{3});
    bar->scrollToPage(1, 1.f, fn);
    testenv::tick(0.9);
    EXPECT_EQ(done.size(), 1u);
    testenv::tick(0.2);
    EXPECT_EQ(done, (std::vector<int>{3, 1}));
    EXPECT_EQ(bar->getPages()[0]->getPositionX(), 0.f);
    EXPECT_EQ(joined(), ""); // timed glides leave the page-change call-back alone
}

TEST_F(ToolBarTest, OneDotPerPageAndOnlyTheCurrentOneLit)
{
    testenv::writeSolidPng(assetRoot() + "/dot.png", 16, 12, Color4B(255, 255, 255, 255));
    ToolPageControl* bar = barWithPages(2);
    LogCapture logs;
    bar->setIndicate("nodot.png", "dot.png");
    EXPECT_TRUE(logs.contains("not found img:nodot.png"));
    EXPECT_TRUE(bar->getDots().empty());

    bar->setIndicate("dot.png", "dot.png");
    Tool* more = addTool("T3", Vec2());
    more->removeFromParent();
    bar->addTool(more);
    bar->setPage(2);
    testenv::frame(0);
    const auto& dots = bar->getDots();
    ASSERT_EQ(dots.size(), 3u);
    // (640 - (3 * 16 + 2 * 20)) / 2 + 8 = 284, then 36 apart, at half the dot's height.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dots[i]->getPosition(), Vec2(284.f + 36.f * i, 6.f));
        // Page 2 is lit, which is index 1 here; the lit look is a tagged child that is shown or
        // hidden.
        EXPECT_EQ(dots[i]->getChildByTag(ToolPageControl::kSelectedDotTag)->isVisible(), i == 1);
    }
}

TEST_F(ToolBarTest, AFileThatIsNoToolsTableIsNamedAndGivesNoTools)
{
    auto* studio = new Studio();
    ASSERT_TRUE(studio->initWithCSBFile("studio/none.csb"));
    std::string file = testenv::scratchDir() + "/not_tools.csv";
    std::ofstream(file) << "{\"armature_data\": [1, 2, 3],\n\"name\": \"x\"}\n";
    LogCapture logs;
    ToolPageControl* bar = studio->loadTools(file, 100, 0);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(logs.contains("not_tools.csv' has no column \"tag\""));
    // A missing tag column alone does not empty the bar, as the damaged tables below show; this
    // text has none of the table's columns.
    EXPECT_EQ(bar->getTools().size(), 0u);
    studio->release();
}

// Damaged tables load what they can and name the file and what is wrong with it.
TEST_F(ToolBarTest, ADamagedTableLoadsWhatItCanAndNamesTheFile)
{
    const std::string header = "tag,defaultImg,selectImg,useImg,page,defaultEffect,beforeEffect,usingEffect,afterEffect,"
                               "clickEffect,logic,particle,boneName,soundLoop,soundClick,dragPoint,responsePoint,"
                               "actionPoint,targetPath,brushPath\n";
    // Twenty cells to match the header. The point is quoted because it holds a comma itself.
    const std::string row = "brush,tool.png,,,1,none,none,none,none,none,TestLogic,,,,,\"{0.5,0}\",,,,\n";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> tags; // the tools loaded, in order
        std::vector<std::string> logs;
    };
    // Without a tag column both tools come out with the tag "tag". Row numbers leave out the
    // header, so the cut sponge row is row 2, and its 7 cells still make a tool. An unclosed quote
    // runs over the line end to the next quote, so the third row is swallowed with the second and
    // a single brush is left.
    const Case cases[] = {
        {"no tag or logic column: empty cells",
         "defaultImg,page,selectImg\ntool.png,1,\ntool.png,2,tool.png\n",
         {"tag", "tag"},
         {"damaged.csv' has no column \"tag\", \"useImg\", \"defaultEffect\"", "\"clickEffect\", \"logic\""}},
        {"cut in the middle of a row", header + row + "sponge,tool.png,,,1,none,no", {"brush", "sponge"},
         {"damaged.csv' row 2 has 7 of the header's 20 cells"}},
        {"a letter flipped into a quote", header + row + "\"ream,tool.png,,,1,none,none,none,none,none,,,,,,,,,,\n" + row,
         {"brush"},
         {"damaged.csv' row 2 has "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolManager::getInstance()->clear(true);
        ToolManager::getInstance()->registerManager(_content, 50);
        auto* studio = new Studio();
        ASSERT_TRUE(studio->initWithCSBFile("studio/none.csb"));
        std::string file = testenv::scratchDir() + "/damaged.csv";
        std::ofstream(file, std::ios::trunc) << c.text;
        LogCapture logs;
        ToolPageControl* bar = studio->loadTools(file, 100, 0);
        ASSERT_NE(bar, nullptr);
        std::vector<std::string> tags;
        for (Tool* t : bar->getTools()) tags.push_back(t->getToolTag());
        EXPECT_EQ(tags, c.tags);
        for (const std::string& line : c.logs) EXPECT_TRUE(logs.contains(line)) << line;
        studio->release();
    }
}

TEST_F(ToolBarTest, TheStudioBindsTheCallbacksOnEnteringAndClearsTheManagerWhenGone)
{
    ToolManager* manager = ToolManager::getInstance();
    // As the studio sets itself up: the manager on its content layer, then the table.
    auto makeStudio = [&] {
        auto* studio = new Studio();
        EXPECT_TRUE(studio->initWithCSBFile("studio/none.csb"));
        // The manager must be emptied and moved to this studio's content layer before the table is
        // loaded, as loading adds the tools to it.
        manager->clear(true);
        manager->clearToolfnCall();
        manager->registerManager(studio->getContentLayer(), 50);
        ToolPageControl* bar = studio->loadTools(testenv::sourceDir() + "/tests/kit/data/tools.csv", 100, 0);
        bar->setAnchorPoint(Vec2(0.5f, 0.f));
        bar->setPosition(320, 0);
        studio->getUILayer()->addChild(bar, 100);
        _scene->addChild(studio, 10);
        testenv::frame(0);
        return studio;
    };
    Studio* studio = makeStudio();
    calls().clear();
    // The middle of the 40 x 40 tool on the screen. The point is kept because the later studio
    // lays out the same table in the same place.
    Vec2 brush = manager->getTools()[0]->convertToWorldSpace(Vec2(20, 20));
    testenv::tap(brush);
    EXPECT_EQ(joined(), "before brush, tap brush, studio click brush, click brush");

    // A studio that goes after a newer one took the manager leaves it alone.
    Studio* newer = makeStudio();
    // The older studio goes while the newer one owns the manager; the 4 tools counted below are
    // the newer one's.
    studio->removeFromParent();
    testenv::frame(0);
    studio->release();
    EXPECT_EQ(manager->getTools().size(), 4u);
    calls().clear();
    testenv::tap(brush);
    EXPECT_EQ(joined(), "before brush, tap brush, studio click brush, click brush");

    newer->removeFromParent();
    testenv::frame(0);
    // Only the test's own reference is left, so the next release destroys the studio and the
    // checks after it see the result.
    EXPECT_EQ(newer->getReferenceCount(), 1u);
    newer->release();
    EXPECT_TRUE(manager->getTools().empty());
    EXPECT_EQ(manager->getParent(), nullptr);
    calls().clear();
    testenv::tap(brush);
    EXPECT_EQ(joined(), "");
}

} // namespace
