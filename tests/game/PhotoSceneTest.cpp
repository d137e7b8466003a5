#include "tests/game/GameTestEnv.h"
#include "tests/game/UiTestSupport.h"
#include "tests/support/Album.h"
#include "tests/support/Pixels.h"

#include "engine/audio/SilentAudio.h"
#include "engine/ui/CheckBox.h"
#include "app/desktop/DesktopPlatform.h"
#include "kit/bridges/RuntimePermissionManager.h"
#include "Classes/manage/GameData.h"
#include "Classes/scene/PhotoScene.h"
#include "tests/game/PlaceholderScene.h"
#include "Classes/util/UIButtonLayer.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Two plain colours, one for each half of the model, so that a picture standing on its head is
// told from an upright one by a single pixel.
const Color4B kModelTop(255, 0, 255, 255);
const Color4B kModelBottom(0, 255, 0, 255);
const Size kModelSize(200, 300);

// A wardrobe-style snapshot: a render texture's sprite, not flipped, so it is
// stored upside down (its first row is the picture's bottom).
Sprite* makeModelSnapshot()
{
    RenderTexture* rt = RenderTexture::create(static_cast<int>(kModelSize.width), static_cast<int>(kModelSize.height));
    LayerColor* bottom = LayerColor::create(kModelBottom, kModelSize.width, kModelSize.height / 2);
    LayerColor* top = LayerColor::create(kModelTop, kModelSize.width, kModelSize.height / 2);
    top->setPosition(Vec2(0, kModelSize.height / 2));
    rt->beginWithClear(0, 0, 0, 0);
    rt->drawNode(bottom);
    rt->drawNode(top);
    rt->end();
    Sprite* sprite = Sprite::createWithTexture(rt->getTexture());
    // Keeps the sprite alive beyond the current frame, since a created sprite otherwise goes with
    // the autorelease pool.
    sprite->retain();
    return sprite;
}

// Screen and JPEG pixels: their alpha says nothing.
bool near(const Color4B& a, const Color4B& b, int slack = 12) { return pixels::nearRgb(a, b, slack); }

size_t countPixels(const Image& image, const std::function<bool(const Color4B&)>& pred)
{
    size_t n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pred(pixels::stored(image, x, y))) ++n;
    return n;
}

class PhotoSceneTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        testenv::runScene(PlaceholderScene::scene("Start"));
        // Has to come before the booth is built; with a null snapshot the booth has no model.
        GameData::getInstance()->setModelRender(makeModelSnapshot());
        // Drops a callback that an earlier scene may have left registered.
        RuntimePermissionManager::setPermissionResultCallback(nullptr);
    }

    void TearDown() override
    {
        // The booth has to leave first: the snapshot is its child until then, and the ticks let
        // the scene change finish before GameData lets the snapshot go.
        testenv::runScene(PlaceholderScene::scene("End"));
        testenv::tick(0.1);
        GameData::getInstance()->setModelRender(nullptr);
        GameTest::TearDown();
    }

    // A booth on the stage, its enter transition finished, its panel folded again.
    PhotoScene* showBooth(bool settle = true)
    {
        testenv::runScene(PhotoScene::scene());
        PhotoScene* booth = gametest::findInScene<PhotoScene>("PhotoScene");
        EXPECT_NE(booth, nullptr);
        // One second covers the panel's folding, which starts half a second after entry. Tests
        // that watch the entry itself pass false.
        if (settle) testenv::tick(1.0);
        return booth;
    }

    static ui::CheckBox* box(const std::string& name)
    {
        auto* found = gametest::findInScene<ui::CheckBox>(name);
        if (found) return found;
        // Names the layout does not have, made to reach the hook as one would.
        ui::CheckBox* made = ui::CheckBox::create();
        made->setName(name);
        return made;
    }

    static void pick(PhotoScene* booth, const std::string& name)
    {
        // Goes straight to the handler, so a pick works while the panel is folded and its boxes
        // are off the screen.
        booth->onCheckBoxClick(box(name), ui::CheckBox::EventType::SELECTED);
    }

    size_t effectSounds() const
    {
        // The two files are added up, so a test need not know which of them a toggle plays.
        return audio()->effectCount("sound/photo/effect_1.mp3") + audio()->effectCount("sound/photo/effect_2.mp3");
    }

    // A granted answer and the frames until the photo stands in standby.
    static void takePhoto(PhotoScene* booth)
    {
        // Code 1 is the booth's own request; another code takes no photo.
        booth->onPermissionGrantedResult(1, true);
        testenv::tick(0.7);
    }

    static Image* photoImage(PhotoScene* booth)
    {
        // The caller owns the image and releases it; null means that no capture exists.
        return booth->getCapture() ? booth->getCapture()->newImage(true) : nullptr;
    }

    // Put together at each call because the download test changes the storage root between its
    // cases.
    static std::string album() { return DesktopPlatform::getInstance()->getStorageRoot() + "/Quillaby 2"; }
};

