/*
 * Opens the popup on an empty layer, taps its buttons and reads what its owner was told and when.
 * The owner is a recorder that notes each answer together with the dialog's parent at that moment,
 * which lets the tests order the answer against the removal. Progress is followed by ticking until
 * a condition holds: the yes button accepting touches marks the end of "in", and a dialog without
 * a parent has closed. Dialog also keeps one current popup, so the tests check that it is cleared
 * after an answer, with its scene and after a failed creation.
 */
#include "tests/game/UiTestSupport.h"

#include "Classes/util/Dialog.h"
#include "engine/audio/SilentAudio.h"
#include "engine/ui/UI.h"

#include <string>
#include <vector>

using namespace eng;

namespace {

// Writes down the answers, and whether the popup was still on the stage then.
class Owner : public DialogCallback {
public:
    void onPositiveClick(Dialog* d) override { answer("yes", d); }
    void onNegativeClick(Dialog* d) override { answer("no", d); }
    // The parent is read inside the callback, since afterwards the dialog is gone from the layer
    // in either case. An answer given before the removal is stored as "yes on stage", one given
    // after it as "yes gone".
    void answer(const std::string& what, Dialog* d) { heard.push_back(what + (d->getParent() ? " on stage" : " gone")); }
    std::vector<std::string> heard;
};

class DialogTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        layer = gametest::runEmptyLayer();
    }
    Dialog* show(int type = kDialogExitGame, const std::string& text = "")
    {
        return Dialog::showDialog(layer, &owner, type, text);
    }
    static ui::Widget* button(Dialog* d, const char* name)
    {
        return dynamic_cast<ui::Widget*>(ui::Helper::findNodeByName(d, name));
    }
    // Ticks until the dialog has left the stage; false if it never does.
    static bool tickUntilClosed(Dialog* d)
    {
        // Closing takes the dialog off its parent, which may drop the last reference. The extra
        // one keeps the pointer valid for the parent check and is given back once the wait is
        // over.
        d->retain();
        bool closed = gametest::tickUntil([d] { return !d->getParent(); }, 5.0) >= 0;
        d->release();
        return closed;
    }
    static bool tickUntilInHasEnded(Dialog* d)
    {
        ui::Widget* yes = button(d, "btn_yes");
        // The yes button is disabled while "in" plays, so its touch flag serves as the end signal.
        // The dialog must have had a frame's chance to stay open; call this before tapping an
        // answer, as a tap on yes disables the button again.
        return gametest::tickUntil([yes] { return yes->isTouchEnabled(); }, 5.0) >= 0;
    }
    Layer* layer = nullptr;
    Owner owner;
};

size_t dialogsOn(Node* parent)
{
    size_t n = 0;
    // Counts direct children of type Dialog, so other nodes on the layer, such as the second layer
    // added below, do not disturb the number.
    for (Node* c : parent->getChildren()) n += dynamic_cast<Dialog*>(c) ? 1 : 0;
    return n;
}

} // namespace

TEST_F(DialogTest, OnlyOneDialogIsOpenAtATime)
{
    Dialog* first = show();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), layer);
    EXPECT_EQ(first->getLocalZOrder(), Dialog::kZOrder);
    EXPECT_EQ(first->getFuncType(), kDialogExitGame);

    Layer* other = Layer::create();
    layer->addChild(other);
    Owner otherOwner;
    // A different parent, owner and type are passed so that a second popup, or a change to the
    // first, would be noticed.
    EXPECT_EQ(Dialog::showDialog(other, &otherOwner, kDialogMap, ""), first);
    EXPECT_EQ(dialogsOn(other), 0u);
    EXPECT_EQ(dialogsOn(layer), 1u);
    EXPECT_EQ(first->getFuncType(), kDialogExitGame) << "the second call's arguments are ignored";

    // After an answer the next call opens a fresh popup.
    ASSERT_TRUE(tickUntilInHasEnded(first));
    gametest::tapNode(button(first, "btn_no"));
    ASSERT_TRUE(tickUntilClosed(first));
    EXPECT_EQ(Dialog::getCurrentDialog(), nullptr);
    Dialog* second = show(kDialogMainMenu);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Dialog::getCurrentDialog(), second);
    EXPECT_EQ(dialogsOn(layer), 1u);
    EXPECT_EQ(second->getFuncType(), kDialogMainMenu);
}

TEST_F(DialogTest, YesWaitsForTheInAnimationAndTheAnswerComesAfterOutBeforeTheRemoval)
{
    Dialog* d = show();
    ASSERT_NE(d, nullptr);
    testenv::frame();
    ui::Widget* yes = button(d, "btn_yes");
    EXPECT_FALSE(yes->isTouchEnabled());
    EXPECT_TRUE(button(d, "btn_no")->isTouchEnabled());
    gametest::tapNode(yes);
    // One second is enough for "in" to finish, as the enabled button below confirms, so a tap that
    // had merely been queued would have been answered by now.
    testenv::tick(1.0);
    EXPECT_TRUE(owner.heard.empty()) << "yes during \"in\" does nothing";
    EXPECT_EQ(d->getParent(), layer);

    ASSERT_TRUE(yes->isTouchEnabled());
    // Sounds from the opening are dropped here, so the count of one belongs to the tap on yes.
    audio()->clear();
    gametest::tapNode(yes);
    EXPECT_FALSE(yes->isTouchEnabled());
    EXPECT_EQ(audio()->effectCount("sound/slide_in.mp3"), 1u);
    EXPECT_TRUE(owner.heard.empty()) << "not at the tap";
    ASSERT_TRUE(tickUntilClosed(d));
    EXPECT_EQ(owner.heard, (std::vector<std::string>{"yes on stage"}));
    EXPECT_EQ(Dialog::getCurrentDialog(), nullptr);
}

