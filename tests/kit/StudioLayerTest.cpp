/*
 * Drives screens built from layout files through simulated taps and checks what reaches their
 * hooks, which sounds play and what remains when a file does not load. A recording subclass writes
 * down widget events as text, and two more record the order in which the module bases call their
 * scene hooks. Shown screens belong to the running scene, while objects made with plain new are
 * released by the test itself. Sounds are counted by the engine's recorder, and missing or broken
 * files are checked through captured log lines.
 */
#include "tests/kit/KitTestEnv.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/SilentAudio.h"
#include "engine/studio/Timeline.h"
#include "engine/ui/UI.h"
#include "kit/layers/DressLayer.h"
#include "kit/layers/MakeUpLayer.h"
#include "kit/layers/StudioLayer.h"
#include "kit/util/CMAudioUtil.h"

#include <filesystem>

using eng::ui::Button;
using eng::ui::CheckBox;
using eng::ui::Widget;

namespace {

// Compiled layouts are read from the binary directory, so a full path is built; the other files
// the tests load use paths relative to the asset root.
std::string kitLayout(const std::string& name) { return testenv::binaryDir() + "/tests/kit-layouts/" + name + ".csb"; }

// Records what reaches the hooks.
class Screen : public StudioLayer {
public:
    // Two-step creation: after a good init the screen is autoreleased, so a caller who wants to
    // keep it must give it a parent or retain it. A failed init deletes it and gives null.
    static Screen* createWith(const std::string& layout)
    {
        auto* s = new Screen();
        if (s->initWithCSBFile(layout)) {
            s->autorelease();
            return s;
        }
        delete s;
        return nullptr;
    }
    void onButtonClick(eng::Ref* sender, Widget::TouchEventType type) override
    {
        // The phase is kept as its number. In the tests a press gives 0, a move 1, a lift on the
        // button 2 and a lift away from it 3.
        heard.push_back(static_cast<eng::Node*>(sender)->getName() + " " + std::to_string(static_cast<int>(type)));
    }
    void onCheckBoxClick(eng::Ref* sender, CheckBox::EventType type) override
    {
        heard.push_back(static_cast<eng::Node*>(sender)->getName() +
                        (type == CheckBox::EventType::SELECTED ? " selected" : " unselected"));
    }
    std::vector<std::string> heard;
};

class StudioLayerTest : public kittest::KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        for (const char* picture : {"/ui/btn.png", "/content/bg.png"})
            testenv::writeSolidPng(assetRoot() + picture, 80, 60, eng::Color4B(255, 255, 255, 255));
        writeAsset("sound/click.mp3");
        writeAsset("sound/box.mp3");
        rec = eng::AudioEngine::getInstance()->getRecorder();
    }

    Screen* show(const std::string& layout)
    {
        Screen* screen = Screen::createWith(layout);
        if (!screen) return nullptr;
        auto* scene = eng::Scene::create();
        // The scene takes hold of the autoreleased screen here, before a frame can drain the pool.
        scene->addChild(screen);
        testenv::runScene(scene);
        return screen;
    }

    eng::SilentAudio* rec = nullptr;
};

} // namespace

TEST_F(StudioLayerTest, ALoadedLayoutFillsTheUILayerAndRunsItsTimeline)
{
    Screen* screen = show(kitLayout("kit_screen"));
    ASSERT_NE(screen, nullptr);
    eng::Node* root = screen->getLayoutRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getParent(), screen->getUILayer());
    EXPECT_EQ(root->getLocalZOrder(), 100);
    EXPECT_EQ(root->getTag(), 0);
    EXPECT_EQ(root->getContentSize(), eng::Director::getInstance()->getVisibleSize());

    eng::Timeline* timeline = screen->getTimeline();
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->getTarget(), root) << "run on the layout's root";
    auto* logo = StudioLayer::findViewByName<eng::ui::ImageView>(root, "logo");
    ASSERT_NE(logo, nullptr);
    // "in" runs once, without looping. After 0.25 s the logo is part way through its fade; after
    // 0.75 s in all it is opaque and the timeline has stopped.
    timeline->play("in", false);
    testenv::tick(0.25);
    EXPECT_GT(logo->getOpacity(), 0);
    EXPECT_LT(logo->getOpacity(), 255);
    testenv::tick(0.5);
    EXPECT_EQ(logo->getOpacity(), 255);
    EXPECT_FALSE(timeline->isPlaying());
}

