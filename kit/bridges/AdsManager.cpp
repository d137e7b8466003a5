/*
 * Passes ad requests to the platform layer and brings its events back to the registered
 * call-backs. Both directions meet in one shared instance, which keeps a showing flag for each ad
 * kind, a full-screen flag and the banner layout code. Requests set or clear the showing flags at
 * once, while onAdEvent corrects them when a load fails or a full-screen ad collapses. A kind is
 * checked against the valid range before it indexes the flags.
 */
#include "kit/bridges/AdsManager.h"

#include "engine/base/Log.h"
#include "kit/bridges/PlatformLayer.h"

namespace {

// Logs the reason under the caller's name and returns null for a bad kind or an absent platform
// layer, so callers need only test the pointer.
PlatformLayer* platformFor(const char* op, int kind)
{
    if (!AdsManager::isValidType(kind)) {
        eng::logError("AdsManager::%s: unknown ad kind 0x%X", op, static_cast<unsigned>(kind));
        return nullptr;
    }
    PlatformLayer* p = PlatformLayer::get();
    if (!p) eng::logError("AdsManager::%s: no platform layer; no ads", op);
    return p;
}

// Maps 0xAA0 to 0 and 0xAA3 to 3. Check the kind first: a smaller one would wrap to a huge index.
size_t slot(int kind) { return static_cast<size_t>(kind - kTypeBannerAds); }

bool isFullScreenKind(int kind) { return kind == kTypeInterstitialAds || kind == kTypeCrosspromoAds; }

} // namespace

AdsManager* AdsManager::getInstance()
{
    static AdsManager instance;
    return &instance;
}

const char* AdsManager::typeName(int kind)
{
    switch (kind) {
    case kTypeBannerAds: return "banner";
    case kTypeRectAds: return "rectangle";
    case kTypeInterstitialAds: return "interstitial";
    case kTypeCrosspromoAds: return "cross-promotion";
    default: return "unknown";
    }
}

void AdsManager::preloadAllAds()
{
    // Relies on the enum values being consecutive; a new kind also affects isValidType and the
    // size of _showing.
    for (int kind = kTypeBannerAds; kind <= kTypeCrosspromoAds; ++kind) preloadAds(static_cast<ADS_TYPE>(kind));
}

void AdsManager::preloadAds(ADS_TYPE type)
{
    if (PlatformLayer* p = platformFor("preloadAds", type)) p->preloadAd(type);
}

bool AdsManager::showAds(ADS_TYPE type)
{
    PlatformLayer* p = platformFor("showAds", type);
    if (!p) return false;
    bool shown = p->showAd(type);
    // A refused request leaves the flag alone, so an ad already showing still counts as showing.
    if (shown) getInstance()->_showing[slot(type)] = true;
    return shown;
}

void AdsManager::removeAds(ADS_TYPE type)
{
    PlatformLayer* p = platformFor("removeAds", type);
    if (!p) return;
    p->removeAd(type);
    getInstance()->_showing[slot(type)] = false;
}

void AdsManager::pauseAds(ADS_TYPE type)
{
    if (PlatformLayer* p = platformFor("pauseAds", type)) p->pauseAd(type);
}

void AdsManager::resumeAds(ADS_TYPE type)
{
    if (PlatformLayer* p = platformFor("resumeAds", type)) p->resumeAd(type);
}

void AdsManager::setLayoutBanner(int code)
{
    // Stored before the platform is looked up, so getLayoutBanner returns the code even when there
    // is no layer.
    getInstance()->_bannerLayout = code;
    if (PlatformLayer* p = PlatformLayer::get()) p->setBannerLayout(code);
    else eng::logError("AdsManager::setLayoutBanner: no platform layer; no ads");
}

int AdsManager::getLayoutBanner() { return getInstance()->_bannerLayout; }

bool AdsManager::isAdsShowing(ADS_TYPE type) { return isValidType(type) && getInstance()->_showing[slot(type)]; }

bool AdsManager::isFullScreenAdShowing() { return getInstance()->_fullScreen; }

void AdsManager::setCallbacks(AdsCallback loaded, AdsCallback loadFailed, AdsCallback clicked, AdsCallback expanded,
                              AdsCallback collapsed)
{
    AdsManager* self = getInstance();
    self->_loaded = std::move(loaded);
    self->_loadFailed = std::move(loadFailed);
    self->_clicked = std::move(clicked);
    self->_expanded = std::move(expanded);
    self->_collapsed = std::move(collapsed);
}

void AdsManager::clearCallbacks() { setCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr); }

void AdsManager::onAdEvent(int kind, AdEvent event)
{
    if (!isValidType(kind)) {
        eng::logError("AdsManager::onAdEvent: unknown ad kind 0x%X", static_cast<unsigned>(kind));
        return;
    }
    AdsManager* self = getInstance();
    ADS_TYPE type = static_cast<ADS_TYPE>(kind);
    // A copy, so a call-back may clear the call-backs while it runs.
    AdsCallback cb;
    switch (event) {
    case AdEvent::Loaded: cb = self->_loaded; break;
    case AdEvent::LoadFailed:
        self->_showing[slot(kind)] = false;
        cb = self->_loadFailed;
        break;
    case AdEvent::Clicked: cb = self->_clicked; break;
    case AdEvent::Expanded:
        if (isFullScreenKind(kind)) self->_fullScreen = true;
        cb = self->_expanded;
        break;
    case AdEvent::Collapsed:
        // A collapsed banner or rectangle keeps its showing flag; only the full-screen kinds are
        // gone once collapsed.
        if (isFullScreenKind(kind)) {
            self->_fullScreen = false;
            self->_showing[slot(kind)] = false;
        }
        cb = self->_collapsed;
        break;
    }
    // Runs after the flags are updated, so a call-back that asks isAdsShowing sees the new state.
    if (cb) cb(type);
}

// Clears this side only; the platform is not told, so ads on the screen stay there.
void AdsManager::reset()
{
    AdsManager* self = getInstance();
    clearCallbacks();
    for (bool& s : self->_showing) s = false;
    self->_fullScreen = false;
    self->_bannerLayout = 0;
}
