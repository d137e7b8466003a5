/*
 * Runs the two dress-up rooms and checks what the model wears after items are picked, along with
 * the category panel, the sounds, the touch locks and the hand-over of the finished picture. Both
 * rooms share one class; the second uses item keys ending in "_b". Most tests open a room, wait
 * out its entry, pick items by number and then read the picture files shown on the model's bones.
 * Some read colours from a rendered frame, because a correct file name does not prove that a piece
 * is visible. State that passes between scenes lives in GameData, which is reset before each test
 * and must be filled before a room is opened.
 */
#include "tests/game/UiTestSupport.h"
#include "tests/support/Pixels.h"

#include "engine/audio/SilentAudio.h"
#include "engine/studio/Armature.h"
#include "engine/studio/Bone.h"
#include "engine/studio/Timeline.h"
#include "kit/grid/GridView.h"
#include "kit/grid/IAPAdapter.h"
#include "kit/util/FileUtility.h"
#include "Classes/manage/GameController.h"
#include "Classes/manage/GameData.h"
#include "Classes/manage/SceneController.h"
#include "Classes/scene/AdsLayer.h"
#include "Classes/scene/DressUpScene.h"
#include "Classes/scene/DressUpSceneDiva.h"
#include "Classes/scene/MakeUpScene.h"
#include "tests/game/PlaceholderScene.h"
#include "Classes/util/LockLayer.h"
#include "Classes/util/UIButtonLayer.h"
#include "kit/util/CMVisibleRect.h"

#include <cstdlib>
#include <string>

using namespace eng;

namespace {

class DressUpSceneTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (!LoadingLayerBase::_adInstance) AdsLayer::create();
        GameData* data = GameData::getInstance();
        // GameData is a singleton that outlives a test. Pictures, the bottoms number and the
        // chosen items are reset here, or the outcome would depend on which test ran before.
        data->setMakeUpSprite(nullptr);
        data->setModelRender(nullptr);
        data->setBottomsId(5);
        data->initAllDatas();
    }
    void TearDown() override
    {
        // The pictures are dropped before the base class tears down the game environment, while
        // what they were made with is still there.
        GameData::getInstance()->setMakeUpSprite(nullptr);
        GameData::getInstance()->setModelRender(nullptr);
        GameTest::TearDown();
    }

    // The room on the stage with its entry sequence over.
    DressUpScene* open(bool diva)
    {
        testenv::runScene(diva ? DressUpSceneDiva::scene() : DressUpScene::scene());
        auto* room = gametest::findInScene<DressUpScene>(diva ? "DressUpSceneDiva" : "DressUpScene");
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns a pointer. A caller that cannot go on with null has to check it.
        EXPECT_NE(room, nullptr);
        // The entry lock lasts about two seconds, so after 2.5 seconds the room takes touches
        // again.
        testenv::tick(2.5);
        return room;
    }
    static ui::CheckBox* box(DressUpScene* room, const std::string& name)
    {
        return StudioLayer::findViewByName<ui::CheckBox>(room->getLayoutRoot(), name);
    }
    // Opens a category as a tap on its check box does, and waits for the panel.
    static void openCategory(DressUpScene* room, const std::string& name)
    {
        // Calls the handler directly, which works even while a lock is on the screen. The wait of
        // 1.1 seconds outlasts the one-second lock that opening a category sets.
        room->onCheckBoxClick(box(room, name), ui::CheckBox::EventType::SELECTED);
        testenv::tick(1.1);
    }
    // Puts an item on as a tap on its cell does (the second room records its bottoms then).
    static void pick(DressUpScene* room, const std::string& type, int index)
    {
        // The base key has no "_b": "shoes_b" becomes "shoes", the name of both the check box and
        // the current type. When another category is open, its panel is folded away first and
        // given 0.5 seconds to leave; when the right one is open already, the click follows at
        // once.
        std::string base = DressLayer::baseKey(type);
        if (room->getCurrentType() != base) {
            room->hideGrid();
            testenv::tick(0.5);
            openCategory(room, base);
        }
        // The index is the item number, starting from 1, and the same number appears in the
        // picture's file name.
        room->itemClick(room->getGridView(), index);
    }
    // The colour on the screen at a point of a bone's display (its own pixels, from the bottom left).
    static Color4B screenAt(DressUpScene* room, const std::string& boneName, const Vec2& inDisplay)
    {
        // A frame is drawn first, so that the pixels read back include the latest change of
        // clothes.
        testenv::frame();
        Image frame;
        EXPECT_TRUE(testenv::readFrame(frame));
        // The point goes from the display's own coordinates to world coordinates, which are used
        // as frame pixels with their fractions cut off. The spot should therefore lie well inside
        // an even area and not on an edge.
        Vec2 at = room->getModel()->getBone(boneName)->getDisplayRenderNode()->convertToWorldSpace(inDisplay);
        return testenv::framePixel(frame, static_cast<int>(at.x), static_cast<int>(at.y));
    }
    static bool near(const Color4B& a, const Color4B& b, int tolerance = 12)
    {
        // Red, green and blue may each differ by up to the tolerance, ends included; alpha is not
        // compared. With 12, a red of 200 accepts 188 to 212.
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }
    // The lock is looked up among the direct children of the running scene, so a lock put on a
    // scene that has already been left does not count.
    static bool locked() { return Director::getInstance()->getRunningScene()->getChildByTag(kLockLayerTag); }
    // The picture file a bone shows now ("" when hidden).
    static std::string shown(DressUpScene* room, const std::string& boneName)
    {
        Bone* bone = room->getModel()->getBone(boneName);
        if (!bone || bone->getCurrentDisplayIndex() < 0) return "";
        auto* sprite = dynamic_cast<Sprite*>(bone->getDisplayRenderNode());
        // A bone that shows something without a readable picture gives "?" and not "", so the
        // checks against "" still take it as visible.
        if (!sprite || !sprite->getSpriteFrame() || !sprite->getSpriteFrame()->getTexture()) return "?";
        std::string path = sprite->getSpriteFrame()->getTexture()->getPath();
        // Cuts off the folder before the asset path, which differs between machines:
        // "/tmp/x/content/makeup/top/2.png" becomes "content/makeup/top/2.png". Pictures of the
        // model itself lie under "studio/" and are tried second; a path with neither part is
        // returned whole.
        size_t at = path.find("content/");
        if (at == std::string::npos) at = path.find("studio/");
        return at == std::string::npos ? path : path.substr(at);
    }
    // A 512 x 512 face picture of one colour, as the make-up studio hands it over.
    static void giveFace(const Color4B& colour)
    {
        RenderTexture* target = RenderTexture::create(512, 512);
        // ASSERT leaves this helper only, not the test that called it; without a target no face is
        // handed over.
        ASSERT_NE(target, nullptr);
        // The colour bytes from 0 to 255 are scaled to the range 0 to 1 that clear takes, so 200
        // becomes about 0.78.
        target->clear(colour.r / 255.f, colour.g / 255.f, colour.b / 255.f, colour.a / 255.f);
        Sprite* face = Sprite::createWithTexture(target->getTexture());
        // A render texture holds its rows bottom up, so a sprite made from it has to be flipped to
        // stand upright.
        face->setFlippedY(true);
        // A sprite from a create function is autoreleased; the extra reference carries it past the
        // current frame until the room uses it.
        face->retain();
        GameData::getInstance()->setMakeUpSprite(face);
    }
};