TEST_F(DialogTest, NoIsTakenDuringInAndOnlyTheLastTappedButtonIsReported)
{
    Dialog* d = show();
    testenv::frame();
    gametest::tapNode(button(d, "btn_no"));
    ASSERT_TRUE(tickUntilClosed(d));
    EXPECT_EQ(owner.heard, (std::vector<std::string>{"no on stage"}));

    // Yes, then no before "out" has ended: only no is heard, once.
    owner.heard.clear();
    d = show();
    ASSERT_TRUE(tickUntilInHasEnded(d));
    gametest::tapNode(button(d, "btn_yes"));
    testenv::frame();
    gametest::tapNode(button(d, "btn_no"));
    ASSERT_TRUE(tickUntilClosed(d));
    // Waits on after the removal, so that a late "yes" from the first tap would still be caught.
    testenv::tick(1.0);
    EXPECT_EQ(owner.heard, (std::vector<std::string>{"no on stage"}));
}

TEST_F(DialogTest, NothingBelowTheOpenPopupHearsATouch)
{
    testenv::TouchesBelow below(layer);
    // A first tap without a popup proves that the listener below works; without it a count that
    // stays put would prove nothing.
    testenv::tap(Vec2(30, 30));
    EXPECT_EQ(below.count(), 1);
    Dialog* d = show();
    testenv::frame();
    testenv::tap(Vec2(30, 30));
    // One tap near the corner and one in the middle: the popup has to hold back touches over the
    // whole screen and not just on its box.
    testenv::tap(Vec2(320, 480));
    EXPECT_EQ(below.count(), 1);
    ASSERT_TRUE(tickUntilInHasEnded(d));
    gametest::tapNode(button(d, "btn_no"));
    ASSERT_TRUE(tickUntilClosed(d));
    testenv::tap(Vec2(30, 30));
    EXPECT_EQ(below.count(), 2);
}

TEST_F(DialogTest, EachTypePicksItsMessageAndOtherTypesOnlyStoreTheType)
{
    struct Case {
        int type;
        const char* text;
        const char* message;
    };
    // The text argument matters for 105 alone: 104 is given "ignored" and keeps its fixed message.
    // Number 7 has no message, so the content stays empty although the type is stored.
    const Case cases[] = {
        {101, "", "Are you sure you want to go back? Your current progress will be lost."},
        {102, "", "Are you sure you want to return to the main menu? Your current progress will be lost."},
        {103, "", "Are you sure you want to return to the map? Your current progress will be lost."},
        {104, "ignored", "Are you sure you want to exit this game?"},
        {105, "Start again?", "Start again?"},
        {7, "ignored", ""},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, as a message left from the case before would hide that type
        // 7 sets none.
        Dialog* d = Dialog::create();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->getFuncType(), kDialogGoBack);
        d->setDialogType(c.type, c.text);
        EXPECT_EQ(d->getFuncType(), c.type);
        EXPECT_EQ(d->getContentText(), c.message) << c.type;
    }
}

TEST_F(DialogTest, AnUnknownButtonNameIsLoggedAndTheDialogStaysOpen)
{
    Dialog* d = show();
    LogCapture logs;
    // Calls the handler directly with a name that matches neither button, which a tap could not
    // do.
    d->dialogCallback("btn_maybe");
    EXPECT_TRUE(logs.contains("==== undefine dialog button btn_maybe ===="));
    EXPECT_EQ(d->getParent(), layer);
    EXPECT_EQ(Dialog::getCurrentDialog(), d);
    EXPECT_TRUE(owner.heard.empty());
}

TEST_F(DialogTest, APopupGoneWithItsSceneIsNoLongerTheOpenOne)
{
    ASSERT_NE(show(), nullptr);
    // Replaces the running scene without answering the popup. The frame after it lets the change
    // take effect, and the current dialog must be forgotten by then, or later calls would return a
    // dead pointer.
    gametest::runEmptyLayer();
    testenv::frame();
    EXPECT_EQ(Dialog::getCurrentDialog(), nullptr);
}

TEST_F(DialogTest, WithoutItsLayoutNoPopupIsSetUpAndTouchesStillReachTheScreen)
{
    FileUtils::getInstance()->setSearchPaths({}); // neither the asset tree's layout nor the stand-in
    FileUtils::getInstance()->setAssetRoot(testenv::scratchDir());
    testenv::TouchesBelow below(layer);
    LogCapture logs;
    EXPECT_EQ(Dialog::create(), nullptr);
    EXPECT_EQ(show(), nullptr);
    EXPECT_EQ(Dialog::getCurrentDialog(), nullptr);
    EXPECT_EQ(dialogsOn(layer), 0u);
    EXPECT_TRUE(logs.contains("studio/popup.csb"));
    // A popup that failed halfway could leave its touch blocker behind; the tap in the middle must
    // still reach the layer.
    testenv::tap(Vec2(320, 480));
    EXPECT_EQ(below.count(), 1);
}
