#pragma once

#include "engine/Engine.h"

#include <functional>
#include <string>

// A scene for tests to start from or leave to: a screen that names it, with
// an optional button ("placeholder_next") that moves the play on.
class PlaceholderScene : public eng::Layer {
public:
    static eng::Scene* scene(const std::string& title, const std::string& nextLabel = "",
                             std::function<void()> next = nullptr);
    bool initWithTitle(const std::string& title, const std::string& nextLabel, std::function<void()> next);
    const std::string& getTitle() const { return _title; }

private:
    std::string _title;
};
