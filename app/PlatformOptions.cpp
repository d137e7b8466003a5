#include "app/Host.h"

#include "engine/audio/AudioEngine.h"
#include "app/desktop/DesktopPlatform.h"

namespace host {

void setPlatformOptions(const Options& options, bool headless)
{
    DesktopPlatform* platform = DesktopPlatform::getInstance();
    platform->setStorageRoot(options.storageDir);
    // Message boxes wait for a person; a play script runs on without one.
    platform->setWindowRun(!headless && options.playFile.empty());
    platform->setDeniedPermissions(options.permissionDenied ? ~0 : 0);
    platform->install();
    // A window run sounds; a headless one records what it would play.
    if (!headless) eng::AudioEngine::getInstance()->useMixer();
}

} // namespace host
