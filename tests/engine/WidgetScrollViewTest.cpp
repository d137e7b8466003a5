/*
 * Drives a scroll view through jumps, timed glides, drags and flicks, and checks where its content
 * ends up and which events it reports. The fixture gives a test a new view showing the top of its
 * content, with a listener that gathers events into a list the test counts from. Touches are given
 * in scene coordinates, and time moves on only through frames and ticks, so a moving offset is
 * read after the time it needs has passed. The last test brings its own view and container.
 */
#include "tests/engine/UiTestSupport.h"

using namespace eng;
using namespace eng::ui;
using uitest::PhaseLog;
using Phase = Widget::TouchEventType;
using SVEvent = ScrollView::EventType;

namespace {

// A 200×300 vertical view at (100, 100) over 200×900 of content.
class ScrollViewTest : public uitest::UiTest {
protected:
    void SetUp() override
    {
        // The base makes the scene, so it has to run before scene() is used below.
        UiTest::SetUp();
        view = ScrollView::create();
        view->setContentSize(Size(200, 300));
        view->setInnerContainerSize(Size(200, 900));
        view->setPosition(100, 100);
        view->addEventListener([this](Ref*, SVEvent e) { events.push_back(e); });
        scene()->addChild(view);
    }

    float offsetY() const { return view->getContentOffset().y; }
    // Counts over the whole test so far, as nothing clears the list between gestures.
    size_t count(SVEvent e) const { return static_cast<size_t>(std::count(events.begin(), events.end(), e)); }

    // A drag inside the view, one frame per step.
    void drag(Vec2 from, Vec2 by, int steps = 5)
    {
        // The finger stays down at the end, so the caller must lift it and can look at the view
        // before that.
        testenv::touchBegin(from);
        for (int i = 1; i <= steps; ++i) {
            testenv::frame();
            // The cast avoids an integer division, which would give 0 until the last step. With by
            // = (0, 100) and 5 steps the finger moves 20 a frame.
            testenv::touchMove(from + by * (static_cast<float>(i) / steps));
        }
    }

    ScrollView* view = nullptr;
    std::vector<SVEvent> events;
};

TEST_F(ScrollViewTest, OffsetsRunFromTheFarEndToZero)
{
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -600)) << "a fresh vertical view shows the top";
    // The lowest offset is view height less content height, 300 - 900 = -600. At 0 the bottom
    // edges of content and view meet.
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, -600));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 0));

    // Vertical percents are measured from the top: y = -600 * (1 - p / 100), so 25 gives -450. An
    // offset of 250 is held to the upper limit 0. The cases share one view, so a case starts where
    // the last one stopped.
    struct Case {
        const char* name;
        std::function<void()> act;
        float y;
    } cases[] = {
        {"bottom", [&] { view->jumpToBottom(); }, 0},
        {"top", [&] { view->jumpToTop(); }, -600},
        {"half way", [&] { view->jumpToPercentVertical(50); }, -300},
        {"a quarter", [&] { view->jumpToPercentVertical(25); }, -450},
        {"clamped offset", [&] { view->setContentOffset(Vec2(0, 250)); }, 0},
        {"offset in range", [&] { view->setContentOffset(Vec2(0, -123)); }, -123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_FLOAT_EQ(offsetY(), c.y);
    }

    view->setInnerContainerSize(Size(100, 100));
    EXPECT_EQ(view->getInnerContainerSize(), Size(200, 300)) << "the content is never smaller than the view";
}

TEST_F(ScrollViewTest, HorizontalPercentsRunFromLeftToRight)
{
    view->setDirection(ScrollView::Direction::HORIZONTAL);
    // The range is now 200 - 1000 = -800 to 0, and a growing percent lowers the offset, where
    // vertically it raises it.
    view->setInnerContainerSize(Size(1000, 300));
    view->jumpToLeft();
    EXPECT_FLOAT_EQ(view->getContentOffset().x, 0);
    view->jumpToPercentHorizontal(100);
    EXPECT_FLOAT_EQ(view->getContentOffset().x, -800);
    view->jumpToPercentHorizontal(25);
    EXPECT_FLOAT_EQ(view->getContentOffset().x, -200);
}

