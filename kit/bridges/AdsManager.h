// The ad service. The platform side shows the ads; this side asks and passes
// its events on to whoever set the call-backs (the loading layer, while it
// waits for an ad). Every operation is static; getInstance() also works.
#pragma once

#include <functional>
#include <string>

enum ADS_TYPE {
    kTypeBannerAds = 0xAA0,
    kTypeRectAds = 0xAA1,
    kTypeInterstitialAds = 0xAA2,
    kTypeCrosspromoAds = 0xAA3,
};

class AdsManager {
public:
    using AdsCallback = std::function<void(ADS_TYPE)>;
    enum class AdEvent { Loaded, LoadFailed, Clicked, Expanded, Collapsed };

    static AdsManager* getInstance();

    static void preloadAllAds();
    static void preloadAds(ADS_TYPE type);
    // True when the platform put the ad on the screen.
    static bool showAds(ADS_TYPE type);
    static void removeAds(ADS_TYPE type);
    // The banner hides while a screen of ours covers it, and comes back after.
    static void pauseAds(ADS_TYPE type);
    static void resumeAds(ADS_TYPE type);
    // The platform's layout code for where the banner sits.
    static void setLayoutBanner(int code);
    static int getLayoutBanner();

    // Shown and not removed, as far as this side knows.
    static bool isAdsShowing(ADS_TYPE type);
    // A full-screen ad (interstitial, cross-promotion) expanded and not yet collapsed.
    static bool isFullScreenAdShowing();

    // Call-backs; empty means nobody listens.
    static void setCallbacks(AdsCallback loaded, AdsCallback loadFailed, AdsCallback clicked, AdsCallback expanded,
                             AdsCallback collapsed);
    static void clearCallbacks();

    // From the platform side.
    static void onAdEvent(int kind, AdEvent event);

    static bool isValidType(int kind) { return kind >= kTypeBannerAds && kind <= kTypeCrosspromoAds; }
    static const char* typeName(int kind);

    // Back to the start state (tests).
    static void reset();

private:
    AdsManager() = default;
    AdsCallback _loaded, _loadFailed, _clicked, _expanded, _collapsed;
    bool _showing[4] = {false, false, false, false};
    bool _fullScreen = false;
    int _bannerLayout = 0;
};
