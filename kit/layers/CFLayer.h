// The base of every screen: three full-screen child layers (background z 0,
// content z 50, UI z 100) at the origin, and the back key while on the stage.
#pragma once

#include "engine/scene/Layer.h"
#include "kit/layers/KeypadDispatchCenter.h"

class CFLayer : public eng::Layer, public KeypadDelegate {
public:
    static constexpr int kBgLayerZ = 0;
    static constexpr int kContentLayerZ = 50;
    static constexpr int kUILayerZ = 100;

    ENG_CREATE_FUNC(CFLayer)
    // Makes the child layers; calling it again keeps them.
    bool init() override;

    void addToBgLayer(eng::Node* node, int z = 0, int tag = 0);
    void addToContentLayer(eng::Node* node, int z = 0, int tag = 0);
    void addToUILayer(eng::Node* node, int z = 0, int tag = 0);
    eng::Layer* getBgLayer() const { return _bgLayer; }
    eng::Layer* getContentLayer() const { return _contentLayer; }
    eng::Layer* getUILayer() const { return _uiLayer; }

    // Registered with the back-key dispatch while on the stage.
    void onEnter() override;
    void onExit() override;
    bool onBackKeyDown() override { return false; }

    ~CFLayer() override;
    CFLayer() = default;

protected:
    void addTo(eng::Layer* layer, const char* what, eng::Node* node, int z, int tag);

    eng::Layer* _bgLayer = nullptr;      // children, not retained beyond that
    eng::Layer* _contentLayer = nullptr;
    eng::Layer* _uiLayer = nullptr;
};
