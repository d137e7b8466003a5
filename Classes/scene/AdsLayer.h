#pragma once

#include "Classes/scene/LoadingLayerBase.h"

// The still picture shown while loading.
class AdsLayer : public LoadingLayerBase {
public:
    static AdsLayer* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;
};