TEST_F(StudioLayerTest, EveryButtonPhaseAndEveryCheckBoxEventReachTheHooks)
{
    Screen* screen = show(kitLayout("kit_screen"));
    ASSERT_NE(screen, nullptr);
    testenv::tap(eng::Vec2(100, 100));
    testenv::touchBegin(eng::Vec2(300, 100));
    // A small move within the button gives phase 1. The lift far away follows with no further
    // move, so the cancel, phase 3, is the next entry.
    testenv::touchMove(eng::Vec2(305, 102));
    testenv::touchEnd(eng::Vec2(600, 600)); // lifted off the button
    testenv::tap(eng::Vec2(100, 400));      // nested in a panel
    // A check box reports one event per tap, not phases; the second tap undoes the first.
    testenv::tap(eng::Vec2(500, 100));
    testenv::tap(eng::Vec2(500, 100));
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"btn_sound 0", "btn_sound 2", "btn_quiet 0", "btn_quiet 1",
                                                        "btn_quiet 3", "btn_deep 0", "btn_deep 2", "box selected",
                                                        "box unselected"}));
}

TEST_F(StudioLayerTest, TheAudioChildSoundsAfterTheTapOnlyWhenAudioIsOn)
{
    Screen* screen = show(kitLayout("kit_screen"));
    ASSERT_NE(screen, nullptr);
    testenv::touchBegin(eng::Vec2(100, 100));
    EXPECT_EQ(rec->effectCount("sound/click.mp3"), 0u) << "not at the press";
    testenv::touchEnd(eng::Vec2(100, 100));
    EXPECT_EQ(rec->effectCount("sound/click.mp3"), 1u);

    testenv::touchBegin(eng::Vec2(100, 100));
    testenv::touchEnd(eng::Vec2(600, 600));
    EXPECT_EQ(rec->effectCount("sound/click.mp3"), 1u) << "a cancelled press is silent";

    testenv::tap(eng::Vec2(300, 100));
    // Counts all sounds, not just one file: the single entry is still the first click on
    // btn_sound.
    EXPECT_EQ(rec->effectsPlayed().size(), 1u) << "a button without an _Audio child is silent";

    testenv::tap(eng::Vec2(500, 100));
    testenv::tap(eng::Vec2(500, 100));
    EXPECT_EQ(rec->effectCount("sound/box.mp3"), 2u) << "after every check-box event";

    CMAudioUtil::setSoundOn(false);
    // The button adds two entries, for press and lift, and the check box one, which makes the 3
    // expected below.
    size_t before = screen->heard.size();
    testenv::tap(eng::Vec2(100, 100));
    testenv::tap(eng::Vec2(500, 100));
    EXPECT_EQ(rec->effectCount("sound/click.mp3"), 1u);
    EXPECT_EQ(rec->effectCount("sound/box.mp3"), 2u);
    EXPECT_EQ(screen->heard.size(), before + 3) << "the hooks still hear the taps";
}

TEST_F(StudioLayerTest, ALayoutThatDoesNotLoadStillGivesAWorkingScreen)
{
    // One file exists but is no layout, the other does not exist; both must end in the same state,
    // with layers but no layout root or timeline.
    writeAsset("studio/broken.csb", "not a layout at all");
    for (std::string file : {"studio/missing.csb", "studio/broken.csb"}) {
        SCOPED_TRACE(file);
        eng::LogCapture logs;
        Screen* screen = show(file);
        ASSERT_NE(screen, nullptr) << "initWithCSBFile answers true";
        EXPECT_TRUE(logs.contains(file));
        EXPECT_EQ(screen->getLayoutRoot(), nullptr);
        EXPECT_EQ(screen->getTimeline(), nullptr);
        ASSERT_NE(screen->getUILayer(), nullptr);
        EXPECT_EQ(screen->getContentLayer()->getLocalZOrder(), 50);

        // Its own widgets still route to the hooks.
        Button* button = Button::create("ui/btn.png");
        button->setName("btn_code");
        button->setPosition(eng::Vec2(320, 480));
        screen->addToUILayer(button, 10);
        // A widget made in code was not part of a loaded layout, so it is connected to the hooks
        // by hand.
        screen->routeWidgetEvents(button);
        testenv::tap(eng::Vec2(320, 480));
        EXPECT_EQ(screen->heard, (std::vector<std::string>{"btn_code 0", "btn_code 2"}));
    }
}

namespace {

// The hooks write here while initWithCSBFile runs. The list is shared by both classes below, so it
// is cleared before each init.
std::vector<std::string> g_hooks;

class Room : public DressLayer {
public:
    void initModel() override { g_hooks.push_back("initModel"); }
    void replaceModel() override { g_hooks.push_back("replaceModel"); }
    void initGridAndAdapter() override
    {
        g_hooks.push_back("initGridAndAdapter");
        // Sampled inside the last hook, so it tells whether the layout was already in place at
        // that moment, not merely after init.
        layoutThere = getLayoutRoot() != nullptr;
    }
    bool layoutThere = false;
};

class Studio : public MakeUpLayer {
public:
    void initModel() override { g_hooks.push_back("initModel"); }
    void replaceModel() override { g_hooks.push_back("replaceModel"); }
    void initSaveBoneNames(std::vector<std::string>& names) override
    {
        g_hooks.push_back("initSaveBoneNames");
        // The list is expected back unchanged and in this order, with the repeated name kept.
        names = {"brow_1", "blusher_1", "blusher_1"};
        setMakeUpSizeAndScale(eng::Size(512, 512), 1.0f);
    }
    void initGridAndAdapter() override { g_hooks.push_back("initGridAndAdapter"); }
};

} // namespace

