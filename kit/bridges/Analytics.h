#pragma once

#include <string>

// Screen events and the end of the tracking session, passed to the platform side.
class Analytics {
public:
    static Analytics* getInstance();
    static void sendScreenEvent(const std::string& name);
    static void endSession();

private:
    Analytics() = default;
};
