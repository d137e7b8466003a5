#include "tests/game/GameTestEnv.h"
#include "tests/game/UiTestSupport.h"

#include "Classes/manage/GameController.h"
#include "Classes/manage/SceneController.h"
#include "Classes/myComponent/CycleScrollView.h"
#include "Classes/nailpreset/core/StageHelper.h"
#include "Classes/scene/AdsLayer.h"
#include "Classes/scene/MapScene.h"
#include "Classes/util/LockLayer.h"
#include "Classes/util/UIButtonLayer.h"
#include "engine/audio/SilentAudio.h"
#include "engine/studio/SkeletonNode.h"
#include "engine/ui/Widget.h"
#include "kit/layers/KeypadDispatchCenter.h"
#include "tests/game/PlaceholderScene.h"

#include <map>
#include <string>
#include <vector>

using namespace eng;

namespace {

const char* const kBuildingFolders[] = {"nail", "makeup", "dressupwomen", "dress", "photo"};

// Where each building stands on the street (the middle of its foot, in strip
// points) and how large it is drawn.
const struct {
    Vec2 foot;
    float scale;
} kStreet[] = {{{1346.26f, 308.62f}, 0.8f},
               {{418.93f, 338.49f}, 0.8f},
               {{906.09f, 569.97f}, 0.9f},
               {{980.68f, 569.97f}, 0.9f},
               {{1794.1f, 437.0f}, 0.8f}};

std::string fixtureRoot() { return testenv::scratchDir() + "/mapfix/"; }

// A skeleton of one w×h region standing on its origin (x from -w/2 to w/2, y
// from 0 to h), plus a slot that never draws; its animation "animation" sways.
void writeSkeleton(const std::string& dir, int w, int h)
{
    FileUtils* files = FileUtils::getInstance();
    std::string folder = fixtureRoot() + dir;
    files->createDirectory(folder);
    testenv::writeSolidPng(folder + "/skeleton.png", w, h, Color4B(220, 220, 220, 220));
    std::string atlas = "page: skeleton.png\nregion: body\n  xy: 0, 0\n  size: " + std::to_string(w) + ", " +
                        std::to_string(h) + "\n";
    std::string json = R"({"bones": [{"name": "root"}, {"name": "body", "parent": "root"}],
        "slots": [{"name": "body", "bone": "body", "attachment": "body"}, {"name": "spare", "bone": "root"}],
        "attachments": {"body": {"body": {"y": )" +
                       std::to_string(h / 2) + R"(}}},
        "animations": {"animation": {"bones": {"body": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}}}}})";
    EXPECT_TRUE(files->writeStringToFile(atlas, folder + "/skeleton.atlas"));
    EXPECT_TRUE(files->writeStringToFile(json, folder + "/skeleton.json"));
}

class MapSceneTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (!LoadingLayerBase::_adInstance) AdsLayer::create();
        writeBuildings({});
        writeSkeleton("animation/map/shine/shine3", 60, 60);
        writeSkeleton("animation/map/shine/shine2", 60, 60);
        FileUtils::getInstance()->addSearchPath(fixtureRoot(), true);
        MapScene::_isFirst = false;
        MapScene::_vScrollOffset = Vec2::ZERO;
        testenv::runScene(PlaceholderScene::scene("Start"));
        testenv::tick(0.1);
    }

    // Every building 160×200 unless the map gives another size.
    static void writeBuildings(const std::map<int, std::pair<int, int>>& sizes)
    {
        for (int i = 0; i < 5; ++i) {
            auto it = sizes.find(i);
            auto size = it == sizes.end() ? std::make_pair(160, 200) : it->second;
            writeSkeleton(std::string("animation/map/") + kBuildingFolders[i], size.first, size.second);
        }
    }

    // Runs a new map and draws it once, so that the buildings have their corners.
    MapScene* showMap()
    {
        Scene* scene = MapScene::scene();
        auto* map = dynamic_cast<MapScene*>(scene->getChildByName("MapScene"));
        EXPECT_NE(map, nullptr);
        testenv::runScene(scene);
        testenv::frame();
        return map;
    }

    static Scene* running() { return Director::getInstance()->getRunningScene(); }
    static bool locked() { return running() && running()->getChildByTag(kLockLayerTag); }
    static bool showing(const std::string& name)
    {
        return running() && running()->getChildByName(name) && !SceneController::getInstance()->hasNextScene();
    }

    // The screen point of a building's middle, after scrolling it to the screen's centre.
    static Vec2 bringIntoView(MapScene* map, int index, const Vec2& nudge = Vec2::ZERO)
    {
        SkeletonNode* building = map->getBuildings()[index];
        Vec2 middle = building->getPosition() + Vec2(0, 100) + nudge;
        map->getStrip()->getScrollView()->setContentOffset(Vec2(320 - middle.x, 0));
        return map->getStrip()->getContainer()->convertToWorldSpace(middle);
    }
    static void touchPath(const std::vector<Vec2>& points)
    {
        testenv::touchBegin(points.front());
        for (size_t i = 1; i < points.size(); ++i) {
            testenv::touchMove(points[i]);
            testenv::frame();
        }
        testenv::touchEnd(points.back());
    }
    eng::SilentAudio* sounds() const { return audio(); }
};

