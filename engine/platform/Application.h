// The application base. The game derives one object from it; constructing it
// makes it the running application. The host then calls, on the main thread:
// initGLContextAttrs (before the GL surface exists), applicationDidFinishLaunching
// (once the surface exists), and the background / foreground handlers.
#pragma once

namespace eng {

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* getInstance();

    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}

    enum class Platform { LINUX, ANDROID, IOS };
    Platform getTargetPlatform() const { return Platform::LINUX; }
};

} // namespace eng