TEST_F(StudioLayerTest, ModuleBasesCallTheSceneHooksInOrderWithOrWithoutALayout)
{
    for (std::string file : {kitLayout("kit_screen"), std::string("studio/missing.csb")}) {
        SCOPED_TRACE(file);
        g_hooks.clear();
        // Made with plain new and not autoreleased, so both objects are given up by the release
        // calls at the end of the loop.
        auto* room = new Room();
        EXPECT_TRUE(room->initWithCSBFile(file));
        EXPECT_EQ(g_hooks, (std::vector<std::string>{"initModel", "replaceModel", "initGridAndAdapter"}));
        EXPECT_EQ(room->layoutThere, file != "studio/missing.csb") << "the hooks run after the layout step";

        g_hooks.clear();
        auto* studio = new Studio();
        EXPECT_TRUE(studio->initWithCSBFile(file));
        EXPECT_EQ(g_hooks,
                  (std::vector<std::string>{"initModel", "replaceModel", "initSaveBoneNames", "initGridAndAdapter"}));
        EXPECT_EQ(studio->getSaveBoneNames(), (std::vector<std::string>{"brow_1", "blusher_1", "blusher_1"}));
        EXPECT_EQ(studio->getMakeUpSize(), eng::Size(512, 512));
        EXPECT_TRUE(studio->onBackKeyDown()) << "the make-up base keeps the back key";
        EXPECT_FALSE(room->onBackKeyDown());
        room->release();
        studio->release();
    }
}

TEST_F(StudioLayerTest, ModuleBasesLoadAndCacheIcons)
{
    // Three empty files are written, then 1 and 3 are replaced by real pictures. The log therefore
    // counts 3 icons while the list holds 2.
    for (int i : {1, 2, 3}) writeAsset("content/makeup/hair/icon/" + std::to_string(i) + ".png", "");
    // 2.png does not decode.
    for (const char* icon :
         {"/content/makeup/hair/icon/1.png", "/content/makeup/hair/icon/3.png", "/content/dress/top/icon/1.png"})
        testenv::writeSolidPng(assetRoot() + icon, 4, 4, eng::Color4B(200, 200, 200, 200));

    auto* studioPtr = new Studio();
    Studio& studio = *studioPtr;
    ASSERT_TRUE(studio.initWithCSBFile("studio/missing.csb"));
    EXPECT_EQ(studio.getIconPath("hair"), "content/makeup/hair/icon");
    EXPECT_FALSE(studio.isIconLoaded("hair"));
    eng::LogCapture logs;
    MakeUpLayer::IconList icons = studio.getIconData("hair");
    EXPECT_TRUE(logs.contains("icon count = 3"));
    EXPECT_EQ(icons.size(), 2u) << "a picture that does not load is skipped";
    EXPECT_TRUE(studio.isIconLoaded("hair"));
    testenv::frame(); // the pool drains: the cache keeps the icons alive
    // The first call filled the cache; the frame above would have freed sprites that only the
    // autorelease pool held.
    EXPECT_EQ(studio.getIconData("hair"), icons) << "the same sprites every time";
    EXPECT_EQ(studio.getIconDataInMap("hair"), icons);
    EXPECT_TRUE(studio.getIconDataInMap("none").empty());

    auto* roomPtr = new Room();
    Room& room = *roomPtr;
    ASSERT_TRUE(room.initWithCSBFile("studio/missing.csb"));
    EXPECT_EQ(room.getIconPath("top"), "content/dress/top/icon");
    // No 4.png was written: the name is put together from type and number without looking for the
    // file, and without the leading content/.
    EXPECT_EQ(room.getIconName("top", 4), "dress/top/icon/4.png");
    EXPECT_EQ(room.getIconData("top").size(), 1u);
    EXPECT_TRUE(room.isIconLoaded("top"));
    roomPtr->release();
    studioPtr->release();
}