TEST_F(PhotoSceneTest, TheThirdBackdropShowsUntilAPickRaisesItsOwn)
{
    struct Case {
        std::vector<int> picks;
        int shown; // 1-based
    };
    const Color4B colours[] = {Color4B(0xf8, 0xbb, 0xd0, 255), Color4B(0x81, 0xd4, 0xfa, 255), Color4B(0x1a, 0x23, 0x7e, 255)};
    // Without a pick the third backdrop shows while all three keep order 10. A pick lifts its own
    // to 20 and puts the former one back: after 1 and then 2, the second alone stands at 20.
    for (const Case& c : std::vector<Case>{{{}, 3}, {{1}, 1}, {{1, 2}, 2}, {{2, 3}, 3}}) {
        PhotoScene* booth = showBooth();
        for (int n : c.picks) pick(booth, "btn_bg_" + std::to_string(n));
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(booth->getBgSprites()[k - 1]->getLocalZOrder(), !c.picks.empty() && k == c.shown ? 20 : 10)
                << "case shown " << c.shown << ", backdrop " << k;
        testenv::frame();
        Image frame;
        ASSERT_TRUE(testenv::readFrame(frame));
        // High on the left: sky in all three, clear of panel, model and top bar.
        EXPECT_TRUE(near(testenv::framePixel(frame, 300, 940), colours[c.shown - 1])) << "case shown " << c.shown;
    }
}

TEST_F(PhotoSceneTest, ABackdropBehindTheShownOneIsDecodedOnlyWhenAPickRaisesIt)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    PhotoScene* booth = showBooth();
    testenv::frame();
    EXPECT_EQ(cache->getTextureForKey("content/bg/show/bg2.jpg"), nullptr);
    pick(booth, "btn_bg_2");
    Texture2D* shown = cache->getTextureForKey("content/bg/show/bg2.jpg");
    ASSERT_NE(shown, nullptr);
    // The sprite takes over both the decoded texture and its size, so the backdrop is not left
    // with the measures it had before the pick.
    EXPECT_EQ(booth->getBgSprites()[1]->getTexture(), shown);
    EXPECT_EQ(booth->getBgSprites()[1]->getContentSize(), shown->getContentSize());
}

TEST_F(PhotoSceneTest, AnEffectCheckBoxTogglesItsEffectWithOneSoundPerCoolDown)
{
    PhotoScene* booth = showBooth();
    pick(booth, "btn_partical_2");
    ASSERT_EQ(booth->getRunningParticles().count("btn_partical_2"), 1u);
    auto* powder = dynamic_cast<ParticleSystem*>(booth->getRunningParticles().at("btn_partical_2"));
    ASSERT_NE(powder, nullptr);
    ParticleSystem::Config golden;
    // The effect's file is parsed separately here, so the running system is compared with the file
    // and not with itself.
    ASSERT_TRUE(ParticleSystem::parseConfig(
        FileUtils::getInstance()->getStringFromFile("particle/photo_golden_powder.plist"), "golden", golden));
    EXPECT_EQ(powder->getConfig().maxParticles, golden.maxParticles);
    EXPECT_EQ(powder->getConfig().textureFileName, golden.textureFileName);
    EXPECT_EQ(powder->getParent(), booth->getContentLayer());
    EXPECT_EQ(powder->getLocalZOrder(), 32767);
    // Holds the system beyond the second pick, so that its parent can still be read after the
    // booth has let it go.
    powder->retain();
    testenv::tick(1.0);
    // One second after the first sound the change is still silent, so the count below stays at 1
    // although the effect has gone.
    pick(booth, "btn_partical_2");
    EXPECT_TRUE(booth->getRunningParticles().empty());
    EXPECT_EQ(powder->getParent(), nullptr);
    powder->release();
    EXPECT_EQ(effectSounds(), 1u);

    // Several run at once; after the cool-down a change sounds again.
    testenv::tick(2.1);
    // About 3.1 seconds have passed since the first sound. The first of these two picks sounds and
    // the second falls into the new cool-down, so the total is 2 for two new effects.
    pick(booth, "btn_partical_1");
    pick(booth, "btn_partical_6");
    EXPECT_EQ(booth->getRunningParticles().size(), 2u);
    EXPECT_EQ(effectSounds(), 2u);
}

