/*
 * Drives the nail studio and its nail editor through simulated touches, direct handler calls and
 * ticked time, then checks the scene graph, textures, sounds, logs and saved files. The fixture
 * holds one studio pointer: showStudio must set it before the tab, bone, ring and editor helpers
 * are used. A typical test then opens a nail, which lends that finger's layer to the editor, makes
 * picks, and closes the editor, which hands the finger back and repaints bones of the hand. Nails
 * are numbered from 1 in widget and bone names, while FingerType starts at 0, so nail k is type k
 * - 1. Fingers, the remembered colour and several static flags outlive a studio, so set-up and
 * tear-down reset them.
 */
#include "tests/game/GameTestEnv.h"
#include "tests/support/ScreenShape.h"
#include "tests/game/NailTestSupport.h"
#include "tests/game/UiTestSupport.h"
#include "tests/support/Album.h"
#include "tests/support/Pixels.h"

#include "engine/audio/SilentAudio.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/LayoutReader.h"
#include "engine/ui/Helper.h"
#include "kit/util/FileUtility.h"
#include "engine/ui/Button.h"
#include "app/desktop/DesktopPlatform.h"
#include "kit/bridges/QrnInternalLibManager.h"
#include "kit/grid/GridView.h"
#include "kit/util/CMVisibleRect.h"
#include "Classes/manage/GameData.h"
#include "Classes/myComponent/PageViewer.h"
#include "Classes/nailpreset/NailDesignLayer.h"
#include "Classes/nailpreset/core/IAPAdapterExt.h"
#include "Classes/nailpreset/core/NailController.h"
#include "Classes/nailpreset/core/NailDecoSprite.h"
#include "Classes/scene/LoadingScene.h"
#include "Classes/scene/NailPresetScene.h"
#include "Classes/util/UIButtonLayer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

using namespace eng;
namespace fs = std::filesystem;

namespace {

NailController* nails() { return NailController::getInstance(); }

// Goes through the texture cache, so a file that is already loaded gives back the same object.
// That is what lets the tests compare texture pointers instead of pixels.
Texture2D* textureOf(const std::string& file) { return Director::getInstance()->getTextureCache()->addImage(file); }

// Whether a picture file's pixel (x, y from the lower left) is within 16 of a colour in each channel.
bool pixelNear(const std::string& file, int x, int y, const Color3B& expected)
{
    return pixels::nearRgb(pixels::inFile(file, x, y), Color4B(expected, 255), 16);
}


// The helpers dereference _studio without a check, so a test asserts that showStudio succeeded
// before it calls them. They look nodes up by name at each call and keep no pointer to the editor.
class NailStudioTest : public gametest::GameTest {
protected:
    // Static flags and singletons keep their values from one test to the next, so they are put
    // back here before a studio reads them.
    void SetUp() override
    {
        GameTest::SetUp();
        NailDecoSprite::isHasDecoSelect = false;
        FingerLayer::_bFirstTips = false;
        NailPresetScene::_pictureBusy = false;
        nails()->setCurFile("");
        // Hand colour 3 is the starting point that the remembered-colour test expects on its first
        // visit.
        GameData::getInstance()->setFingerId(3);
    }
    // The scene is replaced and a frame is run before the base class tears down, so the studio has
    // gone while the environment is still up.
    void TearDown() override
    {
        testenv::runScene(Scene::create()); // the studio goes, and its fingers with it
        testenv::frame();
        GameData::getInstance()->setFingerId(3);
        GameTest::TearDown();
    }

public:
    // A fresh studio, on the stage with its first panel cycle done.
    NailPresetScene* showStudio()
    {
        // The last studio goes first: its end releases the fingers of the visit.
        testenv::runScene(Scene::create());
        // This frame completes the scene switch. Without it the new studio would be built while
        // the previous one was still on stage and still holding its fingers.
        testenv::frame();
        Scene* scene = NailPresetScene::scene();
        testenv::runScene(scene);
        testenv::tick(1.5);
        // The studio is expected as the scene's first child. An empty scene or a child of another
        // type gives null, which callers catch with ASSERT_NE.
        _studio = scene->getChildren().empty() ? nullptr : dynamic_cast<NailPresetScene*>(scene->getChildren()[0]);
        return _studio;
    }
    // Looked up afresh each time, so the result turns null once the editor has left the studio's
    // UI layer. The tests use this to tell that it closed.
    NailDesignLayer* editor() const
    {
        return dynamic_cast<NailDesignLayer*>(_studio->getUILayer()->getChildByName("NailDesignLayer"));
    }
    // What nail bone 1 to 5 shows now. Repainting a nail swaps its texture, so tests store the
    // texture pointer first and compare it afterwards. Needs a loaded hand.
    Sprite* skin(int bone) const
    {
        return dynamic_cast<Sprite*>(_studio->getArmature()->getBone(formatString("f_nail_%d", bone))->getDisplayRenderNode());
    }
    // The ring is a child of the hand armature, separate from the nail's bone, so it can go while
    // the nail keeps its picture.
    bool hasRing(int k) const { return _studio->getArmature()->getChildByName(formatString("nail_tips_%d", k)) != nullptr; }
    // Taps the nail's touch area and lets the editor's entry run (the popup is up after 0.85 s).
    NailDesignLayer* openNail(int k)
    {
        // The touch area has the same name as the bone but sits in the UI layer, not in the
        // armature.
        gametest::tapNode(_studio->getUILayer()->getChildByName(formatString("f_nail_%d", k)));
        testenv::tick(1.0);
        return editor();
    }
    // Needs an open editor, because the button is looked up through editor(). The frame afterwards
    // lets a close finish before the caller checks for it.
    void tapEditorButton(const char* name)
    {
        gametest::tapNode(editor()->getUILayer()->getChildByName(name));
        testenv::frame();
    }
    // Returns null for a name that no tab has.
    ui::CheckBox* tab(const std::string& name) const
    {
        for (ui::CheckBox* box : _studio->getTabs())
            if (box->getName() == name) return box;
        return nullptr;
    }
    // The open tab is the unchecked one, so this lists what is open, with a space after each name.
    // "ch_bg " means one open tab; a second open tab would add its name and break the comparison.
    std::string unselectedTabs() const
    {
        std::string names;
        for (ui::CheckBox* box : _studio->getTabs())
            if (!box->isSelected()) names += box->getName() + " ";
        return names;
    }
    // The full second outlasts both the panel's move and the half second in which another tab tap
    // is ignored, so calls in a row all count.
    void pickTab(const std::string& name)
    {
        gametest::tapNode(tab(name));
        testenv::tick(1.0);
    }
    // Closes a freshly opened editor of the middle nail while its swipe hint runs,
    // then opens it again and checks that nothing of the finger stayed frozen.
    void closeMidHint(const char* button, bool tapped);
    // The grid items whose chosen frame shows, as "2 " or "" for none.
    std::string framedItems(IAPAdapterExt* adapter) const
    {
        std::string framed;
        // Items are numbered from 1 and the walk stops at the first number without an item.
        for (int i = 1; adapter->getItem(i); ++i) {
            // Tag 10 is the chosen frame. An item that has no such child counts as unframed.
            Node* frame = adapter->getItem(i)->getChildByTag(10);
            if (frame && frame->isVisible()) framed += std::to_string(i) + " ";
        }
        return framed;
    }
    // Adds up the plays of seven praise sounds, so a caller need not know which one was picked.
    // The count runs from the last audio()->clear(), which the caller must place after its own
    // set-up.
    size_t praiseVoicesPlayed() const
    {
        size_t played = 0;
        for (const char* voice : {"sound/makeup/fantastic.mp3", "sound/makeup/cool.mp3",
                                  "sound/makeup/You are reading my mind.mp3", "sound/makeup/awesome.mp3",
                                  "sound/diva dress/Adorable.mp3", "sound/makeup/this is perfect for me.mp3",
                                  "sound/makeup/great choice.mp3"})
            played += audio()->effectCount(voice);
        return played;
    }
    // Calls the handler directly instead of tapping, so it also reaches a category whose page of
    // the strip is not in view. The tick lets the item panel change before the caller looks at it.
    void openCategory(NailDesignLayer* layer, const std::string& name)
    {
        for (ui::CheckBox* m : layer->getMenus())
            if (m->getName() == name) layer->menuClick(m, 0, 0);
        testenv::tick(0.6);
    }

