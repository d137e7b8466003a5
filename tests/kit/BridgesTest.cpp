/*
 * Sends permission, ad, analytics, system and more-games calls through the bridge classes, then
 * checks what the desktop platform recorded and what the registered call-backs heard. A request is
 * recorded at once but answered on a later frame, so a test runs testenv::frame() between asking
 * and expecting an answer. The platform is one shared object that the fixture resets and installs
 * before each test. A test that takes the platform layer away puts it back before it ends.
 */
#include "tests/kit/KitTestEnv.h"

#include "kit/bridges/AdsManager.h"
#include "kit/bridges/Analytics.h"
#include "app/desktop/DesktopPlatform.h"
#include "kit/bridges/QrnInternalLibManager.h"
#include "kit/bridges/QrnMoreGameButton.h"
#include "kit/bridges/QrnMoreGameManager.h"
#include "kit/bridges/RuntimePermissionManager.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace {

class BridgesTest : public kittest::KitTest {
protected:
    DesktopPlatform* platform() { return DesktopPlatform::getInstance(); }
};

// Collects answers in the order they arrive. The call-back holds a pointer to this object, so the
// object must stay where it is, uncopied, for as long as an answer can still come.
struct PermissionAnswers {
    std::vector<std::pair<int, bool>> heard;
    RuntimePermissionManager::ResultCallback callback()
    {
        return [this](int code, bool granted) { heard.emplace_back(code, granted); };
    }
};

} // namespace

TEST_F(BridgesTest, PermissionAnswerComesOnALaterFrameFromTheSetting)
{
    PermissionAnswers answers;
    RuntimePermissionManager::setPermissionResultCallback(answers.callback());
    // The call goes through the instance here and on the class name further down; both reach the
    // same static method.
    RuntimePermissionManager::getInstance()->requestRuntimePermissions(1, 0x800000);
    EXPECT_TRUE(answers.heard.empty()) << "never inside the request";
    // last() gives null when no such call was recorded, hence the ASSERT before its detail is
    // read.
    const DesktopPlatform::Call* req = platform()->last("request");
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->detail, "code 1 mask 0x800000");
    testenv::frame();
    EXPECT_EQ(answers.heard, (std::vector<std::pair<int, bool>>{{1, true}}));

    // Only the asked bits decide: code 2 asks for the denied 0x800000 and gets false, code 3 asks
    // for 0x000001 and gets true. Both requests wait for the same frame and are answered in the
    // order they were made.
    platform()->setDeniedPermissions(0x800000);
    RuntimePermissionManager::requestRuntimePermissions(2, 0x800000);
    RuntimePermissionManager::requestRuntimePermissions(3, 0x000001);
    testenv::frame();
    EXPECT_EQ(answers.heard, (std::vector<std::pair<int, bool>>{{1, true}, {2, false}, {3, true}}));
}

TEST_F(BridgesTest, PermissionAnswerGoesToTheLatestCallbackOnly)
{
    PermissionAnswers first, second;
    RuntimePermissionManager::setPermissionResultCallback(first.callback());
    RuntimePermissionManager::requestRuntimePermissions(1, 0x800000);
    // The call-back is swapped while the request is still open. It is looked up when the answer is
    // delivered, not when the request is made, so the first one hears nothing.
    RuntimePermissionManager::setPermissionResultCallback(second.callback());
    testenv::frame();
    EXPECT_TRUE(first.heard.empty());
    EXPECT_EQ(second.heard.size(), 1u);

    // A scene that went away set an empty call-back: a late answer reaches nobody.
    RuntimePermissionManager::requestRuntimePermissions(1, 0x800000);
    RuntimePermissionManager::setPermissionResultCallback(nullptr);
    testenv::frame();
    EXPECT_EQ(second.heard.size(), 1u);
}

TEST_F(BridgesTest, NoPermissionServiceMeansALogAndNoAnswer)
{
    PermissionAnswers answers;
    RuntimePermissionManager::setPermissionResultCallback(answers.callback());
    eng::LogCapture logs;
    // Two ways to have no service: a platform that refuses it, then no platform layer at all. Both
    // log the same phrase, which gives the count of 2 below.
    platform()->setPermissionServiceAvailable(false);
    RuntimePermissionManager::requestRuntimePermissions(1, 0x800000);
    PlatformLayer::install(nullptr);
    RuntimePermissionManager::requestRuntimePermissions(1, 0x800000);
    // Installed again before the wait, so an answer that was merely late would still show up in
    // the list.
    platform()->install();
    testenv::tick(0.2);
    EXPECT_TRUE(answers.heard.empty());
    EXPECT_EQ(logs.count("no permission service"), 2u);
}