TEST_F(MapSceneTest, BuildingsAndPartsStandWhereTheTablesPutThem)
{
    MapScene* map = showMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getBuildings().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        SkeletonNode* b = map->getBuildings()[i];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getName(), std::to_string(i));
        EXPECT_EQ(b->getParent(), map->getStrip()->getContainer());
        EXPECT_EQ(b->getCurrentAnimationName(0), "animation");
        // Drawn from its foot up, at its scale.
        const Vec2 foot = kStreet[i].foot;
        Rect drawn = b->getBoundingBox();
        EXPECT_NEAR(drawn.getMidX(), foot.x, 0.01);
        EXPECT_NEAR(drawn.getMinY(), foot.y, 0.01);
        EXPECT_NEAR(drawn.size.width, 160 * kStreet[i].scale, 0.01);
        EXPECT_NEAR(drawn.size.height, 200 * kStreet[i].scale, 0.01);
        // The hit box is the drawn region around the foot, its scale not applied;
        // the slot that never drew is left out.
        Rect box = map->getSkeletonBoundingBox(b);
        EXPECT_NEAR(box.getMinX(), foot.x - 80, 0.01);
        EXPECT_NEAR(box.getMinY(), foot.y, 0.01);
        EXPECT_NEAR(box.size.width, 160, 0.01);
        EXPECT_NEAR(box.size.height, 200, 0.01);
    }
    EXPECT_FALSE(map->getSkeletonBoundingBox(nullptr).containsPoint(Vec2::ZERO));
    // The strip: 2.png and 3.png side by side, 1.png before and 4.png after.
    CycleScrollView* strip = map->getStrip();
    EXPECT_EQ(strip->getParent(), map->getBgLayer());
    EXPECT_EQ(strip->getStripSprites().size(), 2u);
    EXPECT_NE(strip->getExtraLeft(), nullptr);
    EXPECT_NE(strip->getExtraRight(), nullptr);
    EXPECT_EQ(map->getTouchLayer()->getParent(), map->getUILayer());
    // The top bar lies over the touch layer, without its map button, and shows itself once.
    UIButtonLayer* bar = map->getButtonLayer();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getParent(), map->getUILayer());
    EXPECT_GT(bar->getOrderOfArrival(), map->getTouchLayer()->getOrderOfArrival());
    Node* mapButton = StudioLayer::findViewByName<Node>(bar->getLayoutRoot(), "btn_map");
    ASSERT_NE(mapButton, nullptr);
    EXPECT_FALSE(mapButton->isVisible());
    EXPECT_TRUE(bar->isSettingOpen());
    testenv::tick(0.7);
    EXPECT_FALSE(bar->isSettingOpen());
    EXPECT_FALSE(KeypadDispatchCenter::getInstance()->dispatchBackKey()) << "the map leaves the back key alone";
    EXPECT_EQ(sounds()->currentMusic(), "sound/bg/homemapphoto_bg.mp3");
}

