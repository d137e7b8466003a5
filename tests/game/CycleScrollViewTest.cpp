/*
 * Builds picture strips from PNG files painted on demand and compares their geometry with worked
 * positions on a 640 x 960 screen. The first tests read the layout straight after creation, after
 * a second load and with a design offset; none of them puts the strip on a scene. The last one
 * runs a scene and drags with simulated touches, because the spring-back needs frames to pass.
 * Widths of 1024 and 900 differ on purpose, so a wrong order or a wrong offset shows up in the
 * numbers.
 */
#include "tests/game/GameTestEnv.h"
#include "tests/support/ScreenShape.h"

#include "Classes/myComponent/CycleScrollView.h"
#include "kit/util/CMVisibleRect.h"

#include <string>
#include <vector>

using namespace eng;
using Direction = CycleScrollView::Direction;

namespace {

std::string picture(const std::string& name, int w, int h)
{
    // An existing file is returned without looking at w and h, so one name must stand for one size
    // throughout: a second call with "end.png" and another size would still give the first
    // picture.
    std::string path = testenv::scratchDir() + "/strip/" + name;
    if (FileUtils::getInstance()->isFileExist(path)) return path;
    return testenv::writeSolidPng(path, w, h, Color4B(180, 180, 180, 180));
}


class CycleScrollViewTest : public gametest::GameTest {};

TEST_F(CycleScrollViewTest, PicturesLineUpWithoutGapsAndSizeTheContent)
{
    std::string a = picture("a1024.png", 1024, 300), b = picture("b900.png", 900, 300);
    std::string missing = testenv::scratchDir() + "/strip/none.png";
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<float> starts;
        float width;
    };
    // The second picture starts where the first one ends, at 1024, and the content is 1024 + 900 =
    // 1924 wide. With no pictures the width falls back to the 640 of the view.
    const Case cases[] = {
        {"two pictures", {a, b}, {0, 1024}, 1924},
        {"a missing one leaves no gap", {a, missing, b}, {0, 1024}, 1924},
        {"no pictures keep the screen size", {}, {}, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CycleScrollView* strip = CycleScrollView::create(c.files, Direction::HORIZONTAL);
        ASSERT_NE(strip, nullptr);
        const auto& sprites = strip->getStripSprites();
        ASSERT_EQ(sprites.size(), c.starts.size());
        for (size_t i = 0; i < sprites.size(); ++i) {
            EXPECT_FLOAT_EQ(sprites[i]->getBoundingBox().getMinX(), c.starts[i]);
            EXPECT_FLOAT_EQ(sprites[i]->getPositionY(), 480) << "on the strip's vertical centre line";
        }
        EXPECT_FLOAT_EQ(strip->getContainer()->getContentSize().width, c.width);
        EXPECT_FLOAT_EQ(strip->getScrollView()->getInnerContainerSize().width, c.width);
        EXPECT_FLOAT_EQ(strip->getContainer()->getContentSize().height, 960);
        EXPECT_EQ(strip->getScrollView()->getContentSize(), Size(640, 960));
    }

    // Vertical strips stack upwards from the bottom, centred across.
    CycleScrollView* column = CycleScrollView::create({a, b}, Direction::VERTICAL);
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->getStripSprites().size(), 2u);
    // The first picture is 300 high and stands at the bottom, so the second begins at 300; half of
    // the 640 width puts its centre at 320.
    EXPECT_FLOAT_EQ(column->getStripSprites()[1]->getBoundingBox().getMinY(), 300);
    EXPECT_FLOAT_EQ(column->getStripSprites()[1]->getPositionX(), 320);
    EXPECT_FLOAT_EQ(column->getContainer()->getContentSize().height, 960) << "600 high, never below the view";
}