// A capture scales and moves the layers: only particles kept in their parent's
// space land where they show on the screen.
TEST_F(PhotoSceneTest, TheBoothsParticleFilesLoadCleanlyAndMoveWithTheirLayer)
{
    struct Case {
        const char* file;
        bool endless;
    };
    // Listens from before the first file is read, so a complaint about one of the seven reaches
    // the last check.
    LogCapture logs;
    for (const Case& c : std::vector<Case>{{"particle/photo_star1.plist", true},
                                           {"particle/photo_golden_powder.plist", true},
                                           {"particle/photo_heart.plist", true},
                                           {"particle/photo_star_fall.plist", true},
                                           {"particle/photo_flower.plist", true},
                                           {"particle/photo_silver_powder.plist", true},
                                           {"particle/photo_photo.plist", false}}) {
        ParticleSystem* system = ParticleSystem::create(c.file);
        ASSERT_NE(system, nullptr) << c.file;
        EXPECT_NE(system->getPositionType(), ParticleSystem::PositionType::FREE) << c.file;
        // A negative duration means that the system emits without end; the burst in
        // photo_photo.plist is the one file here that stops by itself.
        EXPECT_EQ(system->getConfig().duration < 0, c.endless) << c.file;
    }
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(logs.lines().empty()) << logs.lines().front();
}

TEST_F(PhotoSceneTest, AnEffectCheckBoxWithoutAFileDoesNothing)
{
    PhotoScene* booth = showBooth();
    size_t children = booth->getContentLayer()->getChildrenCount();
    // One number past the last effect, one before the first, a suffix that is no number and an
    // empty suffix. The child count shows that nothing was added under another name either.
    for (const char* name : {"btn_partical_7", "btn_partical_0", "btn_partical_x", "btn_partical_"}) {
        pick(booth, name);
        EXPECT_TRUE(booth->getRunningParticles().empty()) << name;
        EXPECT_EQ(booth->getContentLayer()->getChildrenCount(), children) << name;
    }
    EXPECT_EQ(effectSounds(), 0u);
}

TEST_F(PhotoSceneTest, BackdropPicksWithinTheCoolDownPlayOneSound)
{
    PhotoScene* booth = showBooth();
    pick(booth, "btn_bg_1");
    testenv::tick(2.5);
    // 2.5 seconds after the first sound this pick is silent. The next one, 3.1 seconds after that
    // sound but just 0.6 after this pick, is heard again, so a silent pick does not restart the
    // cool-down.
    pick(booth, "btn_bg_2");
    EXPECT_EQ(audio()->effectCount("sound/photo/bg_change.mp3"), 1u);
    testenv::tick(0.6);
    pick(booth, "btn_bg_3");
    EXPECT_EQ(audio()->effectCount("sound/photo/bg_change.mp3"), 2u);
}

TEST_F(PhotoSceneTest, ThePanelIsOutAtEntryAndFoldsBackHalfASecondLater)
{
    // The booth is left unsettled because the first second after entry is what this test measures.
    PhotoScene* booth = showBooth(false);
    Node* panel = gametest::findInScene("show_box");
    ASSERT_NE(panel, nullptr);
    // Out: the whole panel on the screen; folded: all of it beyond the left edge.
    const float screenWidth = Director::getInstance()->getVisibleSize().width;
    auto isOut = [&] {
        const Rect box = testenv::worldBox(panel);
        return box.getMinX() >= 0 && box.getMaxX() <= screenWidth;
    };
    auto isFolded = [&] { return testenv::worldBox(panel).getMaxX() <= 0; };
    EXPECT_TRUE(booth->isPanelShown());
    // The state flips between 0.45 and 0.55 seconds, as the fold begins; the panel itself needs
    // the following ticks to get beyond the edge.
    testenv::tick(0.45);
    EXPECT_TRUE(booth->isPanelShown());
    EXPECT_TRUE(isOut());
    EXPECT_EQ(audio()->effectCount("sound/photo/photo_guide.mp3"), 1u);
    testenv::tick(0.1);
    EXPECT_FALSE(booth->isPanelShown());
    testenv::tick(0.4);
    EXPECT_TRUE(isFolded());

    // Either tab toggles it, with the tab sound.
    for (const char* tab : {"btn_partical", "btn_bg", "btn_partical", "btn_bg"}) {
        // Read before the tap, as it decides which end position is expected afterwards. Starting
        // folded, the four taps go out, in, out, in and leave the panel folded.
        bool was = booth->isPanelShown();
        gametest::tapNode(gametest::findInScene(tab));
        EXPECT_NE(booth->isPanelShown(), was) << tab;
        testenv::tick(0.5);
        EXPECT_TRUE(was ? isFolded() : isOut()) << tab;
    }
    EXPECT_EQ(audio()->effectCount("sound/ui/button_common2.mp3"), 4u);
    // Check boxes on the panel reach the booth.
    gametest::tapNode(gametest::findInScene("btn_bg"));
    testenv::tick(0.5);
    gametest::tapNode(gametest::findInScene("btn_partical_3"));
    EXPECT_EQ(booth->getRunningParticles().count("btn_partical_3"), 1u);
}