TEST_F(MapSceneTest, TheFirstVisitPansOverTheStreetWhileLockedOnce)
{
    MapScene::_isFirst = true;
    MapScene* map = showMap();
    ASSERT_NE(map, nullptr);
    ui::ScrollView* view = map->getStrip()->getScrollView();
    Vec2 farEnd = view->minContainerOffset();
    EXPECT_LT(farEnd.x, -1000.f);
    EXPECT_EQ(view->getContentOffset(), farEnd);
    EXPECT_FALSE(MapScene::_isFirst);
    EXPECT_TRUE(locked());

    testenv::tick(0.4);
    EXPECT_EQ(view->getContentOffset(), farEnd);
    EXPECT_EQ(sounds()->effectCount("sound/map/map_guide.mp3"), 0u);
    testenv::tick(0.1);
    EXPECT_EQ(sounds()->effectCount("sound/map/map_guide.mp3"), 1u);
    // Half-way through the 5.5 s glide towards the start.
    testenv::tick(2.7);
    EXPECT_NEAR(view->getContentOffset().x, farEnd.x / 2, 15);
    testenv::tick(3.5); // 6.7 s: the second glide has ended at -250
    EXPECT_EQ(view->getContentOffset(), Vec2(-250, 0));
    EXPECT_TRUE(locked());
    testenv::tick(0.25);
    EXPECT_TRUE(locked());
    testenv::tick(0.1);
    EXPECT_FALSE(locked()) << "unlocked 7.0 s after the map entered";

    // Later visits start where the first visit began and run no intro.
    sounds()->clear();
    showMap();
    EXPECT_FALSE(locked());
    testenv::tick(8.0);
    EXPECT_EQ(sounds()->effectCount("sound/map/map_guide.mp3"), 0u);
}

TEST_F(MapSceneTest, LeavingDuringTheIntroDropsItsLaterSteps)
{
    MapScene::_isFirst = true;
    showMap();
    testenv::tick(3.0);
    testenv::runScene(PlaceholderScene::scene("Elsewhere"));
    StageHelper::getInstance()->lockScreen(); // the new screen's own lock
    testenv::tick(6.0);
    EXPECT_TRUE(locked()) << "the map's 7 s unlock must not free another screen";
}