    // Not owned: the running scene keeps the studio alive, so the pointer is good only until that
    // scene is replaced.
    NailPresetScene* _studio = nullptr;
};

// The nails are opened in order within one studio, so the dropped rings add up. With nail 3 open,
// rings 1 to 3 are gone and 4 and 5 remain, which is the check other > k.
TEST_F(NailStudioTest, ATapOnEachNailOpensItsEditorOverTheStudioAndDropsItsRing)
{
    ASSERT_NE(showStudio(), nullptr);
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(hasRing(k));
        // Clearing here limits the click count below to this one tap.
        audio()->clear();
        NailDesignLayer* layer = openNail(k);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getFingerType(), static_cast<FingerLayer::FingerType>(k - 1));
        EXPECT_EQ(layer->getLocalZOrder(), NailPresetScene::kEditorZ);
        // The controller's finger layer itself is moved into the editor; no second layer is made
        // for editing.
        EXPECT_EQ(nails()->getFingerLayerByType(layer->getFingerType())->getParent(), layer);
        EXPECT_GE(audio()->effectCount("sound/button_common2.mp3"), 2u) << "began and ended both click";
        for (int other = 1; other <= 5; ++other) EXPECT_EQ(hasRing(other), other > k) << other;
        tapEditorButton("public_btn_done");
        EXPECT_EQ(editor(), nullptr);
    }
}

TEST_F(NailStudioTest, TheEditorShowsTheBackgroundPickedInTheStudio)
{
    // The third case picks background 3 and then a shape. By then the tab and its grid hold
    // shapes, so the editor has to get the background from the remembered pick and not from the
    // open tab.
    struct Case {
        int background; // 0: none picked
        bool shapeAfter;
        const char* expected;
    } cases[] = {
        {0, false, "content/nailpreset/ch_bg/1.png"},
        {3, false, "content/nailpreset/ch_bg/3.png"},
        {3, true, "content/nailpreset/ch_bg/3.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_NE(showStudio(), nullptr);
        // No tab is picked first because a fresh studio opens on the backgrounds. With 0 the pick
        // is skipped and the editor is expected to show picture 1.
        if (c.background) _studio->itemClick(_studio->getGridView(), c.background);
        if (c.shapeAfter) {
            pickTab("ch_shape");
            _studio->itemClick(_studio->getGridView(), 2);
        }
        NailDesignLayer* layer = openNail(3);
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->getBackground(), nullptr);
        EXPECT_EQ(layer->getBackground()->getTexture(), textureOf(c.expected));
    }
}

// Both buttons run through the same steps on nail 2. Done changes bone 2 and leaves rings 1, 3, 4
// and 5; apply-all changes all five bones and leaves no ring.
TEST_F(NailStudioTest, DoneRepaintsOneNailApplyAllRepaintsAllFiveAndDropsEveryRing)
{
    struct Case {
        const char* button;
        bool allChange;
    } cases[] = {{"public_btn_done", false}, {"public_btn_applyall", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_NE(showStudio(), nullptr);
        std::vector<Texture2D*> before;
        for (int k = 1; k <= 5; ++k) before.push_back(skin(k)->getTexture());
        ASSERT_NE(openNail(2), nullptr); // finger type 1
        Node* button = editor()->getUILayer()->getChildByName(c.button);
        ASSERT_NE(button, nullptr);
        const Vec2 at = button->convertToWorldSpace(Vec2(button->getContentSize().width / 2, 10));
        // The press starts on the button and is lifted 200 units to its left, so the same editor
        // must still be there for the real tap that follows.
        testenv::touchBegin(at);
        testenv::touchMove(at - Vec2(200, 0));
        testenv::touchEnd(at - Vec2(200, 0));
        testenv::frame();
        ASSERT_NE(editor(), nullptr) << "a press lifted off the button does not close";
        tapEditorButton(c.button);
        EXPECT_EQ(editor(), nullptr);
        for (int k = 1; k <= 5; ++k) {
            bool changed = skin(k)->getTexture() != before[static_cast<size_t>(k - 1)];
            EXPECT_EQ(changed, c.allChange || k == 2) << "bone f_nail_" << k;
            EXPECT_EQ(hasRing(k), !c.allChange && k != 2) << "ring " << k;
            // With the editor closed, no finger may still hang under a parent, or the next editor
            // could not take it in.
            EXPECT_EQ(nails()->getFingerLayerByType(static_cast<FingerLayer::FingerType>(k - 1))->getParent(), nullptr);
        }
    }
}

// A null picture must be ignored for one nail and for all five alike: no bone changes texture and
// no ring is dropped.
TEST_F(NailStudioTest, AHandBackWithoutAPictureChangesNothing)
{
    ASSERT_NE(showStudio(), nullptr);
    std::vector<Texture2D*> before;
    for (int k = 1; k <= 5; ++k) before.push_back(skin(k)->getTexture());
    for (bool applyAll : {false, true}) _studio->nailDesignCallBack(FingerLayer::kFinger1, nullptr, applyAll);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(skin(k)->getTexture(), before[static_cast<size_t>(k - 1)]) << k;
        EXPECT_TRUE(hasRing(k)) << k;
    }
}