TEST_F(ScrollViewTest, GlidesTakeTheirTimeAndReportTheirEnd)
{
    view->scrollToBottom(1.0f, false);
    testenv::tick(0.5);
    // An even glide covers 600 in a second, so half a second brings it to -300. The 12 allows for
    // 0.02 seconds of frame rounding.
    EXPECT_NEAR(offsetY(), -300, 12);
    // 0.5 + 0.6 runs past the full second, so the end is exact and its events are in.
    testenv::tick(0.6);
    EXPECT_FLOAT_EQ(offsetY(), 0);
    EXPECT_EQ(count(SVEvent::AUTOSCROLL_ENDED), 1u);
    EXPECT_EQ(count(SVEvent::SCROLL_TO_BOTTOM), 1u);

    view->setContentOffsetInDuration(Vec2(0, -400), 0.5f);
    testenv::tick(0.25);
    EXPECT_NEAR(offsetY(), -200, 12);
    testenv::tick(0.3);
    EXPECT_FLOAT_EQ(offsetY(), -400);

    view->scrollToTop(0.5f, true);
    testenv::tick(0.25);
    // At an even pace, half the way from -400 to -600 would be -500.
    EXPECT_LT(offsetY(), -400 - 100) << "an attenuated glide covers most of the way in its first half";
    testenv::tick(0.3);
    EXPECT_FLOAT_EQ(offsetY(), -600);
}

TEST_F(ScrollViewTest, TheFingerDragsTheContentAndStopsAtTheEnds)
{
    // Without inertia the offset after the release is just what the finger moved.
    view->setInertiaScrollEnabled(false);
    drag(Vec2(200, 200), Vec2(0, 100));
    testenv::touchEnd(Vec2(200, 300));
    EXPECT_FLOAT_EQ(offsetY(), -500) << "dragging up shows what lies below";
    EXPECT_EQ(count(SVEvent::SCROLLING_BEGAN), 1u);
    EXPECT_EQ(count(SVEvent::SCROLLING_ENDED), 1u);

    // From -500 this asks for -700, which is held to -600.
    drag(Vec2(200, 350), Vec2(0, -200));
    testenv::touchEnd(Vec2(200, 150));
    EXPECT_FLOAT_EQ(offsetY(), -600) << "without bounce the top end holds";

    view->setDirection(ScrollView::Direction::NONE);
    drag(Vec2(200, 200), Vec2(0, 100));
    testenv::touchEnd(Vec2(200, 300));
    EXPECT_FLOAT_EQ(offsetY(), -600) << "a view without a direction does not move";
}

TEST_F(ScrollViewTest, WithBounceItStretchesBeyondAnEndAndSpringsBack)
{
    view->setBounceEnabled(true);
    view->setInertiaScrollEnabled(false);
    drag(Vec2(200, 350), Vec2(0, -100));
    EXPECT_LT(offsetY(), -600);
    EXPECT_GT(offsetY(), -700) << "beyond the end it follows the finger against resistance";
    // Letting go while stretched starts the way back, and the tick below gives it time to finish.
    testenv::touchEnd(Vec2(200, 250));
    EXPECT_EQ(count(SVEvent::BOUNCE_TOP), 1u);
    testenv::tick(0.4);
    EXPECT_FLOAT_EQ(offsetY(), -600);
    EXPECT_FALSE(view->isScrolling());
}

TEST_F(ScrollViewTest, AFlickCarriesOnAfterTheFingerLeaves)
{
    // Inertia is left as created, and the finger moves 20 a frame, so the release has speed to
    // carry on with.
    drag(Vec2(200, 120), Vec2(0, 60), 3);
    testenv::touchEnd(Vec2(200, 180));
    float atRelease = offsetY();
    EXPECT_TRUE(view->isScrolling());
    testenv::tick(0.2);
    EXPECT_GT(offsetY(), atRelease + 10);
    testenv::tick(3);
    EXPECT_FALSE(view->isScrolling());
    float settled = offsetY();
    testenv::tick(0.5);
    EXPECT_FLOAT_EQ(offsetY(), settled);
}