TEST_F(MapSceneTest, EachBuildingLeadsToItsOwnActivity)
{
    struct Case {
        int index;
        const char* sound;   // "" for none
        bool locks;
        const char* target;  // the scene it ends in; "" stays on the map
        bool chooser;
        float nudgeX; // off the middle, away from a neighbour's box
    };
    const Case cases[] = {
        {0, "sound/map/nail.mp3", true, "NailPresetScene", false, 0},
        {1, "sound/map/makeup.mp3", true, "MakeUpScene", false, 0},
        {2, "", false, "", false, -60},
        {3, "", false, "", true, 0},
        {4, "sound/map/show.mp3", true, "PhotoScene", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        MapScene* map = showMap();
        ASSERT_NE(map, nullptr);
        sounds()->clear();
        testenv::tap(bringIntoView(map, c.index, Vec2(c.nudgeX, 0)));
        EXPECT_EQ(locked(), c.locks);
        if (*c.sound) {
            EXPECT_EQ(sounds()->effectsPlayed(), std::vector<std::string>{c.sound});
        } else {
            EXPECT_TRUE(sounds()->effectsPlayed().empty());
        }
        EXPECT_EQ(map->isZooming(), c.index != 2);

        testenv::tick(0.15);
        EXPECT_FALSE(SceneController::getInstance()->hasNextScene()) << "opened only after 0.2 s";
        EXPECT_EQ(map->findDescendantByName("dress_chooser"), nullptr);
        testenv::tick(0.1);
        EXPECT_EQ(map->findDescendantByName("dress_chooser") != nullptr, c.chooser);
        if (*c.target) {
            EXPECT_TRUE(SceneController::getInstance()->hasNextScene());
            EXPECT_GE(gametest::tickUntil([&] { return showing(c.target); }, 6.0), 0) << c.target;
        } else {
            testenv::tick(3.0);
            EXPECT_EQ(running()->getChildByName("MapScene"), map);
            EXPECT_FALSE(SceneController::getInstance()->hasNextScene());
        }
    }
}

TEST_F(MapSceneTest, TheZoomScalesAboutTheBuildingAndMovesItTowardsTheMiddle)
{
    MapScene* map = showMap();
    ASSERT_NE(map, nullptr);
    LayerColor* container = map->getStrip()->getContainer();

    // The dress building stands above the screen's middle: the zoom brings its
    // foot to the middle of the screen, scaling about it.
    auto footOnScreen = [&](int index) { return container->convertToWorldSpace(kStreet[index].foot); };
    testenv::tap(bringIntoView(map, 3));
    testenv::tick(0.7);
    EXPECT_FLOAT_EQ(container->getScale(), 1.35f);
    EXPECT_NEAR(footOnScreen(3).x, 320, 0.01);
    EXPECT_NEAR(footOnScreen(3).y, 480, 0.01);
    EXPECT_NEAR(map->getBuildings()[3]->getBoundingBox().size.width * container->getScale(), 160 * 0.9f * 1.35f, 0.01)
        << "drawn larger";
    EXPECT_EQ(container->getOpacity(), 0);

    // The make-up building stands below the middle: it only moves across.
    MapScene::_vScrollOffset = Vec2::ZERO;
    map = showMap();
    container = map->getStrip()->getContainer();
    const float footHeight = footOnScreen(1).y;
    testenv::tap(container->convertToWorldSpace(kStreet[1].foot + Vec2(0, 100)));
    testenv::tick(0.7);
    EXPECT_NEAR(footOnScreen(1).x, 320, 0.01);
    EXPECT_NEAR(footOnScreen(1).y, footHeight, 0.01);
}

TEST_F(MapSceneTest, ClosingTheChooserZoomsBackOnceHoweverOftenTheDressBuildingWasTapped)
{
    MapScene* map = showMap();
    ASSERT_NE(map, nullptr);
    LayerColor* container = map->getStrip()->getContainer();
    Vec2 at = bringIntoView(map, 3);
    Vec2 home = container->getPosition();
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();

    testenv::tap(at);
    testenv::tap(at); // while the chooser is pending
    testenv::tick(0.3);
    testenv::tap(at); // while it is open (the shade takes it)
    testenv::tick(0.5);
    size_t choosers = 0;
    for (Node* child : map->getChildren())
        if (child->getName() == "dress_chooser") ++choosers;
    EXPECT_EQ(choosers, 1u);

    // The chooser's close button: the popup goes and the map zooms back to where it was.
    auto* close = dynamic_cast<ui::Widget*>(map->findDescendantByName("btn_close"));
    ASSERT_NE(close, nullptr);
    close->getTouchEventListener()(close, ui::Widget::TouchEventType::ENDED);
    testenv::tick(0.3);
    EXPECT_TRUE(map->isZooming());
    testenv::tap(at); // during the zoom back
    events->dispatchCustomEvent("btn_close_inMap");
    testenv::tick(0.5);
    EXPECT_FALSE(map->isZooming());
    EXPECT_FLOAT_EQ(container->getScale(), 1.f);
    EXPECT_NEAR(container->getPosition().x, home.x, 0.01);
    EXPECT_NEAR(container->getPosition().y, home.y, 0.01);
    EXPECT_EQ(container->getOpacity(), 255);
    EXPECT_EQ(map->findDescendantByName("dress_chooser"), nullptr);

    // A close the map did not ask for changes nothing; the buildings answer again.
    events->dispatchCustomEvent("btn_close_inMap");
    testenv::tick(1.0);
    EXPECT_NEAR(container->getPosition().x, home.x, 0.01);
    testenv::tap(at);
    testenv::tick(0.3);
    EXPECT_NE(map->findDescendantByName("dress_chooser"), nullptr);
}

TEST_F(MapSceneTest, OnlyAPlainTapOpensABuilding)
{
    struct Case {
        const char* name;
        std::vector<Vec2> steps; // from the building's middle
        bool opens;
    };
    const Case cases[] = {
        {"one sideways step of 6 points", {{0, 0}, {3, 0}, {9, 0}, {9, 0}}, false},
        {"slow sideways drag, 5 points a step", {{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}}, true},
        {"vertical drag", {{0, 0}, {0, 20}, {0, 60}, {1, 70}}, true},
        {"a wide step that comes back", {{0, 0}, {8, 0}, {0, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapScene* map = showMap();
        ASSERT_NE(map, nullptr);
        Vec2 at = bringIntoView(map, 3);
        // The strip does not scroll under a drag here: keep the building under the finger.
        map->getStrip()->getScrollView()->setDirection(ui::ScrollView::Direction::NONE);
        std::vector<Vec2> path;
        for (const Vec2& d : c.steps) path.push_back(at + d);
        touchPath(path);
        EXPECT_EQ(map->isZooming(), c.opens);
    }
}

TEST_F(MapSceneTest, WhereBuildingsOverlapOnlyTheOneInFrontOpens)
{
    // The dress building (z 10) reaches over the photo booth (z 15); the make-up
    // building (z 5, drawn after the nail studio of the same z) over the nail studio.
    writeBuildings({{1, {2400, 200}}, {3, {2000, 200}}});
    struct Case {
        int tapped;
        const char* target;
        bool chooser;
    };
    const Case cases[] = {
        {4, "PhotoScene", false},
        {0, "MakeUpScene", false},
        {2, "", true}, // the head-piece shop lies under the dress building
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tapped);
        MapScene* map = showMap();
        ASSERT_NE(map, nullptr);
        testenv::tap(bringIntoView(map, c.tapped));
        testenv::tick(0.3);
        EXPECT_EQ(map->findDescendantByName("dress_chooser") != nullptr, c.chooser);
        if (*c.target) {
            EXPECT_GE(gametest::tickUntil([&] { return showing(c.target); }, 6.0), 0) << c.target;
        }
    }
}

TEST_F(MapSceneTest, ComingBackShowsTheMapWhereItWasAtTheTap)
{
    MapScene* map = showMap();
    ASSERT_NE(map, nullptr);
    Vec2 at = bringIntoView(map, 1);
    Vec2 offset = map->getStrip()->getScrollView()->getContentOffset();
    ASSERT_NE(offset, Vec2::ZERO);
    testenv::tap(at);
    ASSERT_GE(gametest::tickUntil([] { return showing("MakeUpScene"); }, 6.0), 0);
    EXPECT_EQ(MapScene::_vScrollOffset, offset);

    GameController::getInstance()->enterMapScene();
    ASSERT_GE(gametest::tickUntil([] { return showing("MapScene"); }, 6.0), 0);
    auto* back = dynamic_cast<MapScene*>(running()->getChildByName("MapScene"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getStrip()->getScrollView()->getContentOffset(), offset);
    EXPECT_FALSE(locked());
}

TEST_F(MapSceneTest, ASignShowsItsPressedLookWhileTouched)
{
    MapScene* map = showMap();
    ASSERT_NE(map, nullptr);
    // The good sign and its pressed look, in the order the map adds them.
    std::vector<Node*> looks;
    for (Node* child : map->getStrip()->getContainer()->getChildren())
        if (child->getPosition() == Vec2(578.93f, 865.49f)) looks.push_back(child);
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_TRUE(looks[0]->isVisible());
    EXPECT_FALSE(looks[1]->isVisible());

    map->getStrip()->getScrollView()->setContentOffset(Vec2(320 - 578.93f, 0)); // clear of the top bar
    Vec2 at = map->getStrip()->getContainer()->convertToWorldSpace(looks[0]->getPosition());
    testenv::touchBegin(at);
    EXPECT_FALSE(looks[0]->isVisible());
    EXPECT_TRUE(looks[1]->isVisible());
    testenv::touchEnd(at);
    EXPECT_TRUE(looks[0]->isVisible());
    EXPECT_FALSE(looks[1]->isVisible());
    EXPECT_FALSE(map->isZooming());
}

} // namespace