TEST_F(DressUpSceneTest, EachCategoryOpensThePanelWithItsItemsAndClearsTheOtherBoxes)
{
    for (bool diva : {false, true}) {
        DressUpScene* room = open(diva);
        ASSERT_NE(room, nullptr);
        Size visible = Director::getInstance()->getVisibleSize();
        Sprite* panel = room->getItemPanel();
        ASSERT_NE(panel, nullptr);
        for (const std::string& name : btnName2) {
            SCOPED_TRACE((diva ? "second room, " : "first room, ") + name);
            // The suffix belongs to the item data and its folder. The check boxes and the current
            // type keep the bare name in both rooms, so the two are compared with different
            // strings below.
            std::string key = diva ? name + "_b" : name;
            room->onCheckBoxClick(box(room, name), ui::CheckBox::EventType::SELECTED);
            // Looks at all boxes after each click: the one for this category must be selected and
            // the others cleared, including the one from the round before.
            for (const std::string& other : btnName2) EXPECT_EQ(box(room, other)->isSelected(), other == name) << other;
            EXPECT_TRUE(locked());
            testenv::tick(1.1);
            EXPECT_FALSE(locked());
            EXPECT_EQ(room->getCurrentType(), name);
            EXPECT_EQ(room->getAdapter()->getType(), key);
            // The expected number is counted from the icon folder, so new items need no change
            // here. More than one is required, because an unreadable folder would otherwise let
            // zero match zero.
            int count = FileUtility::getImgFileCount("content/makeup/" + key + "/icon");
            EXPECT_GT(count, 1);
            EXPECT_EQ(room->getAdapter()->getCount(), count);
            EXPECT_TRUE(panel->isVisible());
            // The panel's x is its left edge. Open, it ends flush with the screen: a panel 200
            // wide on a 640 screen stands at 440.
            EXPECT_FLOAT_EQ(panel->getPositionX(), visible.width - panel->getContentSize().width);
            room->hideGrid();
            testenv::tick(0.5);
            EXPECT_FALSE(panel->isVisible());
            // Folded, its left edge waits 55 beyond the right edge of the screen, at 695 on a 640
            // screen.
            EXPECT_FLOAT_EQ(panel->getPositionX(), visible.width + 55);
        }
    }
}

TEST_F(DressUpSceneTest, ARealTapOnACheckBoxOpensItsCategoryAndATapOnACellPutsTheItemOn)
{
    DressUpScene* room = open(false);
    gametest::tapNode(box(room, "dress"));
    testenv::tick(1.1);
    ASSERT_EQ(room->getAdapter()->getType(), "dress");
    const auto& cells = room->getAdapter()->getDatas();
    ASSERT_GE(cells.size(), 2u);
    // Cells are indexed from 0 and items from 1, so cells[1] is item 2 and puts "dress/2.png" on.
    gametest::tapNode(cells[1]);
    EXPECT_EQ(shown(room, "dress_1"), "content/makeup/dress/2.png");
    // The child with tag 10 marks the chosen cell. It has to show on the tapped one and stay
    // hidden on its neighbour.
    EXPECT_TRUE(cells[1]->getChildByTag(10)->isVisible());
    EXPECT_FALSE(cells[0]->getChildByTag(10)->isVisible());
}

