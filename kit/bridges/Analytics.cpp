/*
 * Forwards screen events and the session end to whichever platform layer is installed, looked up
 * afresh on each call; without one, the event is logged as an error and dropped, not queued.
 */
#include "kit/bridges/Analytics.h"

#include "engine/base/Log.h"
#include "kit/bridges/PlatformLayer.h"

Analytics* Analytics::getInstance()
{
    static Analytics instance;
    return &instance;
}

void Analytics::sendScreenEvent(const std::string& name)
{
    // An empty name stops here, so the platform side gets no nameless screen event.
    if (name.empty()) {
        eng::logError("Analytics::sendScreenEvent: empty screen name");
        return;
    }
    if (PlatformLayer* p = PlatformLayer::get()) p->sendScreenEvent(name);
    else eng::logError("Analytics::sendScreenEvent: no platform layer; '%s' not sent", name.c_str());
}

void Analytics::endSession()
{
    if (PlatformLayer* p = PlatformLayer::get()) p->endSession();
    else eng::logError("Analytics::endSession: no platform layer");
}