TEST_F(NailStudioTest, EachTabsPicksChangeTheSceneTheHandOrTheNailOutlines)
{
    // Each check runs on a fresh studio with its tab already open. The fixture is passed in
    // because the lambdas capture nothing and some need skin or openNail.
    struct Case {
        const char* tab;
        std::function<void(NailStudioTest&, NailPresetScene*)> check;
    } cases[] = {
        {"ch_bg",
         [](NailStudioTest&, NailPresetScene* studio) {
             // Counted before the first pick. Two picks must leave one extra child, not two,
             // because the second takes the place of the first.
             const size_t layers = studio->getBgLayer()->getChildrenCount();
             studio->itemClick(studio->getGridView(), 2);
             ASSERT_NE(studio->getPickedBackground(), nullptr);
             EXPECT_EQ(studio->getPickedBackground()->getTexture(), textureOf("content/nailpreset/ch_bg/2.png"));
             studio->itemClick(studio->getGridView(), 4);
             EXPECT_EQ(studio->getPickedBackground()->getTexture(), textureOf("content/nailpreset/ch_bg/4.png"));
             EXPECT_EQ(studio->getBgLayer()->getChildrenCount(), layers + 1) << "a pick replaces the last one";
         }},
        {"ch_color",
         [](NailStudioTest& t, NailPresetScene* studio) {
             studio->itemClick(studio->getGridView(), 2);
             // The pick is also written to GameData, which is how the editor's finger and later
             // visits come to show the same colour.
             EXPECT_EQ(GameData::getInstance()->getFingerId(), 2);
             auto* piece = dynamic_cast<Sprite*>(studio->getArmature()->getBone("hand_1")->getDisplayRenderNode());
             ASSERT_NE(piece, nullptr);
             EXPECT_EQ(piece->getTexture(), textureOf("content/nailpreset/hand/2_1.png"));
             // The editor is opened after the pick, so its finger skin has to be the one for
             // colour 2.
             ASSERT_NE(t.openNail(1), nullptr);
             EXPECT_EQ(nails()->getFingerLayerByType(FingerLayer::kFinger0)->getFingerSkin()->getTexture(),
                       textureOf("content/naildesign/fingers/finger_2.png"));
         }},
        {"ch_shape",
         [](NailStudioTest& t, NailPresetScene* studio) {
             std::vector<Texture2D*> before;
             for (int k = 1; k <= 5; ++k) before.push_back(t.skin(k)->getTexture());
             studio->itemClick(studio->getGridView(), 4);
             for (int k = 1; k <= 5; ++k) {
                 FingerLayer* finger = nails()->getFingerLayerByType(static_cast<FingerLayer::FingerType>(k - 1));
                 // The outline is the stencil of the finger's clipping node, so changing its
                 // texture changes the shape to which the nail is cut.
                 auto* outline = dynamic_cast<Sprite*>(finger->getClipingNode()->getChildByTag(FingerLayer::kStencilTag));
                 ASSERT_NE(outline, nullptr);
                 EXPECT_EQ(outline->getTexture(), textureOf("content/nailpreset/ch_shape/4_1.png")) << k;
                 // The same pick must also redraw the bones on the hand, though no editor was
                 // opened.
                 EXPECT_NE(t.skin(k)->getTexture(), before[static_cast<size_t>(k - 1)]) << "nail " << k << " re-rendered";
             }
             EXPECT_EQ(studio->getShapeIndex(), 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        NailPresetScene* studio = showStudio();
        ASSERT_NE(studio, nullptr);
        // The backgrounds are already open in a fresh studio, so that tab is not tapped.
        if (std::string(c.tab) != "ch_bg") pickTab(c.tab);
        EXPECT_EQ(studio->getAdapter()->getType(), c.tab);
        c.check(*this, studio);
    }
}

TEST_F(NailStudioTest, ATabReactsToALiftInsideItAndOneTabShowsAtATime)
{
    ASSERT_NE(showStudio(), nullptr);
    EXPECT_EQ(unselectedTabs(), "ch_bg ");

    audio()->clear();
    // Tapped directly instead of through pickTab, so that no time passes before the next tap.
    gametest::tapNode(tab("ch_color"));
    EXPECT_EQ(audio()->effectCount("sound/tool/select7.mp3"), 1u);
    EXPECT_EQ(unselectedTabs(), "ch_color ");
    gametest::tapNode(tab("ch_shape")); // within 0.5 s and while the panel moves: ignored
    EXPECT_EQ(unselectedTabs(), "ch_color ");
    testenv::tick(1.0);
    // The open tab and the grid's content are separate: the checkbox changed at the tap, while the
    // adapter is checked once the panel has come back.
    EXPECT_EQ(_studio->getAdapter()->getType(), "ch_color");
    EXPECT_FALSE(_studio->isPanelBusy());

    // A press that slides off the tab and is lifted elsewhere does nothing.
    Size s = tab("ch_shape")->getContentSize();
    // The centre of the tab in world coordinates. It is kept for both touches below, and the lift
    // 300 units higher is well off the tab.
    Vec2 on = tab("ch_shape")->convertToWorldSpace(Vec2(s.width / 2, s.height / 2));
    testenv::touchBegin(on);
    testenv::touchMove(on + Vec2(0, 300));
    testenv::touchEnd(on + Vec2(0, 300));
    testenv::tick(1.0);
    EXPECT_EQ(unselectedTabs(), "ch_color ");
    EXPECT_EQ(_studio->getAdapter()->getType(), "ch_color");
    // Still one sound, so neither the ignored tap nor the slide-off clicked.
    EXPECT_EQ(audio()->effectCount("sound/tool/select7.mp3"), 1u);

    // A long press lifted on the tab counts once.
    testenv::touchBegin(on);
    // Held for longer than the half-second lockout, to show that holding does not pick the tab
    // again or cancel the pick.
    testenv::tick(1.0);
    testenv::touchEnd(on);
    testenv::tick(1.0);
    EXPECT_EQ(unselectedTabs(), "ch_shape ");
    EXPECT_EQ(_studio->getAdapter()->getType(), "ch_shape");
}

// The panel leaves and returns at each tab change. Three changes in a row would add up any offset
// between its way out and its way back.
TEST_F(NailStudioTest, ThePanelComesBackToWhereItCameFromOnEveryScreenShape)
{
    for (Size frame : {Size(640, 960), Size(768, 1024), Size(360, 780)}) {
        SCOPED_TRACE(frame.width);
        // Set before the studio is built, because the panel's resting place is worked out from the
        // visible size.
        testenv::ScreenShape screen(frame);
        ASSERT_NE(showStudio(), nullptr);
        Sprite* panel = _studio->getItemPopup();
        ASSERT_NE(panel, nullptr);
        // Read after showStudio has let the first panel cycle finish; a position taken mid-move
        // would be useless as a reference.
        const Vec2 rest = panel->getPosition();
        EXPECT_FLOAT_EQ(rest.x, CMVisibleRect::getVisibleSize().width / 2) << "centred on the screen";
        // The order starts with a tab that is not open and ends on the first one, so each pick
        // really moves the panel.
        for (const char* name : {"ch_color", "ch_shape", "ch_bg"}) {
            pickTab(name);
            EXPECT_FLOAT_EQ(panel->getPosition().x, rest.x) << name;
            EXPECT_FLOAT_EQ(panel->getPosition().y, rest.y) << name;
        }
    }
}

// The studio on a layout without the panel's marker.
class MarkerlessStudio : public NailPresetScene {
public:
    // Ignores the layout name it is given and loads the empty layout in its place. The rest of
    // init runs as in the real studio.
    bool initWithCSBFile(const std::string&) override { return NailPresetScene::initWithCSBFile("studio/empty.csb"); }
};

TEST_F(NailStudioTest, ALayoutWithoutThePanelMarkerIsLoggedAndTheStudioGoesOn)
{
    // Starts capturing before init, since the missing marker is reported while the studio is being
    // set up.
    LogCapture logs;
    // Built by hand because showStudio would create the plain studio. After init succeeds,
    // autorelease leaves the scene as the owner.
    auto* studio = new MarkerlessStudio();
    ASSERT_TRUE(studio->init());
    studio->autorelease();
    Scene* scene = Scene::create();
    scene->addChild(studio);
    testenv::runScene(scene);
    testenv::tick(1.5);
    // The tab and nail helpers work through this pointer, so it has to be set before they are
    // used.
    _studio = studio;
    EXPECT_TRUE(logs.contains("dress_box1"));
    EXPECT_EQ(studio->getItemPopup(), nullptr);
    // With no panel to move, the tap must still be harmless, and the nails must still open.
    gametest::tapNode(tab("ch_color"));
    testenv::tick(1.0);
    EXPECT_NE(openNail(2), nullptr) << "the nails still open the editor";
}

TEST_F(NailStudioTest, AHandThatDoesNotLoadIsLoggedAndTheStudioGoesOnWithoutIt)
{
    // A broken hand file found before the real one.
    const std::string root = testenv::scratchDir() + "/nailfix/";
    // The file is found and is well-formed JSON, but its armatures entry is a number, so it yields
    // no hand.
    fs::create_directories(root + "animation/nail/nailpreset");
    { std::ofstream(root + "animation/nail/nailpreset/nail.ExportJson") << "{\"armatures\": 3}"; }
    // The second argument puts this folder in front of the existing search paths, so the broken
    // file hides the real one of the same name.
    FileUtils::getInstance()->addSearchPath(root, true);
    LogCapture logs;
    ASSERT_NE(showStudio(), nullptr);
    EXPECT_EQ(_studio->getArmature(), nullptr);
    EXPECT_TRUE(logs.contains("no hand armature"));
    // The tabs and their picks still work, and nothing reaches for the missing hand.
    for (const char* name : {"ch_color", "ch_shape", "ch_bg"}) {
        pickTab(name);
        _studio->itemClick(_studio->getGridView(), 1);
    }
    // A real picture with apply-all set takes the path that would repaint five bones, which must
    // cope with there being no armature.
    _studio->nailDesignCallBack(FingerLayer::kFinger1, nails()->renderDesignNail(FingerLayer::kFinger1), true);
    EXPECT_TRUE(logs.contains("没有初始化dress界面的模特")) << "the hand colour pick says the hand is missing";
    testenv::runScene(Scene::create());
    testenv::frame();
}

TEST_F(NailStudioTest, TheEditorsStripHoldsTheSixCategoriesAndOpensEach)
{
    ASSERT_NE(showStudio(), nullptr);
    NailDesignLayer* layer = openNail(3);
    ASSERT_NE(layer, nullptr);
    testenv::tick(1.0); // the strip's glide back to page 1
    // The table and the menu boxes must be in the same order, because the loop below pairs them by
    // index.
    const auto& table = NailDesignLayer::categories();
    const auto& menus = layer->getMenus();
    ASSERT_EQ(menus.size(), 6u);
    EXPECT_EQ(layer->getPageViewer()->getPageCount(), 3);
    EXPECT_EQ(layer->getPageViewer()->getCurPageIndex(), 0) << "the strip glides back to page 1";
    for (size_t i = 0; i < menus.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(menus[i]->getName(), table[i].name);
        // The table counts pages from 1 and the viewer from 0. A negative index would mean the box
        // is not on the page that the table names.
        EXPECT_GE(layer->getPageViewer()->getPageItemIndex(table[i].page - 1, menus[i]), 0);
        // The two pictures differ only in their last letter: prefix plus s for the unchecked
        // state, prefix plus d for the checked one.
        EXPECT_EQ(menus[i]->getBackNormalFile(), formatString("content/naildesign/ui/%ss.png", table[i].prefix));
        EXPECT_EQ(menus[i]->getCrossNormalFile(), formatString("content/naildesign/ui/%sd.png", table[i].prefix));
        EXPECT_EQ(menus[i]->isSelected(), i != 0) << "only the open category is unchecked";
    }
    EXPECT_EQ(layer->getAdapter()->getType(), "bottle_1");

    struct Case {
        const char* name;
        const char* itemsKey;
        bool paints;
        const char* brush;
    } cases[] = {
        {"bottle_2", "bottle_1", true, "content/brush_solid/solid_brush_20.png"},
        {"bottle_1", "bottle_1", true, "content/brush_solid/solid_brush_48.png"},
        {"sticker", "sticker", false, nullptr},
        {"bottle_3", "bottle_3", true, "content/brush_solid/solid_brush_48.png"},
        {"gem", "gem", false, nullptr},
        {"decorate", "decorate", false, nullptr},
    };
    FingerLayer* finger = nails()->getFingerLayerByType(FingerLayer::kFinger2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::CheckBox* box = nullptr;
        for (ui::CheckBox* m : menus)
            if (m->getName() == c.name) box = m;
        ASSERT_NE(box, nullptr);
        layer->menuClick(box, 0, 0);
        testenv::tick(0.6);
        EXPECT_FALSE(box->isSelected());
        EXPECT_EQ(finger->getPaintEnable(), c.paints);
        // Stickers, gems and decorations do not paint, so no brush is expected for them and a null
        // entry skips the check.
        if (c.brush) {
            EXPECT_EQ(finger->getBrushPath(), c.brush);
        }
        EXPECT_EQ(layer->getAdapter()->getType(), c.itemsKey);
        EXPECT_TRUE(layer->getItemPopup()->isVisible());
    }
}

TEST_F(NailStudioTest, APickInEachCategoryPaintsStickersOrDecoratesTheNail)
{
    struct Case {
        const char* category;
        int item;
        bool drag;     // polish shows only where the finger drags
        bool addsNode; // gems and decorations are nodes of their own
    } cases[] = {
        {"bottle_1", 2, true, false}, {"bottle_3", 1, true, false}, {"sticker", 3, false, false},
        {"gem", 1, false, true},      {"decorate", 2, false, true},
    };
    ASSERT_NE(showStudio(), nullptr);
    int nail = 0; // each case on a nail of its own
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        // Five cases use up the five nails, types 0 to 4. One case's polish or gem therefore
        // cannot hide the change that the next one makes.
        const auto type = static_cast<FingerLayer::FingerType>(nail++);
        NailDesignLayer* layer = openNail(type + 1);
        ASSERT_NE(layer, nullptr);
        FingerLayer* finger = nails()->getFingerLayerByType(type);
        for (ui::CheckBox* m : layer->getMenus())
            if (m->getName() == c.category) layer->menuClick(m, 0, 0);
        testenv::tick(0.6);
        // For polish and stickers the holder is only counted, not checked, so the decorate layer
        // does as a stand-by.
        LayerColor* holder = std::string(c.category) == "gem" ? finger->getGemLayer() : finger->getDecorateLayer();
        auto decorations = [holder] {
            std::vector<Node*> found;
            // Filters by type, so that other children of the layer are not taken for gems or
            // decorations.
            for (Node* child : holder->getChildren())
                if (dynamic_cast<NailDecoSprite*>(child)) found.push_back(child);
            return found;
        };
        const size_t nodes = decorations().size();
        Vec2 probe(100, 130); // the middle of the nail in the rendered picture
        // Rendered before the pick, as the picture to compare with. It has to be drawn now because
        // the pick changes the finger itself.
        RenderTexture* bare = nails()->renderDesignNail(type);
        ASSERT_NE(bare, nullptr);
        bare->retain(); // read after the frames below

        layer->itemClick(layer->getGridView(), c.item);
        // The stroke runs along the middle height of the nail and so crosses the probe point.
        if (c.drag) nailtest::drag(nailtest::nailPoint(finger, 0.1f, 0.5f), nailtest::nailPoint(finger, 0.9f, 0.5f));
        testenv::tick(0.5);
        if (c.addsNode) {
            ASSERT_EQ(decorations().size(), nodes + 1);
            // A gem or decoration need not land in the middle, so the probe moves to where it was
            // placed. Both pictures are then read at that same point.
            probe = decorations().back()->getPosition();
        }
        const int x = static_cast<int>(probe.x), y = static_cast<int>(probe.y);
        const Color4B before = nailtest::texturePixel(bare, x, y);
        // Balances the retain above, once the one pixel needed from it has been copied.
        bare->release();
        RenderTexture* after = nails()->renderDesignNail(type);
        Color4B shown = nailtest::texturePixel(after, x, y);
        // Compares red, green and blue and leaves alpha out, so a change in transparency alone
        // does not count as the pick showing.
        EXPECT_NE(std::make_tuple(shown.r, shown.g, shown.b), std::make_tuple(before.r, before.g, before.b))
            << "the pick shows on the rendered nail";
        tapEditorButton("public_btn_done");
    }
}

TEST_F(NailStudioTest, AFingerClosedMidHintComesBackWithNothingFrozenAndStillPaints)
{
    // Every way of closing: the two buttons, and the second handler that no widget is bound to.
    struct Case {
        const char* name;
        const char* button;
        bool tapped;
    } cases[] = {
        {"done tapped", "public_btn_done", true},
        {"apply-all tapped", "public_btn_applyall", true},
        {"done by the second handler", "public_btn_done", false},
        {"apply-all by the second handler", "public_btn_applyall", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(showStudio(), nullptr);
        // A failed ASSERT in the helper ends just that call, so the remaining ways of closing are
        // still tried.
        closeMidHint(c.button, c.tapped);
    }
}

TEST_F(NailStudioTest, TheSecondHandlerClosesOnlyForALiftOnDoneOrApplyAll)
{
    ASSERT_NE(showStudio(), nullptr);
    NailDesignLayer* layer = openNail(2);
    ASSERT_NE(layer, nullptr);
    Node* done = layer->getUILayer()->getChildByName("public_btn_done");
    ASSERT_NE(done, nullptr);
    using Phase = ui::Widget::TouchEventType;
    // Every phase but the lift must leave the editor open, even on the right button.
    for (Phase phase : {Phase::BEGAN, Phase::MOVED, Phase::CANCELED}) layer->buttonClick(done, phase);
    // A lift on another widget, or with no widget at all, must be ignored too.
    layer->buttonClick(layer->getMenuBox(), Phase::ENDED);
    layer->buttonClick(nullptr, Phase::ENDED);
    testenv::frame();
    ASSERT_EQ(editor(), layer);
    std::vector<Texture2D*> before;
    for (int k = 1; k <= 5; ++k) before.push_back(skin(k)->getTexture());
    audio()->clear();
    FingerLayer* finger = nails()->getFingerLayerByType(FingerLayer::kFinger1);
    layer->retain(); // whatever still holds the editor, the finger is given back
    // No frame runs between this call and the next two checks: the handler must detach the editor
    // and the finger itself, not leave it to later cleanup. As the editor is still retained, its
    // destructor cannot have done it either.
    layer->buttonClick(done, Phase::ENDED);
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_EQ(finger->getParent(), nullptr) << "the finger leaves the editor before it goes";
    layer->release();
    testenv::frame();
    EXPECT_EQ(editor(), nullptr);
    // This handler's click is a file under sound/ui, unlike the one counted when a nail is tapped,
    // so it shows which path ran.
    EXPECT_EQ(audio()->effectCount("sound/ui/button_common2.mp3"), 1u);
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(skin(k)->getTexture() != before[static_cast<size_t>(k - 1)], k == 2) << "bone f_nail_" << k;
}

// Shared by the four ways of closing. It expects a fresh studio whose middle finger has no paint
// yet, and it ends with the editor closed.
void NailStudioTest::closeMidHint(const char* button, bool tapped)
{
    NailDesignLayer* layer = openNail(3);
    ASSERT_NE(layer, nullptr);
    FingerLayer* finger = nails()->getFingerLayerByType(FingerLayer::kFinger2);
    // Looks for the hint at each call, so it reports what is on the finger at that moment.
    auto hint = [finger] { return finger->getFingerSkin()->getChildByTag(FingerLayer::kScribbleTipsTag); };
    layer->itemClick(layer->getGridView(), 1); // the first polish pick shows the swipe hint
    ASSERT_NE(hint(), nullptr);
    // A tap goes through the touch system to the bound handler; the other branch calls buttonClick
    // directly. Both get one frame in which to close.
    if (tapped) {
        tapEditorButton(button);
    } else {
        layer->buttonClick(layer->getUILayer()->getChildByName(button), ui::Widget::TouchEventType::ENDED);
        testenv::frame();
    }
    ASSERT_EQ(editor(), nullptr);
    EXPECT_EQ(finger->getParent(), nullptr) << "the finger went back to the controller";

    // The old editor is gone, so its pointer is replaced. The finger pointer stays in use because
    // the controller keeps the same layer between editors.
    layer = openNail(3);
    ASSERT_NE(layer, nullptr);
    // Long enough for a hint to run out. One still there now would be a leftover whose animation
    // had stopped, and it would block a new one.
    testenv::tick(4.0);
    EXPECT_EQ(hint(), nullptr) << "no hint stays stuck on the finger";
    layer->itemClick(layer->getGridView(), 2);
    EXPECT_NE(hint(), nullptr) << "so a new one can show";
    testenv::tick(4.0);
    EXPECT_EQ(hint(), nullptr);

    const Vec2 mid = nailtest::nailPoint(finger, 0.5f, 0.5f);
    // Nothing may be painted yet: picking a polish does not colour the nail by itself, so the
    // paint found after the drag comes from the touches.
    EXPECT_EQ(nailtest::canvasPixelAt(finger, mid).a, 0);
    nailtest::drag(nailtest::nailPoint(finger, 0.2f, 0.5f), nailtest::nailPoint(finger, 0.8f, 0.5f));
    EXPECT_GT(nailtest::canvasPixelAt(finger, mid).a, 0) << "the finger's touches came back with it";
    tapEditorButton("public_btn_done");
}

TEST_F(NailStudioTest, TheHandWearsTheRememberedColourOnEveryVisit)
{
    // Reads the hand's first colour piece afresh, so it follows both a new pick and a new studio.
    auto handPiece = [this] {
        return dynamic_cast<Sprite*>(_studio->getArmature()->getBone("hand_1")->getDisplayRenderNode())->getTexture();
    };
    // Opens the nail's editor, notes the finger skin's texture and closes again, so the studio is
    // free for the next step.
    auto editorFinger = [this](int nail) {
        EXPECT_NE(openNail(nail), nullptr);
        Texture2D* shown = nails()->getFingerLayerByType(static_cast<FingerLayer::FingerType>(nail - 1))
                               ->getFingerSkin()
                               ->getTexture();
        tapEditorButton("public_btn_done");
        return shown;
    };
    // The first visit: the colour every play starts with, on the hand as on the editor's finger.
    ASSERT_NE(showStudio(), nullptr);
    EXPECT_EQ(_studio->getColorIndex(), 3);
    EXPECT_EQ(handPiece(), textureOf("content/nailpreset/hand/3_1.png"));
    EXPECT_EQ(editorFinger(1), textureOf("content/naildesign/fingers/finger_3.png"));
    pickTab("ch_color");
    _studio->itemClick(_studio->getGridView(), 2);
    EXPECT_EQ(handPiece(), textureOf("content/nailpreset/hand/2_1.png"));

    // The next visit is a new studio; the hand and the finger still agree.
    ASSERT_NE(showStudio(), nullptr);
    // This studio was built after the pick, so it can know colour 2 only from what GameData kept.
    EXPECT_EQ(_studio->getColorIndex(), 2);
    EXPECT_EQ(handPiece(), textureOf("content/nailpreset/hand/2_1.png"));
    // Nail 4 was not opened on the first visit, so the colour must reach fingers that were not
    // being edited when it was picked.
    EXPECT_EQ(editorFinger(4), textureOf("content/naildesign/fingers/finger_2.png"));
}

TEST_F(NailStudioTest, TheEditorsButtonsAndTheTopBarStandApartOnEveryScreenShape)
{
    // True if one box lies wholly beside, above or below the other. Touching edges count as apart:
    // x from 0 to 10 and x from 10 to 20 do not overlap.
    auto apart = [](const Rect& a, const Rect& b) {
        return a.getMaxX() <= b.getMinX() || b.getMaxX() <= a.getMinX() || a.getMaxY() <= b.getMinY() ||
               b.getMaxY() <= a.getMinY();
    };
    // The names are looked up in both top bars. One that a bar lacks or hides is skipped below, so
    // the list can serve both.
    const char* const bar[] = {"btn_Unfold", "btn_home", "btn_rate", "btn_more", "btn_music", "btn_map"};
    for (Size frame : {Size(640, 960), Size(768, 1024), Size(360, 780)}) {
        SCOPED_TRACE(frame.width);
        // Must come before the studio is built, so that both layers place their buttons for this
        // shape.
        testenv::ScreenShape screen(frame);
        const Size visible = CMVisibleRect::getVisibleSize();
        ASSERT_NE(showStudio(), nullptr);
        NailDesignLayer* layer = openNail(2);
        ASSERT_NE(layer, nullptr);
        // Everything the player can tap at the top: the editor's and the studio's own buttons,
        // and the top bars, folded and unfolded (the editor hides its bar's map button).
        std::vector<std::pair<std::string, Node*>> studioButtons, editorButtons;
        for (const char* name : {"btn_photo", "btn_next"})
            studioButtons.emplace_back(name, _studio->getUILayer()->getChildByName(name));
        for (const char* name : {"public_btn_done", "public_btn_applyall"})
            editorButtons.emplace_back(name, layer->getUILayer()->getChildByName(name));
        // The indexes follow the order of the names just above: done first, apply-all second.
        Node* done = editorButtons[0].second;
        Node* applyAll = editorButtons[1].second;
        ASSERT_NE(done, nullptr);
        ASSERT_NE(applyAll, nullptr);
        // Done stands in the top right corner, apply-all right under it.
        const Rect doneRect = testenv::worldBox(done), allRect = testenv::worldBox(applyAll);
        // Measured from box edges: done ends 10 units from the right edge and at most 20 from the
        // top, and apply-all starts 16 units below it.
        EXPECT_NEAR(visible.width - doneRect.getMaxX(), 10, 0.5);
        EXPECT_LE(visible.height - doneRect.getMaxY(), 20);
        EXPECT_GE(visible.height - doneRect.getMaxY(), 0);
        EXPECT_NEAR(doneRect.getMinY() - allRect.getMaxY(), 16, 0.5);
        for (bool unfolded : {false, true}) {
            SCOPED_TRACE(unfolded ? "unfolded" : "folded");
            // Each bar is checked against the buttons of its own layer: the studio's bar with
            // photo and next, the editor's with done and apply-all.
            for (auto [owner, buttons] : {std::make_pair(_studio->getButtonLayer(), studioButtons),
                                          std::make_pair(layer->getButtonLayer(), editorButtons)}) {
                ASSERT_NE(owner, nullptr);
                // The bars begin folded, so the first pass plays nothing. The tick then lets the
                // movement end, so that final positions are measured.
                if (unfolded) owner->playUIAction("in", false);
                testenv::tick(1.0);
                for (const char* name : bar) {
                    Node* widget = ui::Helper::findNodeByName(owner, name);
                    // Visibility is asked of the whole tree, so a button inside a hidden parent is
                    // skipped as well.
                    if (!widget || !widget->isVisibleInTree()) continue;
                    for (const auto& [buttonName, button] : buttons) {
                        ASSERT_NE(button, nullptr) << buttonName;
                        EXPECT_TRUE(apart(testenv::worldBox(widget), testenv::worldBox(button))) << name << " over " << buttonName;
                    }
                }
            }
        }
        // What a tap in each place hits: the corner closes the editor, the bar's switch folds the bar.
        _studio->getButtonLayer()->playUIAction("out", false);
        // Both bars are folded again, because the tap on the switch below has to unfold one from a
        // known state.
        layer->getButtonLayer()->playUIAction("out", false);
        testenv::tick(1.0);
        Node* unfold = ui::Helper::findNodeByName(layer->getButtonLayer(), "btn_Unfold");
        ASSERT_NE(unfold, nullptr);
        gametest::tapNode(unfold);
        testenv::tick(1.0);
        EXPECT_TRUE(layer->getButtonLayer()->isOpenNow());
        ASSERT_EQ(editor(), layer);
        // Taps a place on the screen and not a node, so the touch goes to whatever lies on top
        // there. If the unfolded bar covered the corner, the editor would stay open.
        testenv::tap(Vec2(doneRect.getMidX(), doneRect.getMidY()));
        testenv::frame();
        EXPECT_EQ(editor(), nullptr);
    }
}

TEST_F(NailStudioTest, TheFramedStickerToggles)
{
    // The frame and the sticker are separate. For taps 2, 2 the first tap frames item 2 and the
    // second takes the frame off, yet sticker 2 stays on the nail. A tap on another item moves the
    // frame there.
    struct Case {
        std::vector<int> taps;
        const char* framed;
        int sticker;
    } cases[] = {
        // Item 1 counts as chosen when the category is first shown: its first tap frames nothing.
        {{1}, "", 1},
        {{1, 1}, "1 ", 1},
        {{2}, "2 ", 2},
        {{2, 2}, "", 2},
        {{2, 2, 2}, "2 ", 2},
        {{2, 3}, "3 ", 3},
        {{3, 2, 2}, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.taps));
        // A new studio for each case, so the chosen item starts from 1 again and earlier taps have
        // no say.
        ASSERT_NE(showStudio(), nullptr);
        NailDesignLayer* layer = openNail(4);
        ASSERT_NE(layer, nullptr);
        openCategory(layer, "sticker");
        ASSERT_EQ(layer->getAdapter()->getType(), "sticker");
        for (int item : c.taps) layer->itemClick(layer->getGridView(), item);
        EXPECT_EQ(framedItems(layer->getAdapter()), c.framed);
        const std::string file = formatString("content/naildesign/sticker/%d.png", c.sticker);
        FingerLayer* finger = nails()->getFingerLayerByType(FingerLayer::kFinger3);
        // The sticker node carries its file path as its name, so the path and the loaded texture
        // can be checked separately.
        EXPECT_EQ(finger->getSticker()->getName(), file);
        EXPECT_EQ(finger->getSticker()->getTexture(), textureOf(file));
        EXPECT_EQ(nails()->getCurFile(), file);
    }
}

// Studio picks at 0, 3.9, 4.1 and 8.0: the first speaks, and 3.9 is silent but sets a re-arm for
// 7.9. The re-arm from 0 falls at 4.0, so 4.1 speaks, and 7.9 lets 8.0 speak: three voices. In the
// editor the voice at 0 re-arms at 5.0, so 3.9 and 4.1 are silent and 8.0 speaks: two.
TEST_F(NailStudioTest, PraiseVoicesCoolDownForFourSecondsInTheStudioAndFiveInTheEditor)
{
    // The studio re-arms 4 s after every pick; the editor 5 s after the voice only.
    struct Case {
        const char* name;
        bool editorPicks;
        std::vector<double> at; // seconds of each pick
        size_t voices;
    } cases[] = {
        {"studio, 2 s apart", false, {0, 2}, 1},
        {"studio, 4 s apart", false, {0, 4.1}, 2},
        {"studio, a later pick's re-arm", false, {0, 3.9, 4.1, 8.0}, 3},
        {"editor, 4 s apart", true, {0, 4.1}, 1},
        {"editor, 5 s apart", true, {0, 5.1}, 2},
        {"editor, only the voice re-arms", true, {0, 3.9, 4.1, 8.0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(showStudio(), nullptr);
        // Both kinds of pick sit behind one function, so the timing loop is the same for studio
        // and editor. The editor version holds a raw pointer and needs the editor open throughout
        // the loop.
        std::function<void()> pick = [this] { _studio->itemClick(_studio->getGridView(), 1); };
        if (c.editorPicks) {
            NailDesignLayer* layer = openNail(1);
            ASSERT_NE(layer, nullptr);
            pick = [layer] { layer->itemClick(layer->getGridView(), 1); };
        }
        // Cleared after the editor has opened, so that only sounds from the timed picks are
        // counted.
        audio()->clear();
        double now = 0;
        for (double t : c.at) {
            // The table holds absolute seconds, so the clock moves by the difference: from 3.9 to
            // 4.1 it ticks 0.2.
            testenv::tick(t - now);
            now = t;
            pick();
        }
        testenv::frame();
        EXPECT_EQ(praiseVoicesPlayed(), c.voices);
        if (c.editorPicks) tapEditorButton("public_btn_done");
    }
}

TEST_F(NailStudioTest, TheCameraSavesTheHandAndBackgroundToPellix)
{
    ASSERT_NE(showStudio(), nullptr);
    DesktopPlatform* platform = DesktopPlatform::getInstance();
    // Built from the original root, so the files are still counted in the same album while the
    // root is changed for the failing case.
    const std::string album = platform->getStorageRoot() + "/Pellix";
    fs::remove_all(album);
    // The pictures column is a running total: one after the first save, still one after the
    // failure, two after the next success.
    struct Case {
        bool storage;
        const char* alert;
        size_t pictures;
    } cases[] = {{true, "Save Successfully!", 1}, {false, "Save Failed!", 1}, {true, "Save Successfully!", 2}};
    // Kept so that the cases with storage, and the line after the loop, can put the real root
    // back.
    const std::string root = platform->getStorageRoot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alert);
        platform->setStorageRoot(c.storage ? root : "");
        audio()->clear();
        gametest::tapNode(_studio->getUILayer()->getChildByName("btn_photo"));
        testenv::frame();
        const DesktopPlatform::Call* alert = platform->last("alert");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->detail, c.alert);
        // The busy flag has to be down after a failed save as well as after a good one; the third
        // case then takes a picture after a failure.
        EXPECT_FALSE(NailPresetScene::_pictureBusy);
        for (const char* sound :
             {"sound/ui/public/button_camera.mp3", "sound/ui/button_camera.mp3", "sound/nail/photodone.mp3"})
            EXPECT_EQ(audio()->effectCount(sound), 1u) << sound;
        const std::vector<std::string> files = testenv::filesIn(album);
        for (const std::string& file : files) EXPECT_TRUE(testenv::isJpeg(album + "/" + file)) << file;
        // True just for the first case, as the second has no storage and the third counts two
        // pictures. Looking at one saved picture is enough for its content.
        if (c.storage && c.pictures == 1) {
            const std::string saved = QrnInternalLibManager::getLastSavedFile();
            EXPECT_TRUE(pixelNear(saved, 340, 288, Color3B(0xe8, 0xb4, 0x8e))) << "the hand's palm is in the picture";
            EXPECT_TRUE(pixelNear(saved, 585, 687, Color3B(0xfd, 0xe4, 0xec))) << "the buttons are not";
        }
        EXPECT_EQ(files.size(), c.pictures);
    }
    platform->setStorageRoot(root);
}

TEST_F(NailStudioTest, NextLeavesForThePhotoBoothAtOnce)
{
    ASSERT_NE(showStudio(), nullptr);
    gametest::tapNode(_studio->getUILayer()->getChildByName("btn_next"));
    // A single frame is all the time allowed, so a loading scene or a running transition would
    // still be on stage and fail the checks.
    testenv::frame();
    Scene* running = Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(dynamic_cast<LoadingScene*>(running), nullptr);
    EXPECT_EQ(dynamic_cast<TransitionScene*>(running), nullptr) << "no transition";
    EXPECT_NE(gametest::findInScene("PhotoScene"), nullptr);
    // The studio's scene has been replaced, so the pointer is cleared before anything can use it.
    _studio = nullptr;
}

TEST_F(NailStudioTest, TheStudiosFilesAreInTheTreeAndLoadWithoutALogLine)
{
    // Must come first: the last check wants no log line from any load in this test.
    LogCapture logs;
    ArmatureDataManager::getInstance()->addArmatureFileInfo("animation/nail/nailpreset/nail.ExportJson");
    Armature* hand = Armature::create("nail");
    ASSERT_NE(hand, nullptr);
    // The bones that the studio looks up by name. Each must exist and show a Skin, or the colour
    // and nail repaints have nothing to work on.
    for (const char* bone : {"hand", "hand_1", "ring_1", "f_nail_1", "f_nail_2", "f_nail_3", "f_nail_4", "f_nail_5"}) {
        ASSERT_NE(hand->getBone(bone), nullptr) << bone;
        EXPECT_NE(dynamic_cast<Skin*>(hand->getBone(bone)->getDisplayRenderNode()), nullptr) << bone;
    }
    EXPECT_EQ(hand->getBone("hand_2"), nullptr) << "the colour walk stops after one piece";
    ArmatureDataManager::getInstance()->removeArmatureFileInfo("animation/nail/nailpreset/nail.ExportJson");

    Node* layout = LayoutReader::createNode("studio/nail.csb");
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(dynamic_cast<ui::Widget*>(ui::Helper::findNodeByName(layout, "dress_box1")), nullptr);
    EXPECT_NE(LayoutReader::createWidgetFromJson("studio/empty.json"), nullptr);

    // Every pick of a tab has what it loads; the editor has a finger for every hand colour.
    const int colours = FileUtility::getImgFileCount("content/nailpreset/ch_color/icon");
    const int backgrounds = FileUtility::getImgFileCount("content/nailpreset/ch_bg/icon");
    const int shapes = FileUtility::getImgFileCount("content/nailpreset/ch_shape/icon");
    EXPECT_GE(colours, 3);
    EXPECT_GT(backgrounds, 0);
    EXPECT_GT(shapes, 0);
    FileUtils* files = FileUtils::getInstance();
    for (int i = 1; i <= colours; ++i) {
        EXPECT_TRUE(files->isFileExist(formatString("content/nailpreset/hand/%d_1.png", i))) << i;
        EXPECT_TRUE(files->isFileExist(formatString("content/naildesign/fingers/finger_%d.png", i))) << i;
    }
    for (int i = 1; i <= backgrounds; ++i)
        EXPECT_TRUE(files->isFileExist(formatString("content/nailpreset/ch_bg/%d.png", i))) << i;
    for (int i = 1; i <= shapes; ++i)
        EXPECT_TRUE(files->isFileExist(formatString("content/nailpreset/ch_shape/%d_1.png", i))) << i;

    // Every whole file name the studio's sources write.
    size_t names = 0;
    // Matches a quoted name ending in one of five extensions; group 1 is the name without quotes.
    // Leaving out % skips format patterns, whose real names are not known here. Leaving out white
    // space also skips names such as "great choice.mp3".
    const std::regex quoted(R"re("([^"%\\\s]+\.(png|csb|json|ExportJson|mp3))")re");
    for (const char* source : {"Classes/scene/NailPresetScene.cpp", "Classes/nailpreset/NailDesignLayer.cpp",
                               "Classes/nailpreset/NailStudioShared.cpp"}) {
        // Reads the sources from the source tree at run time, so a renamed or moved source fails
        // at the next line and is not passed over.
        std::ifstream in(testenv::sourceDir() + "/" + source);
        ASSERT_TRUE(in) << source;
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The matches point into text, which must stay unchanged during the loop. The default-made
        // iterator marks the end.
        for (std::sregex_iterator m(text.begin(), text.end(), quoted), end; m != end; ++m, ++names)
            EXPECT_TRUE(files->isFileExist((*m)[1].str())) << source << ": " << (*m)[1].str();
    }
    // Guards the loop above: if the pattern stopped matching, no file would be checked and the
    // test would pass for nothing.
    EXPECT_GT(names, 20u);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(logs.lines().empty()) << logs.lines().front();
}

} // namespace