TEST_F(PhotoSceneTest, TheModelIsDraggedByTheTouchAndTouchesBesideItPassOn)
{
    PhotoScene* booth = showBooth();
    Sprite* model = booth->getModel();
    ASSERT_NE(model, nullptr);
    // She stands in the middle of the screen, 200 wide and 300 high, her top half above her bottom half.
    Image frame;
    ASSERT_TRUE(testenv::readFrame(frame));
    // The points lie 5 inside or 5 outside a rectangle from 220 to 420 across and 380 to 680 up,
    // and 5 to either side of the seam at 530. The points outside are compared with the
    // neighbouring half's colour and must not show it.
    const struct {
        int x, y;
        bool model;
        Color4B seen;
    } looks[] = {{225, 675, true, kModelTop},     {415, 535, true, kModelTop},     {225, 525, true, kModelBottom},
                 {415, 385, true, kModelBottom},  {215, 530, false, kModelBottom}, {425, 530, false, kModelTop},
                 {320, 685, false, kModelTop},    {320, 375, false, kModelBottom}};
    for (const auto& l : looks)
        EXPECT_EQ(near(testenv::framePixel(frame, l.x, l.y), l.seen), l.model) << l.x << ", " << l.y;
    const Vec2 home = model->getPosition();

    // Counts the touches that the booth lets through, so each case can tell whether the model took
    // the touch.
    testenv::TouchesBelow behind(nullptr, false, 1000);

    struct Case {
        Vec2 from;
        Vec2 delta;
        Vec2 moved;
    };
    for (const Case& c : std::vector<Case>{{{330, 500}, {50, 0}, {50, 0}},
                                           {{400, 620}, {-30, 50}, {-30, 50}},
                                           {{200, 500}, {50, 0}, {0, 0}}, // left of the model's rectangle
                                           {{330, 250}, {0, 50}, {0, 0}}}) {
        Vec2 start = model->getPosition();
        int passedBefore = behind.count();
        testenv::touchBegin(c.from);
        // Two half moves must add up to the full delta. The model shifts by the finger's travel
        // and does not jump to the finger, so the place where she is held makes no difference.
        testenv::touchMove(c.from + c.delta * 0.5f);
        testenv::touchMove(c.from + c.delta);
        testenv::touchEnd(c.from + c.delta);
        EXPECT_EQ(model->getPosition() - start, c.moved) << c.from.x << ", " << c.from.y;
        // A touch that moved the model must not be counted behind her, and one that began beside
        // her must be counted once.
        EXPECT_EQ(behind.count() - passedBefore, c.moved == Vec2::ZERO ? 1 : 0) << c.from.x << ", " << c.from.y;
        // Puts her back, as the starting points of the next case are chosen for her first place.
        model->setPosition(home);
    }
}

TEST_F(PhotoSceneTest, TheSnapshotIsShownUprightOnEveryVisitAndGivenBack)
{
    Sprite* snapshot = GameData::getInstance()->getModelRender();
    // A frame lets short-lived references go before the count is taken as the measure for both
    // visits.
    testenv::frame();
    unsigned refs = snapshot->getReferenceCount();
    for (int visit = 1; visit <= 2; ++visit) {
        PhotoScene* booth = showBooth();
        EXPECT_EQ(booth->getModel(), snapshot);
        EXPECT_EQ(snapshot->getParent(), booth->getContentLayer());
        // Must hold on the second visit too: a flip that was merely toggled would stand her on her
        // head every other time.
        EXPECT_TRUE(snapshot->isFlippedY());
        Image frame;
        ASSERT_TRUE(testenv::readFrame(frame));
        EXPECT_TRUE(near(testenv::framePixel(frame, 320, 600), kModelTop)) << "visit " << visit;
        EXPECT_TRUE(near(testenv::framePixel(frame, 320, 450), kModelBottom)) << "visit " << visit;
        testenv::runScene(PlaceholderScene::scene("Between"));
        testenv::tick(0.1);
        EXPECT_EQ(snapshot->getParent(), nullptr) << "visit " << visit;
        // The same count as before the visit means that the booth neither kept a reference nor
        // gave away one that was not its own.
        EXPECT_EQ(snapshot->getReferenceCount(), refs) << "visit " << visit;
    }
}

