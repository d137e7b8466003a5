/*
 * Keeps the phone's services in memory: a request is recorded and logged, changes a little state,
 * and, where the phone would answer, queues a callback into the matching bridge manager. Those
 * callbacks pass through later() and the director's scheduler, so the bridge call returns first
 * and answers arrive only while the scheduler keeps running. Ad state sits in one slot per kind,
 * reached through ad(), which yields null for an unknown kind. Analytics events are also appended
 * to a file under the writable folder.
 */
#include "app/desktop/DesktopPlatform.h"

#include "engine/base/Log.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scheduler/Scheduler.h"
#include "kit/bridges/AdsManager.h"
#include "kit/bridges/QrnMoreGameManager.h"
#include "kit/bridges/RuntimePermissionManager.h"

#include <SDL.h>

#include <fstream>

#include <nlohmann/json.hpp>

namespace {

// The cast prints a negative mask as its bits: -1 gives 0xFFFFFFFF.
std::string hex(int v) { return eng::formatString("0x%X", static_cast<unsigned>(v)); }

double wallSeconds()
{
    // Reads the installed wall clock, so a test clock also decides the times in the analytics
    // file. 10 s and 250000 us give 10.25.
    eng::WallTime t = eng::WallClock::get()->now();
    return static_cast<double>(t.sec) + static_cast<double>(t.usec) / 1e6;
}

// Only these two kinds report Expanded when shown and Collapsed when dismissed; the others change
// state without an event.
bool isFullScreenKind(int kind) { return kind == kTypeInterstitialAds || kind == kTypeCrosspromoAds; }

} // namespace

DesktopPlatform* DesktopPlatform::getInstance()
{
    static DesktopPlatform instance;
    return &instance;
}

void DesktopPlatform::install() { PlatformLayer::install(this); }

void DesktopPlatform::reset()
{
    _storageRoot.clear();
    _windowRun = false;
    _deniedPermissions = 0;
    _permissionService = true;
    for (AdState& a : _ads) a = AdState();
    _bannerLayout = 0;
    _calls.clear();
    // Drops answers still queued by later(), which would otherwise reach the bridges after the
    // reset. _laterCount keeps counting, so old keys are not used again.
    eng::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
}

void DesktopPlatform::record(const char* service, const char* op, const std::string& detail)
{
    _calls.push_back({service, op, detail});
    // The size reaches 1025 for a moment, then the oldest entry goes. A pointer that last()
    // returned for that entry dangles from here on.
    if (_calls.size() > kMaxCalls) _calls.pop_front();
    if (detail.empty()) eng::log("platform: %s %s", service, op);
    else eng::log("platform: %s %s %s", service, op, detail.c_str());
}

void DesktopPlatform::later(std::function<void()> fn)
{
    // The running number gives each pending answer its own key under the shared target, so two
    // requests made in one frame stay separate entries. The target has to be this, because reset()
    // cancels by target.
    std::string key = "DesktopPlatform.later." + std::to_string(++_laterCount);
    eng::Director::getInstance()->getScheduler()->scheduleOnce([fn](float) { fn(); }, this, 0.f, key);
}

size_t DesktopPlatform::count(const std::string& op) const
{
    // Matches the op alone, whatever the service, and sees only the entries still kept: after more
    // than kMaxCalls calls the early ones no longer count.
    size_t n = 0;
    for (const auto& c : _calls)
        if (c.op == op) ++n;
    return n;
}

const DesktopPlatform::Call* DesktopPlatform::last(const std::string& op) const
{
    // Searches from the newest entry back. The pointer leads into the deque and holds until that
    // entry is pushed out or the record is cleared.
    for (auto it = _calls.rbegin(); it != _calls.rend(); ++it)
        if (it->op == op) return &*it;
    return nullptr;
}

// System functions

std::string DesktopPlatform::getExternalStoragePath() { return _storageRoot; }

void DesktopPlatform::scanMediaFile(const std::string& path) { record("system", "scanMediaFile", path); }

void DesktopPlatform::popAlertDialog(const std::string& text)
{
    record("system", "alert", text);
    // A headless run stops here, with the alert recorded but no box, since a box would block until
    // somebody closed it.
    if (!_windowRun) return;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Makeover", text.c_str(), nullptr) != 0)
        eng::logError("platform: the alert cannot be shown (%s)", SDL_GetError());
}

void DesktopPlatform::rateApp() { record("system", "rateApp", "the store page would open"); }

void DesktopPlatform::showMoreGames() { record("system", "showMoreGames", "the more-games page would open"); }

void DesktopPlatform::showMoreGamePanel(int animationType, const std::string& params)
{
    record("moregames", "showMoreGamePanel",
           "animation " + std::to_string(animationType) + (params.empty() ? "" : " " + params));
}

void DesktopPlatform::deliverMoreGameIcons()
{
    record("moregames", "iconsLoaded", "");
    later([] { QrnMoreGameManager::onIconsLoaded(); });
}

// Ads

DesktopPlatform::AdState* DesktopPlatform::ad(int kind)
{
    // Turns the kind into an index, kTypeBannerAds being slot 0. The array has four slots, so the
    // kinds isValidType() accepts must be consecutive and no more than four.
    return AdsManager::isValidType(kind) ? &_ads[kind - kTypeBannerAds] : nullptr;
}