TEST_F(BridgesTest, NoAdShowsUnlessArmed)
{
    std::vector<std::string> events;
    // Builds one handler per event. The inner lambda copies the pointer to the literal, because
    // the parameter is gone once note returns, but refers to the shared list, so events of
    // different kinds keep their order.
    auto note = [&](const char* what) { return [&events, what](ADS_TYPE t) { events.push_back(std::string(what) + " " + AdsManager::typeName(t)); }; };
    AdsManager::setCallbacks(note("loaded"), note("failed"), note("clicked"), note("expanded"), note("collapsed"));

    // One call fans out to four platform preloads, one per ad kind. No kind is armed, so each of
    // them fails on the next frame.
    AdsManager::preloadAllAds();
    EXPECT_EQ(platform()->count("preload"), 4u);
    // A refused show is told by the return value alone: the list below holds the four preload
    // failures and no fifth entry for this call.
    EXPECT_FALSE(AdsManager::showAds(kTypeInterstitialAds));
    testenv::frame();
    EXPECT_EQ(events, (std::vector<std::string>{"failed banner", "failed rectangle", "failed interstitial",
                                                 "failed cross-promotion"}));
    EXPECT_FALSE(AdsManager::isFullScreenAdShowing());
    EXPECT_FALSE(platform()->isAdVisible(kTypeInterstitialAds));
}