TEST_F(PhotoSceneTest, TheHintHandShowsMirroredAndPulses)
{
    PhotoScene* booth = showBooth();
    LogCapture logs;
    booth->initTipsHand();
    // The hand hangs on the booth itself under tag 128, not on the content layer.
    auto* hand = dynamic_cast<Sprite*>(booth->getChildByTag(128));
    ASSERT_NE(hand, nullptr);
    EXPECT_FALSE(logs.contains("not found"));
    EXPECT_TRUE(hand->isFlippedX());
    EXPECT_EQ(hand->getLocalZOrder(), 65535);
    // One pulse takes about 1.1 seconds: up to 0.7 in the first half and back to 0.5 in the
    // second.
    testenv::tick(0.55);
    EXPECT_NEAR(hand->getScale(), 0.7f, 0.02f);
    testenv::tick(0.55);
    EXPECT_NEAR(hand->getScale(), 0.5f, 0.02f);
}

TEST_F(PhotoSceneTest, TheBoothWorksWithoutASnapshot)
{
    // Taken away before the booth is built, so the booth runs its whole entry without a model, and
    // effects and photos have to work all the same.
    GameData::getInstance()->setModelRender(nullptr);
    LogCapture logs;
    PhotoScene* booth = showBooth();
    EXPECT_TRUE(logs.contains("=======_sp is not exit : "));
    EXPECT_EQ(booth->getModel(), nullptr);
    pick(booth, "btn_partical_1");
    takePhoto(booth);
    EXPECT_NE(booth->getCapture(), nullptr);
}

TEST_F(PhotoSceneTest, OnlyAGrantedAnswerToTheBoothsRequestTakesAPhotoOneFrameLater)
{
    struct Case {
        int code;
        bool granted;
        bool photo;
    };
    // Code and answer both count: code 1 with a refusal takes no photo, and neither do granted
    // answers to codes 2 and 0.
    for (const Case& c : std::vector<Case>{{1, true, true}, {1, false, false}, {2, true, false}, {0, true, false}}) {
        PhotoScene* booth = showBooth();
        // Forgets the sounds of the entry and of earlier cases, so the counts below belong to this
        // answer.
        audio()->clear();
        booth->onPermissionGrantedResult(c.code, c.granted);
        // Nothing is captured inside the callback itself; the capture exists after the next frame,
        // and the widget is checked once its entrance has had time to run.
        EXPECT_EQ(booth->getCapture(), nullptr);
        testenv::frame();
        EXPECT_EQ(booth->getCapture() != nullptr, c.photo) << c.code << " " << c.granted;
        EXPECT_EQ(audio()->effectCount("sound/model/show/photo_done.mp3"), c.photo ? 1u : 0u);
        EXPECT_EQ(audio()->effectCount("sound/ui/button_camera.mp3"), c.photo ? 1u : 0u);
        testenv::tick(0.7);
        EXPECT_EQ(booth->getPhotoWidget()->isVisible(), c.photo);
    }
}

TEST_F(PhotoSceneTest, TheCameraAsksThePermissionAndADenialTakesNoPhoto)
{
    for (bool denied : {false, true}) {
        DesktopPlatform::getInstance()->setDeniedPermissions(denied ? PhotoScene::kRequestPermissionMask : 0);
        // Forgets the round before, so that the request found below was made by this tap.
        DesktopPlatform::getInstance()->clearCalls();
        PhotoScene* booth = showBooth();
        gametest::tapNode(gametest::findInScene("btn_canmera"));
        const DesktopPlatform::Call* request = DesktopPlatform::getInstance()->last("request");
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->detail, "code 1 mask 0x800000");
        testenv::tick(0.8);
        // A denial leaves no trace: no capture, no widget and no mask that would block the booth.
        EXPECT_EQ(booth->getCapture() != nullptr, !denied);
        EXPECT_EQ(booth->getPhotoWidget()->isVisible(), !denied);
        EXPECT_EQ(booth->getMask() != nullptr, !denied);
    }
}