const DesktopPlatform::AdState* DesktopPlatform::ad(int kind) const
{
    return AdsManager::isValidType(kind) ? &_ads[kind - kTypeBannerAds] : nullptr;
}

void DesktopPlatform::armAd(int kind, bool armed)
{
    if (AdState* a = ad(kind)) a->armed = armed;
}

bool DesktopPlatform::isAdVisible(int kind) const
{
    const AdState* a = ad(kind);
    // A paused ad counts as not visible although its visible flag stays set, so resumeAd() alone
    // brings it back.
    return a && a->visible && !a->paused;
}

bool DesktopPlatform::isAdPaused(int kind) const
{
    const AdState* a = ad(kind);
    return a && a->paused;
}

void DesktopPlatform::preloadAd(int kind)
{
    AdState* a = ad(kind);
    if (!a) return;
    record("ads", "preload", AdsManager::typeName(kind));
    // The outcome is fixed at the time of the request; arming the kind before the answer arrives
    // does not change it.
    AdsManager::AdEvent event = a->armed ? AdsManager::AdEvent::Loaded : AdsManager::AdEvent::LoadFailed;
    later([kind, event] { AdsManager::onAdEvent(kind, event); });
}

bool DesktopPlatform::showAd(int kind)
{
    AdState* a = ad(kind);
    if (!a) return false;
    record("ads", "show", std::string(AdsManager::typeName(kind)) + (a->armed ? "" : ": no ad to show"));
    // The refused attempt is already in the record; the caller learns of it from the return value,
    // and no event follows.
    if (!a->armed) return false;
    a->visible = true;
    if (isFullScreenKind(kind)) later([kind] { AdsManager::onAdEvent(kind, AdsManager::AdEvent::Expanded); });
    return true;
}

void DesktopPlatform::removeAd(int kind)
{
    AdState* a = ad(kind);
    if (!a) return;
    record("ads", "remove", AdsManager::typeName(kind));
    // Removal by the game sends no event, unlike dismissAd(), which plays the user closing the ad.
    a->visible = false;
}

void DesktopPlatform::pauseAd(int kind)
{
    AdState* a = ad(kind);
    if (!a) return;
    record("ads", "pause", AdsManager::typeName(kind));
    a->paused = true;
}

void DesktopPlatform::resumeAd(int kind)
{
    AdState* a = ad(kind);
    if (!a) return;
    record("ads", "resume", AdsManager::typeName(kind));
    a->paused = false;
}

void DesktopPlatform::setBannerLayout(int code)
{
    record("ads", "setBannerLayout", std::to_string(code));
    _bannerLayout = code;
}

void DesktopPlatform::clickAd(int kind)
{
    AdState* a = ad(kind);
    if (!a || !a->visible) return;
    record("ads", "click", AdsManager::typeName(kind));
    later([kind] { AdsManager::onAdEvent(kind, AdsManager::AdEvent::Clicked); });
}

void DesktopPlatform::dismissAd(int kind)
{
    AdState* a = ad(kind);
    if (!a || !a->visible) return;
    record("ads", "dismiss", AdsManager::typeName(kind));
    a->visible = false;
    if (isFullScreenKind(kind)) later([kind] { AdsManager::onAdEvent(kind, AdsManager::AdEvent::Collapsed); });
}

// Analytics

std::string DesktopPlatform::getAnalyticsLogPath() const
{
    return eng::FileUtils::getInstance()->getWritablePath() + "/analytics.jsonl";
}

void DesktopPlatform::writeAnalytics(const std::string& line)
{
    std::string path = getAnalyticsLogPath();
    // Made before each write, so the first event does not depend on other code having created the
    // folder.
    eng::FileUtils::getInstance()->createDirectory(eng::FileUtils::getInstance()->getWritablePath());
    std::ofstream out(path, std::ios::app);
    if (out) out << line << '\n';
    // A failed open leaves the stream in a failed state, so this one check reports that case too.
    if (!out) eng::logError("platform: cannot write the analytics log '%s'", path.c_str());
}

void DesktopPlatform::sendScreenEvent(const std::string& name)
{
    record("analytics", "screen", name);
    // dump() without an indent stays on one line and escapes line breaks inside the name, which
    // keeps the file at one object per line.
    nlohmann::json j = {{"event", "screen"}, {"name", name}, {"time", wallSeconds()}};
    writeAnalytics(j.dump());
}

void DesktopPlatform::endSession()
{
    record("analytics", "endSession", "");
    nlohmann::json j = {{"event", "session_end"}, {"time", wallSeconds()}};
    writeAnalytics(j.dump());
}

// Permission

bool DesktopPlatform::requestRuntimePermissions(int requestCode, int mask)
{
    record("permission", "request", "code " + std::to_string(requestCode) + " mask " + hex(mask));
    // False means that no result callback will come, so a caller must not wait for one.
    if (!_permissionService) return false;
    // One refused bit denies the whole request: mask 0x3 against denied 0x2 leaves 0x2, so granted
    // is false.
    bool granted = (mask & _deniedPermissions) == 0;
    later([requestCode, granted] { RuntimePermissionManager::onRequestPermissionsResult(requestCode, granted); });
    return true;
}
