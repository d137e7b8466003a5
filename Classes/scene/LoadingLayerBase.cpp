/*
 * Keeps one loading layer alive between scenes and lets it hold the screen for an ad. A request
 * notes the ad type, registers the call-backs and pushes the loading scene if the layer is in
 * none; the ad is shown once the enter transition has finished. The call-backs then tell
 * SceneController whether a full-screen ad is open or closed, and leaving the scene resets the
 * request.
 */
#include "Classes/scene/LoadingLayerBase.h"

#include "Classes/manage/SceneController.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"

using namespace eng;

LoadingLayerBase* LoadingLayerBase::_adInstance = nullptr;

static bool isFullScreen(ADS_TYPE type) { return type == kTypeInterstitialAds || type == kTypeCrosspromoAds; }

LoadingLayerBase* LoadingLayerBase::create() { return createWith<LoadingLayerBase>(); }

bool LoadingLayerBase::init()
{
    if (!Layer::init()) return false;
    // A newer layer takes the place of the shared one, so the reference taken by retain() below is
    // given back for the old one.
    if (_adInstance && _adInstance != this) _adInstance->release();
    if (_adInstance != this) {
        _adInstance = this;
        retain();
    }
    return true;
}

void LoadingLayerBase::onEnter() { Layer::onEnter(); }

void LoadingLayerBase::onEnterTransitionDidFinish()
{
    Layer::onEnterTransitionDidFinish();
    SceneController* controller = SceneController::getInstance();
    controller->enterLoading();
    if (!_adRequested) {
        controller->setAdClose(true);
        return;
    }
    ADS_TYPE type = _requestedAdType;
    runAction(Sequence::create(CallFunc::create([type] {
                                   AdsManager::showAds(type);
                                   if (isFullScreen(type)) SceneController::getInstance()->setAdClose(false);
                               }),
                               nullptr));
}

void LoadingLayerBase::onExit()
{
    Layer::onExit();
    // The call-backs capture this layer, and an ad event after the exit must not reach it.
    AdsManager::clearCallbacks();
    SceneController::getInstance()->exitLoading();
    _adRequested = false;
}

void LoadingLayerBase::showAd(ADS_TYPE type, bool)
{
    if (!_adArmed) {
        _adArmed = true;
        return;
    }
    registerAdCallbacks();
    if (!getParent()) SceneController::getInstance()->pushScene(SceneController::getInstance()->getLoadingScene(this));
    _requestedAdType = type;
    _adRequested = true;
}

void LoadingLayerBase::registerAdCallbacks()
{
    AdsManager::setCallbacks([this](ADS_TYPE t) { adLoaded(t); }, [this](ADS_TYPE t) { adLoadFailed(t); },
                             [this](ADS_TYPE t) { adClicked(t); }, [this](ADS_TYPE t) { adExpanded(t); },
                             [this](ADS_TYPE t) { adCollapsed(t); });
}

void LoadingLayerBase::adLoaded(ADS_TYPE type)
{
    // An ad may finish loading late: it is shown only while the loading scene is up and only if it
    // is the type last requested.
    if (SceneController::getInstance()->isInloading() && type == _requestedAdType) AdsManager::showAds(type);
}

void LoadingLayerBase::adLoadFailed(ADS_TYPE type)
{
    // A full-screen ad that fails counts as closed; a banner never changes that state.
    if (isFullScreen(type)) SceneController::getInstance()->setAdClose(true);
}

void LoadingLayerBase::adClicked(ADS_TYPE) {}

void LoadingLayerBase::adExpanded(ADS_TYPE type)
{
    if (!isFullScreen(type)) return;
    SceneController::getInstance()->setAdClose(false);
    SceneController::getInstance()->setAdsShow();
}

void LoadingLayerBase::adCollapsed(ADS_TYPE type)
{
    if (!isFullScreen(type)) return;
    SceneController::getInstance()->setAdClose(true);
    AdsManager::clearCallbacks();
}
