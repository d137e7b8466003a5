#pragma once

#include "engine/Engine.h"

// Ready-made scale and fade actions; each call builds a new action.
class CMActionManager {
public:
    static eng::ActionInterval* getBreathingEffect(float t);
    static eng::ActionInterval* getBreathingEffect(float fadeOut, float fadeIn);
    static eng::ActionInterval* getZoomInAndOut(float t);
    static eng::ActionInterval* getZoomInAndOut(float up, float down);
    static eng::ActionInterval* getHeartBeats();
    static eng::ActionInterval* getJellyAction();
};