TEST_F(ScrollViewTest, AButtonInsideIsTappedOrScrolledOver)
{
    view->setInertiaScrollEnabled(false);
    Button* item = Button::create("ui/red.png");
    item->setName("item");
    item->setPosition(100, 750); // on screen at (200, 250) while the top shows
    // The view passes the child on to its inner container, so 750 is a height in the content: 750
    // - 600 + 100 = 250 on screen.
    view->addChild(item);
    EXPECT_EQ(item->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getChildByName("item"), item);
    EXPECT_EQ(Helper::findNodeByName(view, "item"), item);
    PhaseLog log;
    item->addTouchEventListener(log.callback());

    testenv::touchBegin(Vec2(200, 250));
    // This move is 5 long and stays a tap, while the 12 further down is enough to start scrolling.
    testenv::touchMove(Vec2(203, 254));
    testenv::touchEnd(Vec2(203, 254));
    EXPECT_EQ(log.phases.back(), Phase::ENDED) << "a small wobble is still a tap";
    EXPECT_FLOAT_EQ(offsetY(), -600);

    log.phases.clear();
    testenv::touchBegin(Vec2(200, 250));
    testenv::touchMove(Vec2(200, 262)); // takes the touch over
    testenv::touchMove(Vec2(200, 300));
    EXPECT_FALSE(item->isHighlighted());
    testenv::touchEnd(Vec2(200, 300));
    EXPECT_EQ(log.phases.back(), Phase::CANCELED);
    // Scrolling counts from the point of the takeover, not from the press: 300 - 262 = 38, and
    // -600 + 38 = -562.
    EXPECT_FLOAT_EQ(offsetY(), -562);
}

TEST_F(ScrollViewTest, WhatIsScrolledOutOfTheViewTakesNoTouch)
{
    Button* item = Button::create("ui/red.png");
    item->setPosition(100, 560); // on screen at (200, 60), below the view's bottom edge at 100
    view->addChild(item);
    PhaseLog log;
    item->addTouchEventListener(log.callback());
    // 560 - 600 + 100 = 60, so even the button's top edge, at 80, is below the view.
    ASSERT_EQ(item->getWorldPosition(), Vec2(200, 60));
    testenv::tap(Vec2(200, 60));
    EXPECT_TRUE(log.phases.empty());

    view->setContentOffset(Vec2(0, -410));
    ASSERT_EQ(item->getWorldPosition(), Vec2(200, 250));
    testenv::tap(Vec2(200, 250));
    EXPECT_FALSE(log.phases.empty());
}

TEST_F(ScrollViewTest, AContainerOfOnesOwnAndItsDelegate)
{
    struct Counter : ScrollViewDelegate {
        int scrolls = 0;
        void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
    } counter;
    LayerColor* strip = LayerColor::create(Color4B(155, 170, 170, 0), 1500, 960);
    ScrollView* map = ScrollView::create(Size(640, 960), strip);
    map->setDirection(ScrollView::Direction::HORIZONTAL);
    map->setDelegate(&counter);
    scene()->addChild(map);
    EXPECT_EQ(map->getContainer(), strip);
    // Across, 640 - 1500 = -860. The heights are equal, so y has no room to move.
    EXPECT_EQ(map->minContainerOffset(), Vec2(-860, 0));
    map->setContentOffset(map->minContainerOffset());
    EXPECT_EQ(strip->getPosition(), Vec2(-860, 0));
    // Setting an offset directly reports once, while the glide below reports again and again on
    // its way.
    EXPECT_EQ(counter.scrolls, 1);
    map->setContentOffsetInDuration(map->maxContainerOffset(), 1.0f);
    testenv::tick(1.1);
    EXPECT_EQ(strip->getPosition(), Vec2(0, 0));
    EXPECT_GT(counter.scrolls, 10);
}

} // namespace