TEST_F(PhotoSceneTest, ThePhotoIsTheBoothWithItsEffectsButNoInterface)
{
    PhotoScene* booth = showBooth();
    booth->showHideButton(); // the panel out, so it would show if it were captured
    testenv::tick(0.5);

    takePhoto(booth);
    Image* plain = photoImage(booth);
    ASSERT_NE(plain, nullptr);
    Size box = booth->getPhotoBox()->getContentSize();
    EXPECT_EQ(plain->getWidth(), static_cast<int>(box.width));
    EXPECT_EQ(plain->getHeight(), static_cast<int>(box.height));
    EXPECT_EQ(Size(500, 600), box);
    // The scene fitted to the box: scale 500/640, its point (320, 384) at the box's centre.
    auto at = [&](float x, float y) {
        // Maps a scene point to a stored pixel whose rows run from the top. Point (320, 600) lies
        // 216 above the centre, which is 168.75 in the photo, so it is read at column 250, row
        // 131.
        const float r = 500.f / 640.f;
        return pixels::stored(*plain, static_cast<int>(250 + (x - 320) * r),
                              static_cast<int>(600 - (300 + (y - 384) * r)));
    };
    EXPECT_TRUE(near(at(320, 600), kModelTop));
    EXPECT_TRUE(near(at(320, 450), kModelBottom));
    EXPECT_TRUE(near(at(60, 700), Color4B(0x1a, 0x23, 0x7e, 255)));
    // No camera button, panel tabs or panel box.
    auto ui = [](const Color4B& c) {
        return near(c, Color4B(0xff, 0x70, 0x43, 255), 20) || near(c, Color4B(0x7e, 0x57, 0xc2, 255), 20) ||
               near(c, Color4B(0x26, 0xa6, 0x9a, 255), 20) || near(c, Color4B(0xff, 0xf3, 0xe0, 255), 6) ||
               near(c, Color4B(0xab, 0x47, 0xbc, 255), 20);
    };
    // A single pixel near one of these interface colours fails the test, which is why the panel
    // was brought out first.
    EXPECT_EQ(countPixels(*plain, ui), 0u);


    // The photo shows in the frame.
    Image frame;
    ASSERT_TRUE(testenv::readFrame(frame));
    // The point lies at the seam between the model's halves, so either colour will do.
    EXPECT_TRUE(near(testenv::framePixel(frame, 320, 530), kModelBottom) ||
                near(testenv::framePixel(frame, 320, 530), kModelTop));
    // Puts the first photo away; the image in plain is the test's own and is still needed for the
    // comparison.
    booth->closePhotoWidget();

    pick(booth, "btn_partical_2");
    testenv::tick(1.5);
    takePhoto(booth);
    Image* sparkling = photoImage(booth);
    ASSERT_NE(sparkling, nullptr);
    // Golden light added over the same scene, spread over it.
    size_t gilded = 0, above = 0;
    // Both photos show the same scene, so a pixel that got much brighter in red and green was lit
    // by the powder. Over the dark sky (26, 35, 126) it needs a red above 86 and a green above 75.
    for (int y = 0; y < plain->getHeight(); ++y)
        for (int x = 0; x < plain->getWidth(); ++x) {
            Color4B a = pixels::stored(*plain, x, y), b = pixels::stored(*sparkling, x, y);
            if (b.r > a.r + 60 && b.g > a.g + 40) {
                ++gilded;
                // Rows below 300 are the photo's upper half, so the powder has to spread and not
                // just gather at the foot.
                if (y < 300) ++above;
            }
        }
    EXPECT_GT(gilded, 200u);
    EXPECT_GT(above, 20u);
    plain->release();
    sparkling->release();
}

TEST_F(PhotoSceneTest, InStandbyOnlyThePhotosButtonsRespond)
{
    PhotoScene* booth = showBooth();
    // With the panel out its check boxes are on the screen, so the taps below fail because of the
    // mask and not because they land nowhere.
    gametest::tapNode(gametest::findInScene("btn_bg"));
    testenv::tick(0.5);
    takePhoto(booth);
    ASSERT_NE(booth->getMask(), nullptr);
    DesktopPlatform::getInstance()->clearCalls();
    Vec2 model = booth->getModel()->getPosition();

    gametest::tapNode(gametest::findInScene("btn_canmera"));
    gametest::tapNode(gametest::findInScene("btn_bg_1"));
    gametest::tapNode(gametest::findInScene("btn_partical_1"));
    gametest::tapNode(gametest::findInScene("btn_Unfold"));
    // A drag that starts on the model, inside her rectangle, and would move her if the touch got
    // through.
    testenv::touchBegin(Vec2(330, 420));
    testenv::touchMove(Vec2(380, 420));
    testenv::touchEnd(Vec2(380, 420));
    testenv::tick(0.5);
    EXPECT_EQ(DesktopPlatform::getInstance()->count("request"), 0u);
    EXPECT_EQ(booth->getBgSprites()[0]->getLocalZOrder(), 10);
    EXPECT_TRUE(booth->getRunningParticles().empty());
    EXPECT_FALSE(booth->getButtonLayer()->isOpenNow());
    EXPECT_EQ(booth->getModel()->getPosition(), model);
    EXPECT_TRUE(booth->getPhotoWidget()->isVisible());

    gametest::tapNode(gametest::findInScene("btn_close"));
    EXPECT_EQ(audio()->effectCount("sound/button_common2.mp3"), 1u);
    testenv::tick(0.4);
    EXPECT_FALSE(booth->getPhotoWidget()->isVisible());
    EXPECT_EQ(booth->getMask(), nullptr);
    EXPECT_EQ(booth->getCapture(), nullptr);
    // A second close finds nothing left to remove.
    booth->closePhotoWidget();
    EXPECT_EQ(booth->getMask(), nullptr);

    // The same taps as before now work, which shows that it was the mask that held them back. The
    // request count started from zero above, so one request means this tap.
    gametest::tapNode(gametest::findInScene("btn_bg_1"));
    EXPECT_EQ(booth->getBgSprites()[0]->getLocalZOrder(), 20);
    gametest::tapNode(gametest::findInScene("btn_canmera"));
    EXPECT_EQ(DesktopPlatform::getInstance()->count("request"), 1u);
}

