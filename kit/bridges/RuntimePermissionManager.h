#pragma once

#include <functional>

// Runtime permissions. One answer call-back at a time: setting one replaces
// the last, and an empty one means nobody listens. The answer always comes
// later, never inside requestRuntimePermissions.
class RuntimePermissionManager {
public:
    using ResultCallback = std::function<void(int requestCode, bool granted)>;

    static RuntimePermissionManager* getInstance();

    static void setPermissionResultCallback(ResultCallback callback);
    static void requestRuntimePermissions(int requestCode, int mask);

    // From the platform side.
    static void onRequestPermissionsResult(int requestCode, bool granted);

private:
    RuntimePermissionManager() = default;
    ResultCallback _callback;
};
