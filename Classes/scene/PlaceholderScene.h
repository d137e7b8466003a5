#pragma once

#include "engine/Engine.h"

#include <string>

// Stands in for an activity that is not built yet: a labelled screen.
class PlaceholderScene : public eng::Layer {
public:
    static eng::Scene* scene(const std::string& title);
    bool initWithTitle(const std::string& title);
    const std::string& getTitle() const { return _title; }

private:
    std::string _title;
};
