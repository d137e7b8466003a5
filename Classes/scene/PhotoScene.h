#pragma once

#include "engine/Engine.h"

// The photo booth. Until it is built, a screen that names it, with a way back to the map.
class PhotoScene {
public:
    static eng::Scene* scene();
};
