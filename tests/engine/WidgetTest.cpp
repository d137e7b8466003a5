/*
 * Puts buttons, check boxes, pictures and panels through touches, state changes and layout, and
 * checks the phases they report, the state they keep and the pixels they draw. Touch tests press,
 * move and lift in scene coordinates, then read what the widget's callback has recorded. Pixel
 * tests draw a frame before they read one back. The docking tests read positions straight after a
 * change with no frame between, so the widgets have to lay themselves out at once.
 */
#include "tests/engine/UiTestSupport.h"

using namespace eng;
using namespace eng::ui;
using uitest::PhaseLog;
using Phase = Widget::TouchEventType;

namespace {

// The touch points below rely on the picture's size: a 40×40 button at (100, 100) covers 80 to 120
// both ways.
class WidgetTest : public uitest::UiTest {
protected:
    // A 40×40 red button centred on `at`, in the scene.
    Button* addButton(const Vec2& at, Node* parent = nullptr)
    {
        // The position is in the parent's space. It equals the place on screen only while the
        // parent sits unscaled at the origin, as the clip panel further down does.
        Button* b = Button::create("ui/red.png");
        b->setPosition(at);
        (parent ? parent : scene())->addChild(b);
        return b;
    }
};

TEST_F(WidgetTest, TouchPhasesReachTheHandlerWithTheSender)
{
    Button* b = addButton(Vec2(100, 100));
    // The callback keeps the log's address, so the log has to live for as long as touches can
    // reach the button.
    PhaseLog log;
    b->addTouchEventListener(log.callback());

    // Press and lift are at different points, both on the button, so the two stored positions can
    // be told apart.
    testenv::touchBegin(Vec2(105, 95));
    EXPECT_TRUE(b->isHighlighted());
    testenv::touchMove(Vec2(110, 100));
    testenv::touchEnd(Vec2(110, 100));

    EXPECT_EQ(log.phases, (std::vector<Phase>{Phase::BEGAN, Phase::MOVED, Phase::ENDED}));
    EXPECT_EQ(log.lastSender, b);
    EXPECT_FALSE(b->isHighlighted());
    EXPECT_EQ(b->getTouchBeganPosition(), Vec2(105, 95));
    EXPECT_EQ(b->getTouchEndPosition(), Vec2(110, 100));
}

TEST_F(WidgetTest, TheEndPhaseDependsOnWhereTheFingerIsLifted)
{
    // What counts is where the finger is lifted, not where it has been: leaving and coming back
    // still ends normally. The last case has no move at all, so the lift's own position must be
    // tested against the edge, 121 against 120.
    struct Case {
        const char* name;
        std::vector<Vec2> moves;
        Vec2 end;
        Phase last;
    } cases[] = {
        {"lifted inside", {}, Vec2(100, 100), Phase::ENDED},
        {"lifted outside", {Vec2(300, 300)}, Vec2(300, 300), Phase::CANCELED},
        {"out and back in", {Vec2(300, 300), Vec2(101, 101)}, Vec2(101, 101), Phase::ENDED},
        {"lifted just past the edge", {}, Vec2(121, 100), Phase::CANCELED},
    };
    Button* b = addButton(Vec2(100, 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhaseLog log;
        // The button is shared by the rounds, so this listener has to take the place of the last
        // one, whose log went out of scope with its round.
        b->addTouchEventListener(log.callback());
        testenv::touchBegin(Vec2(100, 100));
        for (const Vec2& m : c.moves) testenv::touchMove(m);
        testenv::touchEnd(c.end);
        ASSERT_FALSE(log.phases.empty());
        EXPECT_EQ(log.phases.front(), Phase::BEGAN);
        EXPECT_EQ(log.phases.back(), c.last);
        // Moves are reported off the button as well, so the counts are 0, 1, 2 and 0 for the four
        // cases.
        EXPECT_EQ(std::count(log.phases.begin(), log.phases.end(), Phase::MOVED),
                  static_cast<long>(c.moves.size()));
    }
}

TEST_F(WidgetTest, AWidgetTakesTouchesOnlyWhereItCanBeSeenAndUsed)
{
    // The button covers x 80 to 120 and the panel ends at 110, so 115 is on the button but beyond
    // the clip, and 105 is inside both. Scale 2 widens the button to 60..140, which takes in 135.
    // Scale 0.25 narrows it to 95..105, which leaves out 110. The same touch at 115 is taken when
    // clipping is off, so it is the clip that refuses it.
    struct Case {
        const char* name;
        std::function<void(Button*, Node* parent, Panel* clip)> setUp;
        Vec2 touch;
        bool taken;
    } cases[] = {
        {"inside", [](Button*, Node*, Panel*) {}, Vec2(100, 100), true},
        {"outside its rectangle", [](Button*, Node*, Panel*) {}, Vec2(130, 100), false},
        {"hidden", [](Button* b, Node*, Panel*) { b->setVisible(false); }, Vec2(100, 100), false},
        {"its parent hidden", [](Button*, Node* p, Panel*) { p->setVisible(false); }, Vec2(100, 100), false},
        {"disabled", [](Button* b, Node*, Panel*) { b->setEnabled(false); }, Vec2(100, 100), false},
        {"touch switched off", [](Button* b, Node*, Panel*) { b->setTouchEnabled(false); }, Vec2(100, 100), false},
        {"clipped away", [](Button*, Node*, Panel* c) { c->setClippingEnabled(true); }, Vec2(115, 100), false},
        {"inside the clip", [](Button*, Node*, Panel* c) { c->setClippingEnabled(true); }, Vec2(105, 100), true},
        {"a clip that is off", [](Button*, Node*, Panel*) {}, Vec2(115, 100), true},
        {"scaled up", [](Button* b, Node*, Panel*) { b->setScale(2); }, Vec2(135, 100), true},
        {"squeezed narrow", [](Button* b, Node*, Panel*) { b->setScaleX(0.25f); }, Vec2(110, 100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        scene()->addChild(parent);
        // A panel over x 0..110 that can clip the button (x 80..120).
        Panel* clip = Panel::create();
        clip->setContentSize(Size(110, 200));
        parent->addChild(clip);
        Button* b = addButton(Vec2(100, 100), clip);
        // Something behind that takes whatever the button leaves.
        testenv::TouchesBelow behind;
        PhaseLog log;
        b->addTouchEventListener(log.callback());
        // The change comes last, on a set-up that would otherwise take the touch, so a refusal is
        // due to the case alone.
        c.setUp(b, parent, clip);

        testenv::tap(c.touch);
        EXPECT_EQ(!log.phases.empty(), c.taken);
        // The panel lies under the button too, so a touch refused by a disabled button gets here
        // only if the panel lets it through as well.
        EXPECT_EQ(behind.count() > 0, !c.taken) << "a taken touch is swallowed, a refused one passes on";
        // Takes the panel and button away together, so that they cannot answer the next round's
        // tap.
        parent->removeFromParent();
    }
}

TEST_F(WidgetTest, TheFrontWidgetIsAskedFirstAndSwallowsUnlessToldNot)
{
    Button* back = addButton(Vec2(100, 100));
    // Both have the same drawing order, so the one added later is in front. They overlap from x =
    // 85 to 120, and the tap at 100 is on both.
    Button* front = addButton(Vec2(105, 100));
    PhaseLog backLog, frontLog;
    back->addTouchEventListener(backLog.callback());
    front->addTouchEventListener(frontLog.callback());

    testenv::tap(Vec2(100, 100));
    // A tap gives two phases, BEGAN and ENDED, with no MOVED between. The log is not cleared, so
    // the second tap brings it to 4.
    EXPECT_EQ(frontLog.phases.size(), 2u);
    EXPECT_TRUE(backLog.phases.empty());

    front->setSwallowTouches(false);
    testenv::tap(Vec2(100, 100));
    EXPECT_EQ(frontLog.phases.size(), 4u);
    EXPECT_EQ(backLog.phases, (std::vector<Phase>{Phase::BEGAN, Phase::ENDED}));
}

TEST_F(WidgetTest, ACheckBoxTogglesOnlyWhenReleasedInside)
{
    struct Case {
        const char* name;
        Vec2 end;
        bool toggles;
    } cases[] = {
        {"released inside", Vec2(200, 200), true},
        {"released outside", Vec2(400, 400), false},
    };
    for (const Case& c : cases) {
        // Both starting states are tried for both release points, which makes four rounds with a
        // new box in each.
        for (bool startSelected : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (startSelected ? ", selected" : ", not selected"));
            CheckBox* box = CheckBox::create("ui/box.png", "ui/cross.png");
            box->setPosition(200, 200);
            box->setSelected(startSelected);
            scene()->addChild(box);
            std::vector<std::string> order;
            // Reading isSelected() during the phase shows whether the toggle has already happened,
            // which the order of the entries alone would not tell.
            box->addTouchEventListener([&](Ref*, Phase p) {
                if (p == Phase::ENDED) order.push_back(box->isSelected() ? "ended while selected" : "ended while not");
                if (p == Phase::CANCELED) order.push_back("cancelled");
            });
            box->addEventListener([&](Ref* sender, CheckBox::EventType e) {
                EXPECT_EQ(sender, box);
                order.push_back(e == CheckBox::EventType::SELECTED ? "selected" : "unselected");
            });

            testenv::touchBegin(Vec2(200, 200));
            testenv::touchEnd(c.end);

            // A selected box released inside gives "ended while selected", then "unselected".
            // Released outside it gives "cancelled" alone and stays selected.
            std::vector<std::string> expected;
            if (c.toggles) {
                expected = {startSelected ? "ended while selected" : "ended while not",
                            startSelected ? "unselected" : "selected"};
            } else {
                expected = {"cancelled"};
            }
            EXPECT_EQ(order, expected) << "the ended phase comes before the toggle";
            EXPECT_EQ(box->isSelected(), c.toggles ? !startSelected : startSelected);
            // The handlers refer to this round's local variables, so the box must leave the scene
            // before they go.
            box->removeFromParent();
        }
    }
}

TEST_F(WidgetTest, SetSelectedReportsNothing)
{
    CheckBox* box = CheckBox::create("ui/box.png", "ui/cross.png");
    int events = 0;
    box->addEventListener([&](Ref*, CheckBox::EventType) { ++events; });
    // The second call is a real change from true to false, so the silence does not come from
    // setting the same value twice.
    box->setSelected(true);
    box->setSelected(false);
    EXPECT_EQ(events, 0);
}

TEST_F(WidgetTest, AHandlerMayRemoveItsOwnWidget)
{
    Button* b = addButton(Vec2(100, 100));
    // The removal runs inside the widget's own touch handling. The widget and this callback have
    // to stay alive until that handling returns, or the code after the call would work on freed
    // memory.
    b->addTouchEventListener([](Ref* sender, Phase p) {
        if (p == Phase::ENDED) static_cast<Node*>(sender)->removeFromParent();
    });
    CheckBox* box = CheckBox::create("ui/box.png", "ui/cross.png");
    box->setPosition(300, 300);
    scene()->addChild(box);
    // This removal happens one step later than the button's, in the toggle report that follows the
    // ended phase.
    box->addEventListener([](Ref* sender, CheckBox::EventType) { static_cast<Node*>(sender)->removeFromParent(); });

    testenv::tap(Vec2(100, 100));
    testenv::tap(Vec2(300, 300));
    testenv::frame();
    // Either widget may be gone by now, so the test asks the scene and no longer uses b or box.
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
    testenv::tap(Vec2(100, 100)); // nothing left to take it
}

TEST_F(WidgetTest, AButtonShowsItsPicturesForEachState)
{
    Button* b = Button::create("ui/red.png", "ui/green.png", "ui/blue.png");
    b->setPosition(100, 100);
    scene()->addChild(b);
    // The state changes show on screen only once a frame is drawn, so one is drawn before the
    // pixel is read. The point (100, 100) is the middle of the button.
    auto centre = [] {
        testenv::frame();
        Image img;
        EXPECT_TRUE(testenv::readFrame(img));
        return testenv::framePixel(img, 100, 100);
    };
    EXPECT_EQ(centre(), Color4B(255, 0, 0, 255));
    testenv::touchBegin(Vec2(100, 100));
    EXPECT_EQ(centre(), Color4B(0, 255, 0, 255));
    testenv::touchMove(Vec2(300, 300));
    EXPECT_EQ(centre(), Color4B(255, 0, 0, 255)) << "off the button it looks normal again";
    testenv::touchEnd(Vec2(300, 300));
    // The finger is already up, so the change of picture comes from the enabled flag and not from
    // the touch.
    b->setEnabled(false);
    EXPECT_EQ(centre(), Color4B(0, 0, 255, 255));
    b->loadTextureDisabled("");
    // Dimming takes red from 255 to 128, about half.
    EXPECT_EQ(centre(), Color4B(128, 0, 0, 255)) << "without a disabled picture the normal one dims";
}

TEST_F(WidgetTest, APressZoomsThePictureButNotTheTouchArea)
{
    // A button without a pressed picture zooms even with the action switched off, so that a press
    // can still be seen. With a pressed picture the switch decides.
    struct Case {
        const char* name;
        const char* pressed;
        bool zoomOn;
        float expectedScale;
    } cases[] = {
        {"no pressed picture", "", false, 1.1f},
        {"pressed picture, zoom off", "ui/green.png", false, 1.f},
        {"pressed picture, zoom on", "ui/green.png", true, 1.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button* b = Button::create("ui/red.png", c.pressed);
        b->setPressedActionEnabled(c.zoomOn);
        b->setPosition(100, 100);
        scene()->addChild(b);
        testenv::touchBegin(Vec2(100, 100));
        // At 1.1 the picture is drawn 44 wide, while the content size, which the touch area
        // follows, stays 40.
        EXPECT_FLOAT_EQ(b->getVirtualRenderer()->getScale(), c.expectedScale);
        EXPECT_EQ(b->getContentSize(), Size(40, 40));
        testenv::touchEnd(Vec2(100, 100));
        // The scale is back at once, with no frame in between.
        EXPECT_FLOAT_EQ(b->getVirtualRenderer()->getScale(), 1.f);
        b->removeFromParent();
    }
}

TEST_F(WidgetTest, PicturesSizeTheirWidgetsUntilASizeIsGiven)
{
    Button* b = Button::create("ui/red.png");
    ImageView* v = ImageView::create("ui/logo.png");
    CheckBox* c = CheckBox::create("ui/box.png", "ui/cross.png");
    EXPECT_EQ(b->getContentSize(), Size(40, 40));
    EXPECT_EQ(v->getContentSize(), Size(100, 50));
    // The size comes from the 30×30 box picture, not from the 20×20 cross.
    EXPECT_EQ(c->getContentSize(), Size(30, 30));

    // From here the given size wins, so loading the 40×40 picture leaves 10×20 alone. Turning
    // adaptation on again below brings back the picture's own size.
    v->setContentSize(Size(10, 20));
    v->loadTexture("ui/red.png");
    EXPECT_EQ(v->getContentSize(), Size(10, 20)) << "a given size stays when the picture changes";
    v->ignoreContentAdaptWithSize(true);
    EXPECT_EQ(v->getContentSize(), Size(40, 40));

    // The capture has to exist before the widget is created, or it would miss the message about
    // the picture.
    LogCapture capture;
    ImageView* missing = ImageView::create("ui/nothing.png");
    ASSERT_NE(missing, nullptr) << "a missing picture leaves an empty widget, not none";
    EXPECT_EQ(missing->getContentSize(), Size::ZERO);
    EXPECT_TRUE(capture.contains("ui/nothing.png"));
}

TEST_F(WidgetTest, OpacityAndColourCascadeToPicturesAndChildren)
{
    Button* b = addButton(Vec2(100, 100));
    Sprite* child = Sprite::create("ui/blue.png");
    b->addChild(child);
    // The child is already attached, so the new opacity has to travel down to it rather than be
    // picked up when it is added.
    b->setOpacity(100);
    b->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(b->getVirtualRenderer()->getDisplayedOpacity(), 100);
    EXPECT_EQ(child->getDisplayedOpacity(), 100);
    EXPECT_EQ(b->getVirtualRenderer()->getDisplayedColor(), Color3B(255, 0, 0));

    Panel* parent = Panel::create();
    scene()->addChild(parent);
    CheckBox* box = CheckBox::create("ui/box.png", "ui/cross.png");
    parent->addChild(box);
    parent->setOpacity(127);
    // The value passes through two levels, from panel to check box to picture. It arrives as 127
    // because the box and its picture are at full opacity themselves.
    EXPECT_EQ(box->getVirtualRenderer()->getDisplayedOpacity(), 127);
}

TEST_F(WidgetTest, DockedWidgetsKeepTheirMarginsFromTheParentsEdges)
{
    using LP = LayoutParameter;
    // Margins are given as left, top, right, bottom. Left and bottom: x = 10 + 20 = 30 and y = 5 +
    // 20 = 25, the 20 being half the button. Right and top: x = 400 - 30 - 20 = 350 and y = 300 -
    // 20 - 20 = 260. Docking to opposite edges stretches: width 400 - 10 - 30 = 360, with its
    // middle at 10 + 180 = 190.
    struct Case {
        const char* name;
        unsigned dock;
        Margin margin;
        Vec2 position;
        Size size;
    } cases[] = {
        // A 40×40 button, anchor in the middle, in a 400×300 panel.
        {"left and bottom", LP::LEFT | LP::BOTTOM, Margin(10, 0, 0, 5), Vec2(30, 25), Size(40, 40)},
        {"right and top", LP::RIGHT | LP::TOP, Margin(0, 20, 30, 0), Vec2(350, 260), Size(40, 40)},
        {"left only keeps y", LP::LEFT, Margin(10, 99, 99, 99), Vec2(30, 77), Size(40, 40)},
        {"stretched across", LP::LEFT | LP::RIGHT | LP::TOP, Margin(10, 0, 30, 0), Vec2(190, 280), Size(360, 40)},
        {"stretched both ways", LP::LEFT | LP::RIGHT | LP::TOP | LP::BOTTOM, Margin(0, 0, 0, 0), Vec2(200, 150),
         Size(400, 300)},
        {"undocked margins move nothing", LP::NONE, Margin(50, 50, 50, 50), Vec2(33, 77), Size(40, 40)},
        {"centred both ways, margins unused", LP::CENTER_X | LP::CENTER_Y, Margin(50, 50, 50, 50), Vec2(200, 150),
         Size(40, 40)},
        {"centred across only keeps y", LP::CENTER_X, Margin(0, 0, 0, 0), Vec2(200, 77), Size(40, 40)},
        {"an edge wins over the centre on its axis", LP::LEFT | LP::CENTER_X | LP::CENTER_Y, Margin(10, 0, 0, 0),
         Vec2(30, 150), Size(40, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Panel* panel = Panel::create();
        panel->setContentSize(Size(400, 300));
        Button* b = Button::create("ui/red.png");
        // An odd starting place, so that an axis the docking leaves alone is easy to recognise by
        // its 33 or 77.
        b->setPosition(33, 77);
        panel->addChild(b);
        // The parameter is set once the button has its parent, whose size the edges are measured
        // from, and it takes effect at once.
        b->setLayoutParameter(LayoutParameter::create(c.margin, c.dock));
        EXPECT_EQ(b->getPosition(), c.position);
        EXPECT_EQ(b->getContentSize(), c.size);
    }
}

TEST_F(WidgetTest, MarginsFollowTheirChangesAndTheParentsSize)
{
    Panel* panel = Panel::create();
    panel->setContentSize(Size(400, 300));
    Button* b = Button::create("ui/red.png");
    panel->addChild(b);
    b->setLayoutParameter(LayoutParameter::create(Margin(10, 20, 0, 0), LayoutParameter::RIGHT | LayoutParameter::TOP));
    // x = 400 - 0 - 20 = 380 and y = 300 - 20 - 20 = 260. The left margin of 10 plays no part, as
    // the left edge is not docked.
    EXPECT_EQ(b->getPosition(), Vec2(380, 260));

    // Only the bottom margin changes, as the game's margin helper does.
    Margin m = b->getLayoutParameter()->getMargin();
    // This changes a copy, so the layout knows nothing of it until setMargin hands it back.
    m.bottom = -40;
    b->getLayoutParameter()->setMargin(m);
    EXPECT_EQ(b->getLayoutParameter()->getMargin(), Margin(10, 20, 0, -40));
    // The bottom margin counts only once the bottom edge is docked. It may be negative: y = -40 +
    // 20 = -20 puts the button's middle below the panel.
    b->getLayoutParameter()->setDock(LayoutParameter::RIGHT | LayoutParameter::BOTTOM);
    EXPECT_EQ(b->getPosition(), Vec2(380, -20));

    panel->setContentSize(Size(500, 300));
    // The right edge moved by 100, and x with it: 500 - 20 = 480.
    EXPECT_EQ(b->getPosition(), Vec2(480, -20)) << "a resized parent lays its docked children out again";

    // Centred, whatever the anchor: the middle of the widget on the middle of the parent.
    Button* centred = Button::create("ui/red.png");
    centred->setAnchorPoint(Vec2(0, 1));
    panel->addChild(centred);
    centred->setLayoutParameter(LayoutParameter::create(Margin::ZERO, LayoutParameter::CENTER_X | LayoutParameter::CENTER_Y));
    // The anchor is the top left corner, so it sits half a button left of and above the panel's
    // middle: 250 - 20 = 230 and 150 + 20 = 170. In the larger panel this is 320 - 20 = 300 and
    // 568 + 20 = 588.
    EXPECT_EQ(centred->getPosition(), Vec2(230, 170));
    panel->setContentSize(Size(640, 1136));
    EXPECT_EQ(centred->getPosition(), Vec2(300, 588));

    Button* plain = Button::create("ui/red.png");
    // A widget that was given no parameter still has one, so callers can read and change its
    // margins without a null check.
    EXPECT_NE(plain->getLayoutParameter(), nullptr);
    EXPECT_EQ(plain->getLayoutParameter()->getMargin(), Margin::ZERO);
}

TEST_F(WidgetTest, NameSearchTakesTheRootFirstThenGoesDepthFirst)
{
    Node* root = Node::create();
    root->setName("target");
    Node* a = Node::create();
    Node* deep = Node::create();
    deep->setName("item");
    Node* b = Node::create();
    b->setName("item");
    Node* front = Node::create();
    front->setName("later");
    Node* behind = Node::create();
    behind->setName("later");
    root->addChild(a);
    a->addChild(deep);
    root->addChild(b);
    root->addChild(front, 5);
    // Added last but drawn first because of its -1, so the search for "later" must reach it before
    // the node with order 5.
    root->addChild(behind, -1);

    EXPECT_EQ(Helper::findNodeByName(root, "target"), root);
    EXPECT_EQ(Helper::findNodeByName(root, "item"), deep) << "the first child's subtree before the next child";
    EXPECT_EQ(Helper::findNodeByName(root, "later"), behind) << "children in their drawing order";
    EXPECT_EQ(Helper::findNodeByName(root, "none"), nullptr);
    // A null root is allowed and finds nothing, just like an unknown name.
    EXPECT_EQ(Helper::findNodeByName(nullptr, "item"), nullptr);
}

TEST_F(WidgetTest, APanelDrawsItsColourAndClipsItsChildren)
{
    Panel* panel = Panel::create();
    panel->setContentSize(Size(100, 100));
    panel->setPosition(50, 50);
    panel->setBackGroundColorType(Panel::BackGroundColorType::SOLID);
    panel->setBackGroundColor(Color3B(0, 0, 255));
    scene()->addChild(panel);
    ImageView* wide = ImageView::create("ui/red.png");
    // The given size stretches the 40×40 picture into a strip, which covers y 90 to 110 on screen.
    wide->setContentSize(Size(200, 20));
    wide->setPosition(100, 50); // x 0..200 in the panel, so 50..250 on screen
    panel->addChild(wide);

    // The panel covers 50 to 150 both ways. (60, 80) is on the panel below the strip, (100, 100)
    // is on the strip inside the panel, and (200, 100) is on the strip beyond the panel's right
    // edge.
    auto pixels = [] {
        testenv::frame();
        Image img;
        EXPECT_TRUE(testenv::readFrame(img));
        return std::vector<Color4B>{testenv::framePixel(img, 60, 80), testenv::framePixel(img, 100, 100),
                                    testenv::framePixel(img, 200, 100)};
    };
    std::vector<Color4B> open = pixels();
    EXPECT_EQ(open[0], Color4B(0, 0, 255, 255));
    EXPECT_EQ(open[1], Color4B(255, 0, 0, 255));
    EXPECT_EQ(open[2], Color4B(255, 0, 0, 255)) << "unclipped, the child shows beyond the panel";

    panel->setClippingEnabled(true);
    std::vector<Color4B> clipped = pixels();
    EXPECT_EQ(clipped[1], Color4B(255, 0, 0, 255));
    // Black is the empty background, so the strip has left nothing here.
    EXPECT_EQ(clipped[2], Color4B(0, 0, 0, 255)) << "clipped, nothing beyond the panel";
}

} // namespace