TEST_F(CycleScrollViewTest, AReloadReplacesTheStripInsteadOfAppendingACopy)
{
    CycleScrollView* strip =
        CycleScrollView::create({picture("a1024.png", 1024, 300), picture("b900.png", 900, 300)}, Direction::HORIZONTAL);
    ASSERT_NE(strip, nullptr);
    strip->addExtraRight(picture("end.png", 200, 300));
    // Loads the same list a second time. The container must then hold three children, the two
    // pictures and the right extra, and that extra must still start at 1924 where the strip ends.
    strip->initResources();
    EXPECT_EQ(strip->getStripSprites().size(), 2u);
    EXPECT_EQ(strip->getContainer()->getChildrenCount(), 3u);
    EXPECT_FLOAT_EQ(strip->getContainer()->getContentSize().width, 1924);
    EXPECT_FLOAT_EQ(strip->getExtraRight()->getBoundingBox().getMinX(), 1924);
}

TEST_F(CycleScrollViewTest, NodesGetTheDesignOffsetAcrossTheStrip)
{
    testenv::ScreenShape tall(Size(640, 1040)); // design offset (0, 40)
    ASSERT_EQ(CMVisibleRect::getDesignOffset(), Vec2(0, 40));
    CycleScrollView* strip = CycleScrollView::create({}, Direction::HORIZONTAL);
    ASSERT_NE(strip, nullptr);
    Node* node = Node::create();
    node->setPosition(100, 200);
    strip->addChildToContainer(node);
    EXPECT_EQ(node->getParent(), strip->getContainer());
    // Only the axis across a horizontal strip is shifted: x stays 100 and y becomes 200 + 40 =
    // 240.
    EXPECT_EQ(node->getPosition(), Vec2(100, 240));

    LogCapture log;
    strip->addChildToContainer(nullptr);
    EXPECT_TRUE(log.contains("Child node can not be none!"));
    EXPECT_EQ(strip->getContainer()->getChildrenCount(), 1u);
}

TEST_F(CycleScrollViewTest, TheExtraPicturesShowOnlyWhileTheStripIsPulledPastItsEnds)
{
    std::string a = picture("a1024.png", 1024, 300), b = picture("b900.png", 900, 300);
    CycleScrollView* strip = CycleScrollView::create({a, b}, Direction::HORIZONTAL);
    ASSERT_NE(strip, nullptr);
    strip->addExtraLeft(picture("start.png", 200, 300));
    strip->addExtraRight(picture("end.png", 200, 300));
    LogCapture log;
    // The left extra is already set here, so this call shows that a failed load keeps the earlier
    // picture.
    strip->addExtraLeft(testenv::scratchDir() + "/strip/none.png");
    Sprite* left = strip->getExtraLeft();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->getContentSize(), Size(200, 300)) << "a file that does not load changes nothing";
    EXPECT_FLOAT_EQ(left->getBoundingBox().getMaxX(), 0);
    EXPECT_FLOAT_EQ(strip->getExtraRight()->getBoundingBox().getMinX(), 1924);

    Scene* scene = Scene::create();
    scene->addChild(strip);
    testenv::runScene(scene);
    // The extra is 200 wide, so local x 200 is its right edge; a world x of 0 or less means that
    // it lies wholly left of the screen.
    auto leftOnScreen = [&] { return left->convertToWorldSpace(Vec2(200, 0)).x; };
    EXPECT_LE(leftOnScreen(), 0.f) << "out of view at rest";

    // Pull the strip's start to the right: the extra picture comes into view, then springs back out.
    testenv::touchBegin(Vec2(100, 400));
    // The finger travels 300 in steps of 20 with a frame after each one. More than 50 is asked of
    // the edge, which leaves room for a pull that lags behind the finger.
    for (int x = 120; x <= 400; x += 20) {
        testenv::touchMove(Vec2(static_cast<float>(x), 400));
        testenv::frame();
    }
    EXPECT_GT(leftOnScreen(), 50.f);
    testenv::touchEnd(Vec2(400, 400));
    testenv::tick(1.0);
    EXPECT_LE(leftOnScreen(), 0.5f);
    EXPECT_EQ(strip->getScrollView()->getContentOffset(), Vec2::ZERO);
}

} // namespace
