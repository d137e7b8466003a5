// The desktop stand-in for the phone's platform side, behind the kit's bridges.
//
// The album is a folder under a storage root the host chooses, and pictures
// are real JPEG files. Alerts are message boxes in a window run and log lines
// in a headless one. Analytics events are JSON lines in a file under the
// writable folder. No ad ever shows unless a test arms that kind. The
// permission answer comes from a setting, one frame later, as on a phone.
// Every call is logged and the last kMaxCalls are kept in calls(), so tests and
// play scripts can see them.
#pragma once

#include "kit/bridges/PlatformLayer.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class DesktopPlatform : public PlatformLayer {
public:
    struct Call {
        std::string service; // "system", "moregames", "ads", "analytics", "permission"
        std::string op;
        std::string detail;
    };

    static constexpr size_t kMaxCalls = 1024;

    static DesktopPlatform* getInstance();
    // Makes this the platform layer the bridges talk to.
    void install();

    // Settings the host passes.
    void setStorageRoot(const std::string& dir) { _storageRoot = dir; }
    const std::string& getStorageRoot() const { return _storageRoot; }
    void setWindowRun(bool window) { _windowRun = window; }
    bool isWindowRun() const { return _windowRun; }
    // Permission bits the user refuses; a request asking any of them is denied.
    void setDeniedPermissions(int mask) { _deniedPermissions = mask; }
    int getDeniedPermissions() const { return _deniedPermissions; }
    // Whether the phone offers runtime permissions at all (answers come only then).
    void setPermissionServiceAvailable(bool on) { _permissionService = on; }

    // Ads, for tests: an armed kind loads and shows; the user's taps on it.
    void armAd(int kind, bool armed = true);
    void clickAd(int kind);
    // The user closes a full-screen ad.
    void dismissAd(int kind);
    bool isAdVisible(int kind) const;
    bool isAdPaused(int kind) const;
    int getBannerLayout() const { return _bannerLayout; }

    // More games, for tests: the panel's icons arrive.
    void deliverMoreGameIcons();

    // The analytics file: one JSON object per line.
    std::string getAnalyticsLogPath() const;

    const std::deque<Call>& calls() const { return _calls; }
    size_t count(const std::string& op) const;
    // The last call with that op, or null.
    const Call* last(const std::string& op) const;
    void clearCalls() { _calls.clear(); }

    // Settings back to their defaults and the record emptied (tests).
    void reset();

    // PlatformLayer
    std::string getExternalStoragePath() override;
    void scanMediaFile(const std::string& path) override;
    void popAlertDialog(const std::string& text) override;
    void rateApp() override;
    void showMoreGames() override;
    void showMoreGamePanel(int animationType, const std::string& params) override;
    void preloadAd(int kind) override;
    bool showAd(int kind) override;
    void removeAd(int kind) override;
    void pauseAd(int kind) override;
    void resumeAd(int kind) override;
    void setBannerLayout(int code) override;
    void sendScreenEvent(const std::string& name) override;
    void endSession() override;
    bool requestRuntimePermissions(int requestCode, int mask) override;

private:
    struct AdState {
        bool armed = false;
        bool visible = false;
        bool paused = false;
    };

    DesktopPlatform() = default;
    void record(const char* service, const char* op, const std::string& detail);
    // Runs fn on a later frame, the way the phone's answers arrive.
    void later(std::function<void()> fn);
    void writeAnalytics(const std::string& line);
    AdState* ad(int kind);
    const AdState* ad(int kind) const;

    std::string _storageRoot;
    bool _windowRun = false;
    int _deniedPermissions = 0;
    bool _permissionService = true;
    AdState _ads[4];
    int _bannerLayout = 0;
    unsigned _laterCount = 0;
    std::deque<Call> _calls;
};
