#pragma once

#include "engine/Engine.h"
#include "kit/bridges/AdsManager.h"

// The layer shown while a scene loads. One instance is shared by every loading
// scene of the run; it can also hold the screen for a requested ad.
class LoadingLayerBase : public eng::Layer {
public:
    static LoadingLayerBase* create();
    bool init() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    void showAd(ADS_TYPE type, bool flag);

    // The one shared loading layer, retained.
    static LoadingLayerBase* _adInstance;

protected:
    void registerAdCallbacks();
    void adLoaded(ADS_TYPE type);
    void adLoadFailed(ADS_TYPE type);
    void adClicked(ADS_TYPE type);
    void adExpanded(ADS_TYPE type);
    void adCollapsed(ADS_TYPE type);

    ADS_TYPE _requestedAdType = kTypeBannerAds;
    bool _adArmed = true;
    bool _adRequested = false;
};
