/*
 * Checks the reward adapter, which frames the chosen cell of a category and finds that choice
 * again when the category returns. The fixture needs no game assets: it writes its own border
 * picture and uses plain colour layers as cells. Tests call setData first and then defaultChoose
 * or setChoose, because setData alone shows no frame. The last test goes through a real tap on the
 * grid.
 */
#include "tests/support/TestEnv.h"

#include "Classes/util/IapRewardAdapter.h"
#include "kit/grid/GridView.h"

#include <vector>

using namespace eng;

namespace {

class IapRewardAdapterTest : public testenv::EngineTest {
protected:
    void SetUp() override
    {
        testenv::EngineTest::SetUp();
        border = testenv::writeSolidPng(testenv::scratchDir() + "/border.png", 30, 30, Color4B(255, 255, 255, 255));
        scene = Scene::create();
        grid = GridView::create(Size(100, 300));
        grid->setPosition(100, 200);
        grid->setDirection(1, 1);
        grid->setVSpace(10);
        scene->addChild(grid);
        testenv::runScene(scene);
    }

    static Adapter::Cells icons(int n)
    {
        Adapter::Cells out;
        for (int i = 0; i < n; ++i) out.push_back(LayerColor::create(Color4B::RED, 40, 20));
        return out;
    }

    // 1-based indices of the cells whose frame shows.
    static std::vector<int> framed(const IAPAdapter* a)
    {
        std::vector<int> out;
        // The cells are stored from 0 while choices count from 1, hence the added one.
        for (size_t i = 0; i < a->getDatas().size(); ++i) {
            Node* f = a->getDatas()[i]->getChildByTag(IAPAdapter::kFrameTag);
            if (f && f->isVisible()) out.push_back(static_cast<int>(i + 1));
        }
        return out;
    }

    std::string border;
    Scene* scene = nullptr;
    GridView* grid = nullptr;
};

TEST_F(IapRewardAdapterTest, EachCategoryKeepsItsChoice)
{
    IapRewardAdapter* a = IapRewardAdapter::createR(grid, border);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(grid->getAdapter(), a);
    Adapter::Cells hair = icons(4), top = icons(3);
    // The cells leave the grid while "top" is shown. The references taken here keep them alive
    // until "hair" comes back.
    for (Node* c : hair) c->retain();

    a->setData(hair, "hair");
    EXPECT_TRUE(framed(a).empty()); // frames start hidden
    // With nothing recorded for the category this frames item 1. After setChoose(3) the same call,
    // made once "hair" has returned, frames item 3.
    a->defaultChoose();
    EXPECT_EQ(framed(a), std::vector<int>{1});
    a->setChoose(3);
    EXPECT_EQ(framed(a), std::vector<int>{3});

    a->setData(top, "top");
    EXPECT_EQ(a->getType(), "top");
    a->defaultChoose();
    EXPECT_EQ(framed(a), std::vector<int>{1});

    a->setData(hair, "hair");
    a->defaultChoose();
    EXPECT_EQ(framed(a), std::vector<int>{3});

    // Out of range: nothing framed, still recorded.
    a->setChoose(9);
    EXPECT_TRUE(framed(a).empty());
    int chosen = 0;
    EXPECT_TRUE(a->getChoose("hair", chosen));
    // Only four cells exist, so 9 frames none of them, yet it is stored as it came.
    EXPECT_EQ(chosen, 9);
    for (Node* c : hair) c->release();
}

TEST_F(IapRewardAdapterTest, ACellGetsOneHiddenFrameBehindItsPicture)
{
    IapRewardAdapter* a = IapRewardAdapter::createR(grid, border);
    Adapter::Cells list = icons(2);
    a->setData(list, "lips");
    // The cell has been through setData already. This call, a second setData and a refresh must
    // still leave it with one child.
    a->itemView(list[0], 1);
    a->setData(list, "lips");
    a->refresh();
    for (Node* cell : list) {
        ASSERT_EQ(cell->getChildrenCount(), 1u);
        Node* frame = cell->getChildByTag(IAPAdapter::kFrameTag);
        ASSERT_NE(frame, nullptr);
        // The picture is drawn by the cell itself, so the frame needs a negative order to lie
        // behind it.
        EXPECT_EQ(frame->getLocalZOrder(), -1);
        EXPECT_FALSE(frame->isVisible());
        // The middle of a 40 by 20 cell.
        EXPECT_EQ(frame->getPosition(), Vec2(20, 10));
    }
}

TEST_F(IapRewardAdapterTest, WithoutAFrameImageNothingIsFramedOrRecorded)
{
    IapRewardAdapter* a = IapRewardAdapter::createR(grid, "");
    Adapter::Cells list = icons(3);
    a->setData(list, "shoes");
    a->setChoose(2);
    a->defaultChoose();
    int chosen = 0;
    EXPECT_FALSE(a->getChoose("shoes", chosen));
    for (Node* cell : list) EXPECT_EQ(cell->getChildByTag(IAPAdapter::kFrameTag), nullptr);

    // A frame image that does not load: the cell simply stays unframed.
    LogCapture logs;
    IapRewardAdapter* missing = IapRewardAdapter::createR(grid, "no/such/border.png");
    missing->setData(icons(1), "bag");
    EXPECT_EQ(missing->getDatas()[0]->getChildByTag(IAPAdapter::kFrameTag), nullptr);
    EXPECT_TRUE(logs.contains("no/such/border.png"));
}

TEST_F(IapRewardAdapterTest, ATapFramesTheTappedItem)
{
    IapRewardAdapter* a = IapRewardAdapter::createR(grid, border);
    // The click callback holds a bare pointer to the adapter, so the test keeps a reference until
    // it is done.
    a->retain();
    grid->setOnItemClick([a](GridView*, int index) { a->setChoose(index); });
    a->setData(icons(5), "dress");
    // Item 1 is framed first, so a frame on item 3 alone shows that the tap moved it.
    a->defaultChoose();
    testenv::frame();
    Node* third = a->getDatas()[2];
    // The tap goes to the middle of the cell, converted to screen coordinates. The grid passes its
    // index straight to setChoose, so it too counts from 1.
    testenv::tap(third->convertToWorldSpace(Vec2(20, 10)));
    EXPECT_EQ(framed(a), std::vector<int>{3});
    // The release ends the press, so the cell is at full opacity again.
    EXPECT_EQ(third->getOpacity(), 255);
    a->release();
}

} // namespace