TEST_F(StudioLayerTest, FindViewByNameCastsThenAttaches)
{
    Screen* screen = show(kitLayout("kit_screen"));
    ASSERT_NE(screen, nullptr);
    eng::Node* root = screen->getLayoutRoot();
    int handled = 0;
    Widget::TouchCallback handler = [&](eng::Ref*, Widget::TouchEventType) { ++handled; };

    // The wrong type gives null and attaches nothing.
    auto* box = StudioLayer::findViewByName<CheckBox>(root, "box");
    ASSERT_NE(box, nullptr);
    // The name matches but the cast to Button fails, and the handler is attached after the cast,
    // so the check box is left untouched.
    EXPECT_EQ(StudioLayer::findViewByName<Button>(root, "box", handler), nullptr);
    EXPECT_FALSE(box->getTouchEventListener());
    // The right type gets the handler.
    EXPECT_EQ(StudioLayer::findViewByName<CheckBox>(root, "box", handler), box);
    EXPECT_TRUE(box->getTouchEventListener());
    // A plain node is found as a node.
    EXPECT_NE(StudioLayer::findViewByName<eng::Node>(root, "btn_sound_Audio", handler), nullptr);
    // The root itself comes first.
    EXPECT_EQ(StudioLayer::findViewByName<Widget>(root, "kit_screen"), root);
    EXPECT_EQ(StudioLayer::findViewByName<Widget>(nullptr, "kit_screen"), nullptr);
    EXPECT_EQ(StudioLayer::findViewByName<Widget>(root, "nothing"), nullptr);

    // An empty handler keeps the routing; a handler replaces it.
    StudioLayer::findViewByName<Button>(root, "btn_quiet");
    // One tap adds two entries, press and lift. After the handler takes over, the next tap leaves
    // heard at 2 and raises handled from 0 to 2.
    testenv::tap(eng::Vec2(300, 100));
    EXPECT_EQ(screen->heard.size(), 2u);
    StudioLayer::findViewByName<Button>(root, "btn_quiet", handler);
    testenv::tap(eng::Vec2(300, 100));
    EXPECT_EQ(screen->heard.size(), 2u);
    EXPECT_EQ(handled, 2);
}

TEST_F(StudioLayerTest, BackgroundSitsAtTheDesignCentreAndIsReplaced)
{
    Screen* screen = show("studio/missing.csb");
    ASSERT_NE(screen, nullptr);
    screen->setBackground("content/bg.png");
    eng::Sprite* first = screen->getBackground();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), screen->getBgLayer());
    EXPECT_EQ(first->getPosition(), eng::Vec2(320, 480));
    screen->setBackground("ui/btn.png");
    EXPECT_NE(screen->getBackground(), first);
    // One child means that the old sprite was taken out of the layer, not just covered.
    EXPECT_EQ(screen->getBgLayer()->getChildrenCount(), 1u);

    eng::LogCapture logs;
    eng::Sprite* kept = screen->getBackground();
    // A picture that cannot be loaded leaves the current background in place instead of an empty
    // layer.
    screen->setBackground("content/none.png");
    EXPECT_EQ(screen->getBackground(), kept);
    EXPECT_TRUE(logs.contains("content/none.png"));
}

TEST_F(StudioLayerTest, AnOlderWidgetFileLoadsTheSameWayWithoutATimeline)
{
    // The Sound child carries its button's name plus _Audio, the same link the compiled layouts
    // use, so one tap must sound once here too.
    writeAsset("studio/empty.json", R"({"root": {"type": "Panel", "name": "empty", "size": {"width": 640, "height": 960},
      "children": [{"type": "Button", "name": "btn_json", "normal": "ui/btn.png", "position": {"x": 200, "y": 300},
                    "children": [{"type": "Sound", "name": "btn_json_Audio", "sound": "sound/click.mp3"}]}]}})");
    auto* screen = new Screen();
    ASSERT_TRUE(screen->initWithFile("studio/empty.json"));
    ASSERT_NE(screen->getLayoutRoot(), nullptr);
    EXPECT_EQ(screen->getLayoutRoot()->getParent(), screen->getUILayer());
    EXPECT_EQ(screen->getLayoutRoot()->getLocalZOrder(), 100);
    EXPECT_EQ(screen->getTimeline(), nullptr);
    auto* scene = eng::Scene::create();
    scene->addChild(screen);
    // The scene holds the screen now, so the test gives up its own reference and goes on using the
    // pointer.
    screen->release();
    testenv::runScene(scene);
    testenv::tap(eng::Vec2(200, 300));
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"btn_json 0", "btn_json 2"}));
    EXPECT_EQ(rec->effectCount("sound/click.mp3"), 1u);

    // Not put into a scene, so the release at the end gives up the reference from new.
    auto* missing = new Screen();
    eng::LogCapture logs;
    EXPECT_TRUE(missing->initWithFile("studio/none.json")) << "true once the layers exist";
    EXPECT_EQ(missing->getLayoutRoot(), nullptr);
    EXPECT_NE(missing->getUILayer(), nullptr);
    missing->release();
}
