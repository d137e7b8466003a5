/*
 * Shows the popup that offers two wardrobe rooms and checks its layout, its hold on touches and
 * the ways it can end. The owner learns of a close through a custom event whose name it passes to
 * show, so the fixture listens to both names in use and counts what arrives. Close sends that
 * event and changes no scene, a choice changes the scene and sends none, and a popup that cannot
 * be built sends it at once.
 */
#include "tests/game/UiTestSupport.h"

#include "Classes/scene/AdsLayer.h"
#include "Classes/util/DressChooser.h"
#include "engine/audio/SilentAudio.h"
#include "engine/ui/UI.h"

#include <map>
#include <string>

using namespace eng;

namespace {

class DressChooserTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // An existing instance is kept, so tests that run one after another share it.
        if (!LoadingLayerBase::_adInstance) AdsLayer::create();
        owner = gametest::runEmptyLayer();
        testenv::tick(1.0);
        // Set after the tick, so that each test body starts from the same fixed time.
        testenv::clock().set(1800000000, 0);
        for (const char* name : {"btn_close_inMap", "btn_close_inMake"})
            Director::getInstance()->getEventDispatcher()->addCustomEventListener(
                name, [this, name](EventCustom* e) {
                    // Counted per name, so that an event sent under the other owner's name is told
                    // apart from the right one. The captured name points to a string literal and
                    // stays valid for as long as the listener lives.
                    ++events[name];
                    EXPECT_EQ(e->getUserData(), nullptr);
                });
    }
    static Node* part(LayerColor* shade, const char* name) { return ui::Helper::findNodeByName(shade, name); }
    // Sums over both names: a total of one next to one for the expected name means that the other
    // was not sent.
    size_t eventCount() const
    {
        size_t n = 0;
        for (const auto& e : events) n += static_cast<size_t>(e.second);
        return n;
    }
    Layer* owner = nullptr;
    std::map<std::string, int> events;
};

} // namespace

TEST_F(DressChooserTest, ThePopupCoversTheOwnerWithItsBoxTitleCloseAndChoices)
{
    audio()->clear();
    LayerColor* shade = DressChooser::show(owner, "btn_close_inMap");
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(audio()->effectCount("sound/button_common2.mp3"), 1u);
    EXPECT_EQ(shade->getParent(), owner);
    EXPECT_EQ(shade->getLocalZOrder(), DressChooser::kZOrder);
    EXPECT_EQ(shade->getColor(), Color3B(50, 50, 50));
    EXPECT_EQ(shade->getOpacity(), 50);
    EXPECT_EQ(shade->getContentSize(), Director::getInstance()->getVisibleSize());

    auto* box = dynamic_cast<Sprite*>(part(shade, "popup_box"));
    ASSERT_NE(box, nullptr);
    // Positions follow from the size of the box. For a box of 400 x 300 the close button sits on
    // the corner (400, 300), btn_bad at (300, 100) and btn_good at (100, 100).
    Size b = box->getContentSize();
    EXPECT_EQ(box->getPosition(), Vec2(shade->getContentSize().width / 2, shade->getContentSize().height / 2));
    EXPECT_EQ(part(shade, "btn_close")->getPosition(), Vec2(b.width, b.height));
    EXPECT_EQ(part(shade, "btn_bad")->getPosition(), Vec2(b.width * 3 / 4, b.height / 3));
    EXPECT_EQ(part(shade, "btn_good")->getPosition(), Vec2(b.width / 4, b.height / 3));
    auto* good = dynamic_cast<ui::CheckBox*>(part(shade, "btn_good"));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->getBackNormalFile(), "ui/popup/dress_good.png");
    EXPECT_EQ(good->getCrossNormalFile(), "ui/popup/dress_good1.png");
}

TEST_F(DressChooserTest, TouchesAroundTheBoxReachNothingBelow)
{
    testenv::TouchesBelow below(owner);
    LayerColor* shade = DressChooser::show(owner, "btn_close_inMap");
    ASSERT_NE(shade, nullptr);
    // Near the lower left corner, in the middle and near the upper right corner of the 640 x 960
    // screen.
    testenv::tap(Vec2(10, 10));
    testenv::tap(Vec2(320, 480)); // on the box, between the choices
    testenv::tap(Vec2(630, 950));
    EXPECT_EQ(below.count(), 0);
    EXPECT_EQ(eventCount(), 0u);
    EXPECT_EQ(shade->getParent(), owner);
}

TEST_F(DressChooserTest, CloseRemovesThePopupAndSendsTheOwnersEventOnce)
{
    for (const char* event : {"btn_close_inMap", "btn_close_inMake"}) {
        SCOPED_TRACE(event);
        events.clear();
        LayerColor* shade = DressChooser::show(owner, event);
        ASSERT_NE(shade, nullptr);
        // Closing removes the popup from its owner; the extra reference keeps it readable for the
        // parent check and is given back right after the checks.
        shade->retain();
        audio()->clear();
        gametest::tapNode(part(shade, "btn_close"));
        EXPECT_EQ(shade->getParent(), nullptr);
        EXPECT_EQ(events[event], 1);
        EXPECT_EQ(eventCount(), 1u);
        EXPECT_EQ(audio()->effectCount("sound/button_common2.mp3"), 1u);
        shade->release();
        // Three seconds give a delayed scene change time to start; an empty name from
        // finishSceneChange means that there was none.
        testenv::tick(3.0);
        EXPECT_EQ(gametest::finishSceneChange(), "") << "closing changes no scene";
    }
}

TEST_F(DressChooserTest, EachChoiceOpensItsWardrobeRoomWithoutTheCloseEvent)
{
    struct Case {
        const char* choice;
        const char* room;
    };
    for (Case c : {Case{"btn_good", "DressUpScene"}, Case{"btn_bad", "DressUpSceneDiva"}}) {
        SCOPED_TRACE(c.choice);
        // The round before ended in a wardrobe room, so the old owner is no longer on the stage
        // and a new one is needed.
        owner = gametest::runEmptyLayer();
        testenv::tick(1.0);
        LayerColor* shade = DressChooser::show(owner, "btn_close_inMake");
        ASSERT_NE(shade, nullptr);
        shade->retain();
        audio()->clear();
        gametest::tapNode(part(shade, c.choice));
        EXPECT_EQ(shade->getParent(), nullptr);
        EXPECT_EQ(audio()->effectCount("sound/button_common2.mp3"), 1u);
        shade->release();
        EXPECT_EQ(gametest::finishSceneChange(), c.room);
        EXPECT_EQ(eventCount(), 0u);
    }
}

TEST_F(DressChooserTest, APopupWhosePicturesAreMissingIsNotShownAndTheOwnerHearsItClosed)
{
    FileUtils::getInstance()->setSearchPaths({"content/", "sound/"});
    LogCapture logs;
    size_t before = owner->getChildrenCount();
    EXPECT_EQ(DressChooser::show(owner, "btn_close_inMap"), nullptr);
    EXPECT_EQ(owner->getChildrenCount(), before);
    // The owner still gets its event although nothing was shown, so one that waits for the close
    // before going on is not left waiting.
    EXPECT_EQ(events["btn_close_inMap"], 1);
    EXPECT_TRUE(logs.contains("ERROR in DressChooser::show"));
}