TEST_F(PhotoSceneTest, DownloadSavesAJpegIntoTheAlbumAndSaysHowItWent)
{
    const std::string blocked = testenv::scratchDir() + "/photo_storage_is_a_file";
    // A plain file in the place of the storage root: no album folder can be made inside it, so the
    // save has to fail.
    std::ofstream(blocked) << "x";
    struct Case {
        bool storageOk;
        const char* alert;
    };
    for (const Case& c : std::vector<Case>{{true, "Save Successfully!"}, {false, "Save Failed!"}}) {
        DesktopPlatform* platform = DesktopPlatform::getInstance();
        platform->setStorageRoot(c.storageOk ? testenv::scratchDir() + "/photo_storage" : blocked);
        // Counted anew in each case, as the folder may already hold pictures from before.
        size_t before = testenv::filesIn(album()).size();
        PhotoScene* booth = showBooth();
        takePhoto(booth);
        platform->clearCalls();
        audio()->clear();
        Node* download = gametest::findInScene("btn_downlod");
        // Centred under the photo and wholly on the screen below it.
        const Rect photo = testenv::worldBox(booth->getPhotoBox()), button = testenv::worldBox(download);
        EXPECT_NEAR(button.getMidX(), photo.getMidX(), 2.f);
        EXPECT_LE(button.getMaxY(), photo.getMinY());
        EXPECT_GE(button.getMinY(), 0.f);
        gametest::tapNode(download);
        // The second tap still clicks, hence two sounds, but it brings no second alert.
        gametest::tapNode(download); // during "out": no second save
        EXPECT_EQ(platform->count("alert"), 1u) << c.alert;
        ASSERT_NE(platform->last("alert"), nullptr);
        EXPECT_EQ(platform->last("alert")->detail, c.alert);
        EXPECT_EQ(audio()->effectCount("sound/photo/button_common2.mp3"), 2u);
        EXPECT_FALSE(PhotoScene::isSaving());
        // The widget closes after a failed save just as it does after a good one, so the player is
        // not held in standby.
        testenv::tick(0.4);
        EXPECT_FALSE(booth->getPhotoWidget()->isVisible()) << c.alert;
        EXPECT_EQ(booth->getMask(), nullptr);
        // The failed case has no file to look at.
        if (!c.storageOk) continue;
        const std::vector<std::string> files = testenv::filesIn(album());
        ASSERT_EQ(files.size(), before + 1);
        const std::string saved = album() + "/" + files.front();
        EXPECT_TRUE(testenv::isJpeg(saved)) << saved;
        Image picture;
        ASSERT_TRUE(picture.initWithImageFile(saved));
        EXPECT_EQ(picture.getWidth(), 500);
        EXPECT_EQ(picture.getHeight(), 600);
        // Upright: the model's top half above its bottom half.
        const float r = 500.f / 640.f;
        // The scale of the preview applies to the file as well: y 600 is read at row 131 and y 450
        // at row 248, on either side of the seam at 530. JPEG compression loses detail, so the
        // slack is 30 here.
        auto fromTop = [&](float y) { return static_cast<int>(600 - (300 + (y - 384) * r)); };
        EXPECT_TRUE(near(pixels::stored(picture, 250, fromTop(600)), kModelTop, 30));
        EXPECT_TRUE(near(pixels::stored(picture, 250, fromTop(450)), kModelBottom, 30));
    }
}

TEST_F(PhotoSceneTest, DownloadWithoutAPhotoOnlyLogs)
{
    PhotoScene* booth = showBooth();
    LogCapture logs;
    // Calls the handler directly, since the button belongs to the photo widget, which is hidden
    // while there is no photo.
    booth->onButtonClick(gametest::findInScene("btn_downlod"), ui::Widget::TouchEventType::ENDED);
    EXPECT_TRUE(logs.contains("ERROR! in PhotoScene::onButtonClick"));
    EXPECT_EQ(DesktopPlatform::getInstance()->count("alert"), 0u);
    EXPECT_FALSE(booth->getPhotoWidget()->isVisible());
}

