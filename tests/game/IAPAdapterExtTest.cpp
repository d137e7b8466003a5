/*
 * Checks the adapter that fills a grid with icon cells and remembers one chosen position per
 * category. SetUp joins a grid and an adapter on a running scene; a test then passes a list of
 * icons and a category to setData and reads the result from the cells. What counts as chosen is
 * read both from the stored index and from the frames that show, since the two can differ.
 */
#include "tests/game/GameTestEnv.h"

#include "Classes/nailpreset/core/IAPAdapterExt.h"
#include "kit/grid/GridView.h"

using namespace eng;

namespace {

const char* const kFrame = "ui/item_border.png";

class IAPAdapterExtTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        gametest::GameTest::SetUp();
        scene = Scene::create();
        grid = GridView::create(Size(600, 150));
        grid->setPosition(320, 200);
        grid->setDirection(0, 1);
        scene->addChild(grid);
        testenv::runScene(scene);
        adapter = IAPAdapterExt::create(grid, kFrame);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // adapter without checking it.
        ASSERT_NE(adapter, nullptr);
    }
    // The picture files are numbered from 1, so the first element of the result is icon 1.
    static std::vector<Sprite*> icons(const char* key, int n)
    {
        std::vector<Sprite*> out;
        for (int i = 1; i <= n; ++i)
            out.push_back(Sprite::create(std::string("content/naildesign/") + key + "/icon/" + std::to_string(i) + ".png"));
        return out;
    }
    // Positions in the result count from 1, like those of getItem and setChoose, so they compare
    // directly with a chosen index.
    std::vector<int> framed() const
    {
        std::vector<int> out;
        for (int i = 1; i <= adapter->getCount(); ++i) {
            Node* f = adapter->getItem(i)->getChildByTag(IAPAdapter::kFrameTag);
            if (f && f->isVisible()) out.push_back(i);
        }
        return out;
    }
    Scene* scene = nullptr;
    GridView* grid = nullptr;
    IAPAdapterExt* adapter = nullptr;
};

TEST_F(IAPAdapterExtTest, EachCategoryRemembersItsChoiceWithOneAsTheDefault)
{
    EXPECT_EQ(grid->getAdapter(), adapter);
    EXPECT_EQ(adapter->getChooseIndex("gem"), 1) << "never set";
    adapter->setData(icons("gem", 5), "gem");
    EXPECT_EQ(adapter->getType(), "gem");
    EXPECT_EQ(adapter->getChooseIndex("gem"), 1) << "set only through setData";
    EXPECT_TRUE(framed().empty()) << "no frame shows until a choice is made";
    adapter->setChoose(4);
    EXPECT_EQ(framed(), std::vector<int>{4});

    // Changing the category swaps the cells but not the memory: "gem" keeps its 4 while "decorate"
    // starts at 1.
    adapter->setData(icons("decorate", 3), "decorate");
    EXPECT_EQ(adapter->getChooseIndex("gem"), 4);
    EXPECT_EQ(adapter->getChooseIndex("decorate"), 1);
    EXPECT_TRUE(framed().empty());
    // The value -1 is stored as given and not turned back into the default 1, and no cell is
    // framed for it.
    adapter->setChoose(-1); // the sticker toggle's "none"
    EXPECT_EQ(adapter->getChooseIndex("decorate"), -1);
    grid->refresh();
    EXPECT_TRUE(framed().empty()) << "a refresh leaves the frames alone";

    IAPAdapterExt* plain = IAPAdapterExt::create(grid, "");
    plain->setData(icons("gem", 2), "gem");
    EXPECT_EQ(plain->getItem(1)->getChildByTag(IAPAdapter::kFrameTag), nullptr);
    // The memory belongs to the adapter: this one answers 1 for "gem" although the other has
    // recorded 4.
    EXPECT_EQ(plain->getChooseIndex("gem"), 1);
}

TEST_F(IAPAdapterExtTest, CellsWrapTheIconsOverAHiddenFrame)
{
    std::vector<Sprite*> list = icons("sticker", 3);
    Node* oldParent = Node::create();
    // One icon already has a parent, to show that setData moves it into its cell.
    oldParent->addChild(list[0]);
    adapter->setData(list, "sticker");
    ASSERT_EQ(adapter->getCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        Node* cell = adapter->getItem(i);
        // getItem counts from 1 and the list from 0.
        Sprite* icon = list[static_cast<size_t>(i - 1)];
        EXPECT_EQ(icon->getParent(), cell);
        EXPECT_EQ(cell->getChildByTag(IAPAdapterExt::kIconTag), icon);
        EXPECT_EQ(icon->getLocalZOrder(), 10);
        EXPECT_EQ(cell->getContentSize(), icon->getContentSize());
        EXPECT_EQ(icon->getPosition(), Vec2(icon->getContentSize().width / 2, icon->getContentSize().height / 2));
        Node* frame = cell->getChildByTag(IAPAdapter::kFrameTag);
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(frame->getLocalZOrder(), 0);
        EXPECT_EQ(frame->getPosition(), icon->getPosition());
    }
    EXPECT_EQ(oldParent->getChildrenCount(), 0u) << "the icon left its former parent";

    // Shown again, a cell keeps its one frame.
    adapter->itemView(adapter->getItem(2), 2);
    // Showing the cell again, with two different second arguments, must not add another frame.
    adapter->itemView(adapter->getItem(2), 0);
    int frames = 0;
    // The comparison adds 1 for a child with the frame tag and 0 for others.
    for (Node* c : adapter->getItem(2)->getChildren()) frames += c->getTag() == IAPAdapter::kFrameTag;
    EXPECT_EQ(frames, 1);
}

TEST_F(IAPAdapterExtTest, APressDimsTheCellAndReportsItsIcon)
{
    std::vector<Sprite*> list = icons("gem", 3);
    adapter->setData(list, "gem");
    std::vector<std::pair<Sprite*, int>> downs;
    adapter->setItemDownDelegate([&downs](Sprite* icon, int position) { downs.emplace_back(icon, position); });
    adapter->itemDown(adapter->getItem(3));
    EXPECT_EQ(adapter->getItem(3)->getOpacity(), 150);
    Sprite* stranger = Sprite::create();
    adapter->itemDown(stranger);
    ASSERT_EQ(downs.size(), 2u);
    // The reported position counts from 0, unlike getItem: the third cell is reported as 2.
    EXPECT_EQ(downs[0], std::make_pair(list[2], 2));
    // A node that is no cell of the adapter is still reported, with position -1.
    EXPECT_EQ(downs[1].second, -1);
    adapter->itemUp(adapter->getItem(3));
    EXPECT_EQ(adapter->getItem(3)->getOpacity(), 255);
}

} // namespace
