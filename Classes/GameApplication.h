#pragma once

#include "engine/Engine.h"

// The application object the start-up entry creates.
class GameApplication : public eng::Application {
public:
    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
