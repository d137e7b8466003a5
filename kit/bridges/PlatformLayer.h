// The app's platform side as the kit's bridges reach it: on a phone its Java
// side, here whatever the host installs (DesktopPlatform). Answers that come
// later (ads, the permission, more-games icons) come back through the bridges'
// own entry points. With nothing installed every bridge logs and fails softly.
#pragma once

#include <string>

class PlatformLayer {
public:
    virtual ~PlatformLayer() = default;

    static PlatformLayer* get();
    // Not owned; null uninstalls.
    static void install(PlatformLayer* platform);

    // System functions.
    virtual std::string getExternalStoragePath() = 0;
    virtual void scanMediaFile(const std::string& path) = 0;
    virtual void popAlertDialog(const std::string& text) = 0;
    virtual void rateApp() = 0;
    virtual void showMoreGames() = 0;

    // The more-games panel; icons arriving later go to QrnMoreGameManager::onIconsLoaded.
    virtual void showMoreGamePanel(int animationType, const std::string& params) = 0;

    // Ads; events go to AdsManager::onAdEvent.
    virtual void preloadAd(int kind) = 0;
    virtual bool showAd(int kind) = 0;
    virtual void removeAd(int kind) = 0;
    virtual void pauseAd(int kind) = 0;
    virtual void resumeAd(int kind) = 0;
    virtual void setBannerLayout(int code) = 0;

    // Analytics.
    virtual void sendScreenEvent(const std::string& name) = 0;
    virtual void endSession() = 0;

    // False when the platform has no permission service; else the answer goes
    // to RuntimePermissionManager::onRequestPermissionsResult later.
    virtual bool requestRuntimePermissions(int requestCode, int mask) = 0;
};