TEST_F(BridgesTest, AnArmedFullScreenAdExpandsAndCollapses)
{
    std::vector<std::string> events;
    auto note = [&](const char* what) { return [&events, what](ADS_TYPE t) { events.push_back(std::string(what) + " " + AdsManager::typeName(t)); }; };
    AdsManager::setCallbacks(note("loaded"), note("failed"), note("clicked"), note("expanded"), note("collapsed"));
    // Arming comes before the preload, as it decides whether the platform answers with loaded or
    // failed.
    platform()->armAd(kTypeInterstitialAds);

    AdsManager::preloadAds(kTypeInterstitialAds);
    // True means the show was accepted; the expanded event still waits for a frame.
    EXPECT_TRUE(AdsManager::showAds(kTypeInterstitialAds));
    EXPECT_TRUE(events.empty()) << "the platform answers on a later frame";
    testenv::frame();
    EXPECT_EQ(events, (std::vector<std::string>{"loaded interstitial", "expanded interstitial"}));
    EXPECT_TRUE(AdsManager::isFullScreenAdShowing());
    EXPECT_TRUE(AdsManager::isAdsShowing(kTypeInterstitialAds));

    // Both events are delivered in the one frame below, click first. With loaded and expanded
    // before them the list now has four entries.
    platform()->clickAd(kTypeInterstitialAds);
    platform()->dismissAd(kTypeInterstitialAds);
    testenv::frame();
    EXPECT_EQ(events.back(), "collapsed interstitial");
    EXPECT_EQ(events[events.size() - 2], "clicked interstitial");
    EXPECT_FALSE(AdsManager::isFullScreenAdShowing());

    // Unregistered call-backs hear nothing more.
    AdsManager::clearCallbacks();
    // The ad is still armed and shows again, so the list staying at 4 is due to the cleared
    // call-backs and not to a refused show.
    EXPECT_TRUE(AdsManager::showAds(kTypeInterstitialAds));
    testenv::frame();
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(BridgesTest, BannerLayoutPauseResumeAndRemove)
{
    AdsManager::setLayoutBanner(167);
    EXPECT_EQ(platform()->getBannerLayout(), 167);
    EXPECT_EQ(AdsManager::getLayoutBanner(), 167);

    platform()->armAd(kTypeBannerAds);
    ASSERT_TRUE(AdsManager::showAds(kTypeBannerAds));
    EXPECT_TRUE(platform()->isAdVisible(kTypeBannerAds));
    // A paused banner is hidden but not removed, so resuming brings it back without another
    // showAds.
    AdsManager::pauseAds(kTypeBannerAds);
    EXPECT_FALSE(platform()->isAdVisible(kTypeBannerAds));
    EXPECT_TRUE(platform()->isAdPaused(kTypeBannerAds));
    AdsManager::resumeAds(kTypeBannerAds);
    EXPECT_TRUE(platform()->isAdVisible(kTypeBannerAds));
    AdsManager::removeAds(kTypeBannerAds);
    EXPECT_FALSE(platform()->isAdVisible(kTypeBannerAds));
    EXPECT_FALSE(AdsManager::isAdsShowing(kTypeBannerAds));
    EXPECT_FALSE(AdsManager::isFullScreenAdShowing()) << "a banner is not full-screen";

    eng::LogCapture logs;
    // A value outside the known kinds is reported in hex in the log.
    AdsManager::showAds(static_cast<ADS_TYPE>(0x123));
    EXPECT_TRUE(logs.contains("unknown ad kind 0x123"));
}

TEST_F(BridgesTest, AnalyticsWritesJsonLines)
{
    // Starts without a log file, so the three lines read back can only be this test's own.
    std::remove(platform()->getAnalyticsLogPath().c_str());
    // Seconds and microseconds: 500000 microseconds are half a second, hence the expected time
    // 1700000100.5.
    testenv::clock().set(1700000100, 500000);
    Analytics::sendScreenEvent("marvix2.0_cover");
    Analytics::getInstance()->sendScreenEvent("marvix2.0_map");
    Analytics::endSession();

    std::ifstream in(platform()->getAnalyticsLogPath());
    std::vector<nlohmann::json> lines;
    // Each line has to be a complete JSON value by itself; parse throws on a broken one, which
    // fails the test.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "screen");
    EXPECT_EQ(lines[0]["name"], "marvix2.0_cover");
    EXPECT_DOUBLE_EQ(lines[0]["time"].get<double>(), 1700000100.5);
    EXPECT_EQ(lines[1]["name"], "marvix2.0_map");
    EXPECT_EQ(lines[2]["event"], "session_end");
    // The end of the session is a line in the file but no screen call, so the record counts 2
    // while the file has 3 lines.
    EXPECT_EQ(platform()->count("screen"), 2u);
}

TEST_F(BridgesTest, SystemFunctionsAreRecordedAndLogged)
{
    eng::LogCapture logs;
    QrnInternalLibManager::popAlertDialog("Save Successfully!");
    QrnInternalLibManager::getInstance()->rateApp();
    QrnInternalLibManager::showMoreGames();
    QrnMoreGameManager::show(2);
    ASSERT_NE(platform()->last("alert"), nullptr);
    EXPECT_EQ(platform()->last("alert")->detail, "Save Successfully!");
    EXPECT_TRUE(logs.contains("Save Successfully!")) << "a headless alert is a log line";
    EXPECT_EQ(platform()->count("rateApp"), 1u);
    EXPECT_EQ(platform()->count("showMoreGames"), 1u);
    EXPECT_EQ(platform()->last("showMoreGamePanel")->detail, "animation 2");

    // Without a platform layer nothing breaks; each call says why it did nothing.
    PlatformLayer::install(nullptr);
    logs.clear();
    QrnInternalLibManager::popAlertDialog("x");
    QrnInternalLibManager::rateApp();
    Analytics::sendScreenEvent("x");
    AdsManager::preloadAllAds();
    // One line each for the alert, the rating and the screen event, and four from preloadAllAds,
    // one per ad kind: 1 + 1 + 1 + 4 = 7.
    EXPECT_EQ(logs.count("no platform layer"), 7u);
    platform()->install();
}

TEST_F(BridgesTest, MoreGameButtonTapsAndHearsOfIcons)
{
    auto* scene = eng::Scene::create();
    auto* layer = eng::Layer::create();
    scene->addChild(layer);
    QrnMoreGameButton* button = QrnMoreGameButton::create();
    ASSERT_NE(button, nullptr);
    // Creating the button already makes it the manager's delegate, before it is on any layer.
    EXPECT_EQ(QrnMoreGameManager::getDelegate(), button);
    int clicks = 0;
    button->setClickCallback([&] { ++clicks; });
    button->showOnLayer(layer);
    EXPECT_EQ(button->getParent(), layer);
    EXPECT_EQ(button->getLocalZOrder(), QrnMoreGameButton::kZOrder);
    testenv::runScene(scene);

    // Lower-right corner, inside the margins.
    eng::Rect box = button->getBoundingBox();
    // The fixture sets up a visible area 640 wide, so the right edge is measured back from 640.
    EXPECT_FLOAT_EQ(box.getMaxX(), 640 - QrnMoreGameButton::kMargin);
    EXPECT_FLOAT_EQ(box.getMinY(), QrnMoreGameButton::kMargin);

    testenv::tap(eng::Vec2(box.getMidX(), box.getMidY()));
    // A tap far from the button must not count, so clicks stays at 1.
    testenv::tap(eng::Vec2(10, 900));
    EXPECT_EQ(clicks, 1);

    platform()->deliverMoreGameIcons();
    EXPECT_FALSE(button->hasIcons());
    testenv::frame();
    EXPECT_TRUE(button->hasIcons());

    // The switch is static and so shared by all buttons; it is turned on again for whatever runs
    // next.
    QrnMoreGameButton::enableAudioEffect(false);
    EXPECT_FALSE(QrnMoreGameButton::isAudioEffectEnabled());
    QrnMoreGameButton::enableAudioEffect(true);

    // A button that goes away takes itself off the manager.
    button->removeFromParent();
    testenv::frame();
    EXPECT_EQ(QrnMoreGameManager::getDelegate(), nullptr);
}

TEST_F(BridgesTest, TheCallRecordKeepsItsLatestCalls)
{
    eng::LogCapture quiet;
    // Goes well past the limit, then adds one call of another kind. The record holds the latest
    // kMaxCalls entries, the last being showMoreGames, which leaves kMaxCalls - 1 for rateApp.
    for (size_t i = 0; i < DesktopPlatform::kMaxCalls * 3; ++i) platform()->rateApp();
    platform()->showMoreGames();
    EXPECT_EQ(platform()->calls().size(), DesktopPlatform::kMaxCalls);
    EXPECT_EQ(platform()->calls().back().op, "showMoreGames");
    EXPECT_EQ(platform()->count("rateApp"), DesktopPlatform::kMaxCalls - 1);
    EXPECT_TRUE(quiet.contains("platform: system rateApp")) << "every call is still logged";
}
