/*
 * Sends permission requests to the platform layer and hands its answer to the one stored
 * call-back. That call-back is looked up when the answer arrives, so one set after the request
 * still hears it.
 */
#include "kit/bridges/RuntimePermissionManager.h"

#include "engine/base/Log.h"
#include "kit/bridges/PlatformLayer.h"

RuntimePermissionManager* RuntimePermissionManager::getInstance()
{
    static RuntimePermissionManager instance;
    return &instance;
}

void RuntimePermissionManager::setPermissionResultCallback(ResultCallback callback)
{
    getInstance()->_callback = std::move(callback);
}

void RuntimePermissionManager::requestRuntimePermissions(int requestCode, int mask)
{
    PlatformLayer* p = PlatformLayer::get();
    // Covers both a missing layer and one that refuses. The call-back is not run in either case.
    if (!p || !p->requestRuntimePermissions(requestCode, mask))
        eng::logError("RuntimePermissionManager: no permission service; request %d (mask 0x%X) gets no answer",
                      requestCode, static_cast<unsigned>(mask));
}

void RuntimePermissionManager::onRequestPermissionsResult(int requestCode, bool granted)
{
    eng::log("RuntimePermissionManager: request %d %s", requestCode, granted ? "granted" : "denied");
    // A copy: the call-back may replace itself while it runs.
    ResultCallback cb = getInstance()->_callback;
    if (cb) cb(requestCode, granted);
}