TEST_F(DressUpSceneTest, OneAndTwoPieceItemsGoOnTheirBones)
{
    struct Case {
        bool diva;
        const char* type;
        int index;
        const char* bone1;
        std::string first;
        const char* bone2;
        std::string second; // "" hidden, "-" unchanged
    };
    // An item with one piece has a file such as "1.png", an item with two has "3_1.png" and
    // "3_2.png" for the bones ending in _1 and _2. A one-piece hair or bottoms clears the second
    // bone here, while the shoes marked "-" have to leave theirs as it was in the fresh room.
    const Case cases[] = {
        {false, "hair", 1, "hair_1", "content/makeup/hair/1.png", "hair_2", ""},
        {false, "hair", 3, "hair_1", "content/makeup/hair/3_1.png", "hair_2", "content/makeup/hair/3_2.png"},
        {false, "dress", 3, "dress_1", "content/makeup/dress/3_1.png", "dress_2", "content/makeup/dress/3_2.png"},
        {false, "bottoms", 1, "bottoms_1", "content/makeup/bottoms/1.png", "bottoms_2", ""},
        {false, "shoes", 3, "shoes_1", "content/makeup/shoes/3_1.png", "shoes_2", "content/makeup/shoes/3_2.png"},
        {false, "shoes", 2, "shoes_1", "content/makeup/shoes/2.png", "shoes_2", "-"},
        {false, "headwear", 3, "headwear_1", "content/makeup/headwear/3_1.png", "headwear_2",
         "content/makeup/headwear/3_2.png"},
        {false, "costume", 3, "costume_1", "content/makeup/costume/3_1.png", "costume_2",
         "content/makeup/costume/3_2.png"},
        {true, "hair_b", 2, "hair_1", "content/makeup/hair_b/2_1.png", "hair_2", "content/makeup/hair_b/2_2.png"},
        {true, "shoes_b", 2, "shoes_1", "content/makeup/shoes_b/2.png", "shoes_2", "-"},
        {true, "bottoms_b", 3, "bottoms_1", "content/makeup/bottoms_b/3_1.png", "bottoms_2",
         "content/makeup/bottoms_b/3_2.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.index));
        // A new room for each case, so that a second piece left by the case before cannot pass for
        // this one's.
        DressUpScene* room = open(c.diva);
        // Read before the change, as this is the value that "-" is compared with.
        std::string before = shown(room, c.bone2);
        // Opened after the room has been built, so that messages from loading the model do not add
        // to the count below.
        LogCapture logs;
        room->changeClothes(c.type, c.index, true);
        EXPECT_EQ(shown(room, c.bone1), c.first);
        EXPECT_EQ(shown(room, c.bone2), c.second == "-" ? before : c.second);
        // One missing-bone line for the first number the model lacks.
        EXPECT_EQ(logs.count("骨骼不存在"), 1u);
        EXPECT_NE(Director::getInstance()->getRunningScene()->getChildren().size(), 0u);
    }
}

TEST_F(DressUpSceneTest, ADressTakesOffTopAndBottomsAndTheReverse)
{
    struct Step {
        const char* type;
        int index;
        // Whether dress_1, top_1 and bottoms_1 show a picture once this step is done. In each row
        // the dress is the opposite of the other two: the model wears either a dress or a top with
        // bottoms.
        bool dress, top, bottoms;
        int bottoms2; // second room only: 1 shown, 0 hidden, -1 not looked at
    };
    struct Case {
        bool diva;
        std::vector<Step> steps;
    };
    // The steps of a case run in one room, so each builds on the state left by the last. In the
    // first, dress 1 hides top and bottoms, top 2 brings both back though only a top was picked,
    // dress 2 hides them again and bottoms 4 brings back both.
    const Case cases[] = {
        {false, {{"dress", 1, true, false, false, -1}, {"top", 2, false, true, true, -1},
                 {"dress", 2, true, false, false, -1}, {"bottoms", 4, false, true, true, -1}}},
        // Until a bottoms item is chosen a top shows the second bottoms bone again.
        {true, {{"dress_b", 1, true, false, false, 0}, {"top_b", 1, false, true, true, 1}}},
        // After a one-piece bottoms a top leaves it hidden; after item 5 again it shows.
        {true, {{"bottoms_b", 1, false, true, true, 0}, {"dress_b", 2, true, false, false, 0},
                {"top_b", 2, false, true, true, 0}, {"bottoms_b", 5, false, true, true, 1},
                {"dress_b", 1, true, false, false, 0}, {"top_b", 3, false, true, true, 1}}},
        // A top after a two-piece dress takes both of its pieces off.
        {false, {{"dress", 3, true, false, false, -1}, {"top", 1, false, true, true, -1}}},
        {true, {{"dress_b", 3, true, false, false, 0}, {"bottoms_b", 2, false, true, true, 0}}},
        // A two-piece bottoms after a dress shows its second piece.
        {true, {{"dress_b", 1, true, false, false, 0}, {"bottoms_b", 3, false, true, true, 1}}},
    };
    for (const Case& c : cases) {
        DressUpScene* room = open(c.diva);
        // Opens the bottoms panel at the start, so that the grid exists and a current type is set
        // before the first step compares it.
        room->onCheckBoxClick(box(room, "bottoms"), ui::CheckBox::EventType::SELECTED);
        testenv::tick(1.1);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(std::string(s.type) + " " + std::to_string(s.index));
            std::string base = DressLayer::baseKey(s.type);
            // Picks go through the grid as a tap does, so the second room records the bottoms.
            if (room->getCurrentType() != base) {
                room->hideGrid();
                testenv::tick(0.5);
                openCategory(room, base);
            }
            room->itemClick(room->getGridView(), s.index);
            // Visibility is all that is compared here; which picture a bone carries is the concern
            // of the next test.
            EXPECT_EQ(shown(room, "dress_1") != "", s.dress);
            EXPECT_EQ(shown(room, "top_1") != "", s.top);
            EXPECT_EQ(shown(room, "bottoms_1") != "", s.bottoms);
            if (!s.dress) {
                // Without a dress its second bone has to be empty too, or the lower half of a
                // two-piece dress such as number 3 would hang over the bottoms.
                EXPECT_EQ(shown(room, "dress_2"), "");
            }
            if (s.bottoms2 >= 0) {
                EXPECT_EQ(shown(room, "bottoms_2") != "", s.bottoms2 == 1);
            }
        }
    }
}