TEST_F(PhotoSceneTest, TenPhotosInARowKeepAtMostOneCapture)
{
    PhotoScene* booth = showBooth();
    std::vector<RenderTexture*> seen;
    for (int i = 0; i < 10; ++i) {
        booth->onPermissionGrantedResult(1, true);
        // Waits in turn 0.25 and 0.7 seconds, so a new photo is asked for both while the last one
        // is still on its way and after it has settled.
        testenv::tick(i % 2 ? 0.7 : 0.25);
        ASSERT_NE(booth->getCapture(), nullptr);
        seen.push_back(booth->getCapture());
        // The test's own reference keeps each capture readable after the booth has dropped it; a
        // count of 1 then means that the booth holds it no more.
        seen.back()->retain();
        // Leaves out the newest capture, which the booth is still showing.
        for (size_t k = 0; k + 1 < seen.size(); ++k) EXPECT_EQ(seen[k]->getReferenceCount(), 1u) << "photo " << k;
    }
    // Every photo reused the one frame picture and at most one mask exists.
    EXPECT_EQ(booth->getPhotoBox()->getChildrenCount(), 2u); // close button and the photo
    booth->closePhotoWidget();
    // Closing gives up the last capture too, so the test is the sole owner of all ten and releases
    // them below.
    EXPECT_EQ(seen.back()->getReferenceCount(), 1u);
    for (RenderTexture* rt : seen) rt->release();
    // Touches reach the booth again: no mask left behind.
    gametest::tapNode(gametest::findInScene("btn_partical"));
    EXPECT_TRUE(booth->isPanelShown());
}

TEST_F(PhotoSceneTest, LeavingWhileAPhotoIsBeingTakenLeavesTheCameraWorking)
{
    PhotoScene* booth = showBooth();
    booth->onPermissionGrantedResult(1, true);
    testenv::frame();
    // The flag belongs to the class and not to one booth. Had it stayed set after the scene
    // changed, the next booth would have started with a photo in progress.
    EXPECT_TRUE(PhotoScene::isTakingPhoto());
    testenv::runScene(PlaceholderScene::scene("Away"));
    testenv::tick(0.1);
    EXPECT_FALSE(PhotoScene::isTakingPhoto());
    // The late answer reaches nobody.
    RuntimePermissionManager::onRequestPermissionsResult(1, true);

    booth = showBooth();
    // A complete photo in a fresh booth shows that neither the broken-off one nor the late answer
    // left something behind.
    takePhoto(booth);
    EXPECT_NE(booth->getCapture(), nullptr);
    EXPECT_TRUE(booth->getPhotoWidget()->isVisible());
}

// The photo widget from a test layout that lacks one of the nodes the booth relies on.
TEST_F(PhotoSceneTest, AMissingPhotoWidgetNodeIsNamedAndItsFeatureLeftOut)
{
    struct Case {
        const char* layout;
        const char* missing;
        bool photo;
    };
    const std::string assets = testenv::binaryDir() + "/assets";
    for (const Case& c : std::vector<Case>{{"photo_no_box", "'photo_box'", false}, {"photo_no_download", "'btn_downlod'", true}}) {
        // Each layout gets its own folder, so the second case cannot pick up the first one's file.
        const fs::path root = fs::path(testenv::scratchDir()) / (std::string("photofix_") + c.layout);
        fs::create_directories(root / "studio");
        // Copied under the name that the booth loads, and overwritten so that a file from an
        // earlier run does no harm.
        fs::copy_file(fs::path(testenv::binaryDir()) / "tests/game-layouts" / (std::string(c.layout) + ".csb"),
                      root / "studio/nail_photo.csb", fs::copy_options::overwrite_existing);
        FileUtils* files = FileUtils::getInstance();
        files->setAssetRoot(root.string());
        // The changed layout is found through the asset root, while everything else still comes
        // from the real asset folders listed here.
        files->setSearchPaths({assets + "/", assets + "/content/", assets + "/studio/", assets + "/sound/",
                               assets + "/studio/ui/"});
        LogCapture logs;
        PhotoScene* booth = showBooth();
        EXPECT_TRUE(logs.contains(c.missing)) << c.layout;
        takePhoto(booth);
        // Without the photo box there is no size to capture and no place to show the photo, so the
        // widget stays hidden. Without the download button the photo is still taken.
        EXPECT_EQ(booth->getCapture() != nullptr, c.photo) << c.layout;
        EXPECT_EQ(booth->getPhotoWidget()->isVisible(), c.photo) << c.layout;
        if (c.photo) {
            // The close button has to work without its neighbour, or the standby could not be
            // left.
            gametest::tapNode(gametest::findInScene("btn_close"));
            testenv::tick(0.4);
            EXPECT_FALSE(booth->getPhotoWidget()->isVisible());
        }
    }
}

} // namespace