TEST_F(DressUpSceneTest, EachCategoryShowsExactlyThePiecesOfItsLastItemWhateverCameBefore)
{
    struct Look {
        // A bone and the picture it must show after the last pick of the case; bones that are not
        // listed are not checked.
        const char* bone;
        std::string picture; // "" hidden
    };
    struct Case {
        const char* what;
        bool diva;
        int bottomsIdAtEntry; // what an earlier visit to the second room left
        // Item keys and numbers, put on in this order in a single room.
        std::vector<std::pair<const char*, int>> picks;
        std::vector<Look> looks;
    };
    const std::string m = "content/makeup/";
    // Several cases turn on what a dress must remember. With bottoms 3, dress 1, dress 2 and top
    // 1, the second dress finds the bottoms hidden already; if it recorded that state over the
    // first one, the top could not bring 3_1 and 3_2 back. In the later visit the stored number is
    // 1, yet the fresh model wears bottoms 5, so the top has to restore 5_1 and 5_2.
    const Case cases[] = {
        {"boot tops go with shoes 3", false, 5, {{"shoes", 3}, {"shoes", 4}},
         {{"shoes_1", m + "shoes/4.png"}, {"shoes_2", ""}}},
        {"the star goes with headwear 3", false, 5, {{"headwear", 3}, {"headwear", 4}},
         {{"headwear_1", m + "headwear/4.png"}, {"headwear_2", ""}}},
        {"the wand goes with costume 3", false, 5, {{"costume", 3}, {"costume", 1}},
         {{"costume_1", m + "costume/1.png"}, {"costume_2", ""}}},
        {"a dress hides both halves of the bottoms", false, 5, {{"bottoms", 3}, {"dress", 1}},
         {{"dress_1", m + "dress/1.png"}, {"bottoms_1", ""}, {"bottoms_2", ""}, {"top_1", ""}}},
        {"a top after the dress brings both halves back", false, 5, {{"bottoms", 3}, {"dress", 1}, {"top", 2}},
         {{"top_1", m + "top/2.png"}, {"bottoms_1", m + "bottoms/3_1.png"}, {"bottoms_2", m + "bottoms/3_2.png"},
          {"dress_1", ""}}},
        {"bottoms after a two-piece dress", false, 5, {{"dress", 3}, {"bottoms", 1}},
         {{"bottoms_1", m + "bottoms/1.png"}, {"bottoms_2", ""}, {"top_1", "studio/animation/dress1/top.png"},
          {"dress_1", ""}, {"dress_2", ""}}},
        {"the second dress keeps what the first took off", false, 5,
         {{"bottoms", 3}, {"dress", 1}, {"dress", 2}, {"top", 1}},
         {{"bottoms_1", m + "bottoms/3_1.png"}, {"bottoms_2", m + "bottoms/3_2.png"}}},
        {"second room: B3, a dress, then a top", true, 5, {{"bottoms_b", 3}, {"dress_b", 1}, {"top_b", 2}},
         {{"bottoms_1", m + "bottoms_b/3_1.png"}, {"bottoms_2", m + "bottoms_b/3_2.png"}, {"dress_1", ""}}},
        {"second room: a later visit after bottoms B1", true, 1, {{"dress_b", 1}, {"top_b", 1}},
         {{"bottoms_1", m + "bottoms_b/5_1.png"}, {"bottoms_2", m + "bottoms_b/5_2.png"}}},
        {"second room: one-piece bottoms, a dress, a top", true, 5, {{"bottoms_b", 1}, {"dress_b", 2}, {"top_b", 3}},
         {{"bottoms_1", m + "bottoms_b/1.png"}, {"bottoms_2", ""}}},
        {"second room: shoes B3 then B4", true, 5, {{"shoes_b", 3}, {"shoes_b", 4}},
         {{"shoes_1", m + "shoes_b/4.png"}, {"shoes_2", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the room is opened, because it stands for the state in which an earlier visit
        // left GameData.
        GameData::getInstance()->setBottomsId(c.bottomsIdAtEntry);
        DressUpScene* room = open(c.diva);
        for (const auto& item : c.picks) pick(room, item.first, item.second);
        // Checked right after the last pick with no frame in between, so the bones must be
        // switched within the click itself.
        for (const Look& look : c.looks) EXPECT_EQ(shown(room, look.bone), look.picture) << look.bone;
    }
}

TEST_F(DressUpSceneTest, ATwoPieceItemFromTheStudioReachesTheModelQuietly)
{
    struct Case {
        bool diva;
        const char* key;
        long index;
        std::string first, second;
        // The colour expected in the middle of the ornament. It differs between the two cases, so
        // a picture from the wrong room would be noticed.
        Color4B star;
    };
    const Case cases[] = {
        {false, "headwear", 3, "content/makeup/headwear/3_1.png", "content/makeup/headwear/3_2.png",
         Color4B(0x26, 0xa6, 0x9a, 255)},
        {true, "headwear_b", 2, "content/makeup/headwear_b/2_1.png", "content/makeup/headwear_b/2_2.png",
         Color4B(0xec, 0x40, 0x7a, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        GameData::getInstance()->initAllDatas();
        // The choice is stored before the room exists; the room puts it on the model while it is
        // being set up, without a click.
        GameData::getInstance()->setMakeUpData(c.key, c.index);
        // Capturing starts before the room is built, since a failed search for the picture would
        // be logged during that set-up.
        LogCapture logs;
        DressUpScene* room = open(c.diva);
        EXPECT_EQ(shown(room, "headwear_1"), c.first);
        EXPECT_EQ(shown(room, "headwear_2"), c.second);
        // The ornament is on the screen: the middle of the star.
        EXPECT_TRUE(near(screenAt(room, "headwear_2", Vec2(45, 35)), c.star));
        EXPECT_FALSE(logs.contains("not found"));
    }
}

TEST_F(DressUpSceneTest, AFaceFromTheStudioWithNothingPaintedKeepsHerLipsAndBrows)
{
    // The studio's own picture of her face, nothing painted on it.
    testenv::runScene(MakeUpScene::scene());
    auto* studio = gametest::findInScene<MakeUpScene>("MakeUpScene");
    ASSERT_NE(studio, nullptr);
    testenv::tick(1.5);
    // Taken from the running studio instead of giveFace, so that the real size, placement and
    // transparency of the picture are tested.
    Sprite* face = studio->saveMakeUpSprite(6.5f, 76);
    ASSERT_NE(face, nullptr);
    // The studio's scene is replaced below. This reference keeps the picture for both rounds and
    // is given back by the release at the end.
    face->retain();

    const Color4B skin(0xf7, 0xd5, 0xbd, 255);
    // Points of the head picture (from its bottom left): the middle of the lips and of the left brow.
    const Vec2 lips(75, 42), brow(48, 133);
    for (bool diva : {false, true}) {
        SCOPED_TRACE(diva ? "second room" : "first room");
        // The first room of a round has no picture, so its colours are the reference that the
        // second one is compared with.
        GameData::getInstance()->setMakeUpSprite(nullptr);
        DressUpScene* bare = open(diva);
        Color4B lipsBare = screenAt(bare, "head", lips), browBare = screenAt(bare, "head", brow);

        // Each hand-over to GameData gets a reference of its own, apart from the one taken above.
        // Without it the second round could be left with a freed sprite.
        face->retain();
        GameData::getInstance()->setMakeUpSprite(face);
        DressUpScene* room = open(diva);
        // Index 1 is the handed-over picture and 0 the bone's own face. Without this check, equal
        // colours could simply mean that the picture was not used.
        ASSERT_EQ(room->getModel()->getBone("make")->getCurrentDisplayIndex(), 1);
        Color4B lipsShown = screenAt(room, "head", lips), browShown = screenAt(room, "head", brow);
        // Guards the comparison that follows: two faces that both showed bare skin would match
        // each other as well. The brow's red has to be under 217, as the skin has 0xf7 = 247 and
        // the margin is 30.
        EXPECT_GT(lipsShown.r, lipsShown.g + 50); // lips, not skin
        EXPECT_LT(browShown.r + 30, skin.r);      // a brow, darker than the skin
        // The same face as without the picture: it adds only what was painted.
        EXPECT_TRUE(near(lipsShown, lipsBare, 6));
        EXPECT_TRUE(near(browShown, browBare, 6));
    }
    GameData::getInstance()->setMakeUpSprite(nullptr);
    face->release();
}

TEST_F(DressUpSceneTest, PraiseVoicesAndPutOnSoundsPlayOnceInTheirCoolDowns)
{
    for (bool diva : {false, true}) {
        SCOPED_TRACE(diva ? "second room" : "first room");
        DressUpScene* room = open(diva);
        openCategory(room, "top");
        std::string key = diva ? "top_b" : "top";
        // Which voice is played may vary, so the full list for the room is given and a match with
        // one of its entries counts. The two lists share some files but are not the same.
        std::vector<std::string> praise = diva ? std::vector<std::string>{
            "sound/diva dress/you have great eye for fashion.mp3", "sound/makeup/this is my favorite.mp3",
            "sound/model/dressup/awesome.mp3", "sound/dressup/i like the look.mp3", "sound/diva dress/Adorable.mp3",
            "sound/darling dress/fantastic.mp3"} : std::vector<std::string>{
            "sound/diva dress/you have great eye for fashion.mp3", "sound/makeup/this is perfect for me.mp3",
            "sound/makeup/You are reading my mind.mp3", "sound/model/dressup/awesome.mp3",
            "sound/dressup/i like the look.mp3", "sound/diva dress/Adorable.mp3"};
        const std::vector<std::string>& putOn = room->getPutOnSounds();
        ASSERT_EQ(putOn.size(), 11u);
        EXPECT_EQ(putOn.front(), "sound/model/Dress/dress_bottom.mp3");
        EXPECT_EQ(putOn.back(), "sound/model/Dress/dressup_dressbad.mp3");
        // Adds up the matches over both lists since the last clear, as a pair of voices and put-on
        // sounds. A comparison adds 1 when true and 0 when false.
        auto counts = [&] {
            size_t voices = 0, sounds = 0;
            for (const std::string& f : audio()->effectsPlayed()) {
                for (const std::string& v : praise) voices += f == v;
                for (const std::string& p : putOn) sounds += f == p;
            }
            return std::make_pair(voices, sounds);
        };
        // Cleared after the category has been opened, so sounds from the entry and the panel are
        // left out.
        audio()->clear();
        // Taps at 0, 1.5 and 2.9 s: one voice, one put-on sound, three sparkles.
        for (double wait : {1.5, 1.4, 0.0}) {
            // The same item is clicked three times; the sparkle comes with each click, while voice
            // and put-on sound are held back by their waiting times.
            room->itemClick(room->getGridView(), 1);
            testenv::tick(wait);
        }
        EXPECT_EQ(counts(), std::make_pair(size_t(1), size_t(1)));
        EXPECT_EQ(audio()->effectCount("sound/tool/bigstars.mp3"), 3u);
        // The three clicks left the clock at 2.9 seconds. A put-on sound that is still silent then
        // and sounds at 3.1 has a waiting time of about three seconds.
        testenv::tick(0.2); // 3.1 s: put-on sound ready, voice not yet
        room->itemClick(room->getGridView(), 2);
        EXPECT_EQ(counts(), std::make_pair(size_t(1), size_t(2)));
        testenv::tick(1.0); // 4.1 s
        room->itemClick(room->getGridView(), 3);
        // The voice last played at 0 and is ready again by 4.1 seconds. The put-on sound played at
        // 3.1, just one second earlier, so its count stays at two.
        EXPECT_EQ(counts(), std::make_pair(size_t(2), size_t(2)));
        EXPECT_EQ(room->getAdapter()->getType(), key);
    }
}

TEST_F(DressUpSceneTest, ACategoryTapLocksTouchesForOneSecond)
{
    DressUpScene* room = open(false);
    room->onCheckBoxClick(box(room, "hair"), ui::CheckBox::EventType::SELECTED);
    testenv::tick(0.3);
    const auto& cells = room->getAdapter()->getDatas();
    ASSERT_FALSE(cells.empty());
    std::string before = shown(room, "hair_1");
    // A real tap and not itemClick, because a direct call would go past the lock.
    gametest::tapNode(cells[1]);
    EXPECT_EQ(shown(room, "hair_1"), before); // swallowed by the lock
    // 0.3 + 0.75 = 1.05 seconds after the click on the category, just past the lock's one second.
    // The same tap on the same cell now works, which shows that the lock alone stopped the first.
    testenv::tick(0.75);
    EXPECT_FALSE(locked());
    gametest::tapNode(cells[1]);
    EXPECT_EQ(shown(room, "hair_1"), "content/makeup/hair/2.png");
}

TEST_F(DressUpSceneTest, EnteredThroughTheLoadingSceneTheRoomUnlocksAfterTwoSecondsAndPlaysItsEntry)
{
    struct Case {
        bool diva;
        const char* name;
        const char* music;
        const char* guide;
    };
    const Case cases[] = {
        {false, "DressUpScene", "sound/bg/main&map&select&dress&photo1.mp3", "sound/darling dress/darling_guide.mp3"},
        {true, "DressUpSceneDiva", "sound/bg/divadress_bg.mp3", "sound/diva dress/divadress_guide.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from another scene, so that the room is reached through GameController and a full
        // scene change and not by being run directly as in open().
        testenv::runScene(PlaceholderScene::scene("Start"));
        testenv::tick(1.0);
        // Cleared before the change is asked for, so the music and the single guide voice are
        // known to come from this entry.
        audio()->clear();
        if (c.diva) GameController::getInstance()->enterDressupDivaScene();
        else GameController::getInstance()->enterDressupScene();
        ASSERT_EQ(gametest::finishSceneChange(), c.name);
        auto* room = gametest::findInScene<DressUpScene>(c.name);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(audio()->currentMusic(), c.music);
        EXPECT_EQ(audio()->effectCount(c.guide), 1u);
        EXPECT_TRUE(locked());
        // Looks on both sides of the two seconds: still locked at 1.9 and free at 2.1.
        testenv::tick(1.9);
        EXPECT_TRUE(locked());
        testenv::tick(0.2);
        EXPECT_FALSE(locked());
        // The column came in and "btn_down" shows.
        EXPECT_FALSE(room->getTimeline()->isPlaying());
        EXPECT_TRUE(StudioLayer::findViewByName<Node>(room->getLayoutRoot(), "btn_down")->isVisible());
        EXPECT_FALSE(StudioLayer::findViewByName<Node>(room->getLayoutRoot(), "btn_up")->isVisible());
        // The panel's one-second lock also ends in this scene.
        openCategory(room, "bag");
        EXPECT_FALSE(locked());
    }
}

TEST_F(DressUpSceneTest, TheFacePictureGoesOnBoneMakeAndWithoutOneTheBoneKeepsItsOwnFace)
{
    for (bool withFace : {false, true}) {
        SCOPED_TRACE(withFace ? "with a face" : "without a face");
        // The first round relies on the null picture from the set-up; the green one is handed over
        // in the second round alone.
        if (withFace) giveFace(Color4B(0, 200, 0, 255));
        // A necklace is chosen in both rounds, to show that stored items reach the model with and
        // without a face picture.
        GameData::getInstance()->setMakeUpData("necklace", 2);
        DressUpScene* room = open(false);
        Bone* make = room->getModel()->getBone("make");
        ASSERT_NE(make, nullptr);
        EXPECT_EQ(make->getCurrentDisplayIndex(), withFace ? 1 : 0);
        EXPECT_EQ(shown(room, "necklace_1"), "content/makeup/necklace/2.png");
        // Read the middle of the face back from the screen.
        testenv::frame();
        Image frame;
        ASSERT_TRUE(testenv::readFrame(frame));
        // A point near the lower left of the display, which lies on the face in both rounds.
        Vec2 at = make->getDisplayRenderNode()->convertToWorldSpace(Vec2(20, 20));
        Color4B pixel = testenv::framePixel(frame, static_cast<int>(at.x), static_cast<int>(at.y));
        // The green must arrive exactly as given, so no blending or tint may change it on the way.
        // Without a picture it is enough that the green value is not 200.
        if (withFace) EXPECT_EQ(pixel, Color4B(0, 200, 0, 255));
        else EXPECT_NE(pixel.g, 200);
    }
}

TEST_F(DressUpSceneTest, NextKeepsThePictureOfTheDressedModelOnceAndGoesToTheNailStudio)
{
    for (bool diva : {false, true}) {
        SCOPED_TRACE(diva ? "second room" : "first room");
        DressUpScene* room = open(diva);
        room->changeClothes(diva ? "dress_b" : "dress", 1, true);
        // Measured before the tap, because the size of the saved picture is worked out from it
        // below.
        Size model = room->getModel()->getContentSize();
        auto* next = gametest::findInScene<ui::Button>("btn_next");
        ASSERT_NE(next, nullptr);
        audio()->clear();
        gametest::tapNode(next);
        if (diva) {
            // All at once: picture, scene change asked for, screen locked, sound, top bar folding.
            EXPECT_NE(GameData::getInstance()->getModelRender(), nullptr);
            EXPECT_TRUE(SceneController::getInstance()->hasNextScene());
            EXPECT_TRUE(locked());
        } else {
            // Picture first, the nail studio 0.2 s later.
            testenv::frame();
            testenv::frame();
            EXPECT_NE(GameData::getInstance()->getModelRender(), nullptr);
            EXPECT_FALSE(SceneController::getInstance()->hasNextScene());
            testenv::tick(0.25);
            EXPECT_TRUE(SceneController::getInstance()->hasNextScene());
        }
        EXPECT_EQ(audio()->effectCount("sound/ui/button_next.mp3"), 1u);
        Sprite* picture = GameData::getInstance()->getModelRender();
        ASSERT_NE(picture, nullptr);
        // A second tap does nothing: the same picture, one sound.
        room->setTouchNextbtnCallBack(next, ui::Widget::TouchEventType::ENDED);
        EXPECT_EQ(GameData::getInstance()->getModelRender(), picture);
        EXPECT_EQ(audio()->effectCount("sound/ui/button_next.mp3"), 1u);

        // (model width) x (model height + 200), the dress in the middle, clear where nothing was drawn.
        Texture2D* texture = picture->getTexture();
        // A model of 300 x 500 would give a texture of 300 x 700.
        EXPECT_EQ(texture->getPixelsWide(), static_cast<int>(model.width));
        EXPECT_EQ(texture->getPixelsHigh(), static_cast<int>(model.height + 200));
        Sprite* shown = Sprite::createWithTexture(texture);
        // With the anchor at its lower left corner the sprite fills the new target exactly; a
        // centred anchor would leave three quarters of the picture outside.
        shown->setAnchorPoint(Vec2::ZERO);
        RenderTexture* back = RenderTexture::create(texture->getPixelsWide(), texture->getPixelsHigh());
        // Cleared to full transparency, so that alpha found in the copy comes from the saved
        // picture.
        back->beginWithClear(0, 0, 0, 0);
        back->drawNode(shown);
        back->end();
        Image image;
        ASSERT_TRUE(back->readImage(image, false));
        // A point on the dress, taken from the model's coordinates to the world. The design offset
        // is subtracted because the picture starts at the design origin and not at the corner of a
        // taller or wider screen.
        Vec2 dress = room->getModel()->convertToWorldSpace(Vec2(0, -150)) - CMVisibleRect::getDesignOffset();
        EXPECT_EQ(pixels::stored(image, static_cast<int>(dress.x), static_cast<int>(dress.y)).a, 255);
        EXPECT_EQ(pixels::stored(image, 0, 0).a, 0); // a corner: nothing drawn
        EXPECT_EQ(gametest::finishSceneChange(), "NailPresetScene");
    }
}

TEST_F(DressUpSceneTest, TheSecondRoomStartsWithItsOwnShoesAndNoDressAndKeepsTheBottomsNumber)
{
    DressUpScene* room = open(true);
    EXPECT_EQ(shown(room, "shoes_1"), "content/makeup/shoes_b/1.png");
    EXPECT_EQ(shown(room, "dress_1"), "");
    EXPECT_EQ(shown(room, "dress_2"), "");
    EXPECT_EQ(shown(room, "bottoms_2"), "content/makeup/bottoms_b/5_2.png");
    openCategory(room, "bottoms");
    // A click in the second room stores the bottoms number in GameData, where it outlasts the
    // room.
    room->itemClick(room->getGridView(), 3);
    EXPECT_EQ(GameData::getInstance()->getBottomsId(), 3);
    // A later visit starts from a fresh model but keeps the number chosen before.
    room = open(true);
    EXPECT_EQ(GameData::getInstance()->getBottomsId(), 3);
    // The stored 3 does not dress the new model: it starts with its own bottoms 5, while the
    // number is kept.
    EXPECT_EQ(shown(room, "bottoms_2"), "content/makeup/bottoms_b/5_2.png");
    // The first room never records it.
    room = open(false);
    openCategory(room, "bottoms");
    // Item 2 is put on in the first room, and the stored number must still be the 3 from the
    // second.
    room->itemClick(room->getGridView(), 2);
    EXPECT_EQ(GameData::getInstance()->getBottomsId(), 3);
}

TEST_F(DressUpSceneTest, TheModuleBasePutsPiecesOnAndHidesBonesWithoutOne)
{
    DressUpScene* room = open(false);
    // Gives shoes_2 a picture first, so that keeping it and hiding it can be told apart in the
    // calls below.
    room->changeClothes("shoes", 3, true);
    ASSERT_EQ(shown(room, "shoes_2"), "content/makeup/shoes/3_2.png");
    // The qualified name calls the base class version and passes by the room's own changeClothes
    // with its added rules.
    room->DressLayer::changeClothes("shoes", 2, false); // no second piece: shoes_2 kept
    EXPECT_EQ(shown(room, "shoes_1"), "content/makeup/shoes/2.png");
    EXPECT_EQ(shown(room, "shoes_2"), "content/makeup/shoes/3_2.png");
    room->DressLayer::changeClothes("shoes", 4, true); // with the flag it goes
    EXPECT_EQ(shown(room, "shoes_1"), "content/makeup/shoes/4.png");
    EXPECT_EQ(shown(room, "shoes_2"), "");
    // The key with its "_b" selects the folder, while the bone is found by the bare name:
    // "necklace_b" 3 shows "necklace_b/3.png" on necklace_1. Item 0 stands for nothing worn and
    // leaves earrings_1 hidden.
    room->changeMakeUps({{"necklace_b", 3}, {"earrings", 0}}, 0.5f);
    EXPECT_EQ(shown(room, "necklace_1"), "content/makeup/necklace_b/3.png");
    EXPECT_EQ(shown(room, "earrings_1"), "");
}

TEST_F(DressUpSceneTest, WithoutItsLayoutOrModelTheRoomLogsWhatIsMissingAndGoesOn)
{
    // With these search paths the studio files are not found, so neither the layout nor the model
    // can be loaded.
    FileUtils::getInstance()->setSearchPaths({"content/", "sound/"});
    LogCapture logs;
    DressUpScene* room = DressUpScene::create();
    // The room is created all the same; what it could not find is named in the log.
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(logs.contains("dress_ScrollView"));
    EXPECT_TRUE(logs.contains("btn_up"));
    EXPECT_TRUE(logs.contains("'tm'"));
    Scene* scene = Scene::create();
    scene->addChild(room);
    testenv::runScene(scene);
    // Runs past the whole entry sequence, whose delayed steps also have to cope with the absent
    // layout and model.
    testenv::tick(2.5);
    room->changeClothes("top", 1, true);
    // The null grid and the null check box below must be tolerated, as neither exists in a room
    // without its layout.
    room->itemClick(nullptr, 1);
    room->onCheckBoxClick(nullptr, ui::CheckBox::EventType::SELECTED);
    room->saveModelRender();
    // With no model there is nothing to draw, so GameData keeps its null picture instead of
    // receiving an empty one.
    EXPECT_EQ(GameData::getInstance()->getModelRender(), nullptr);
}

} // namespace
