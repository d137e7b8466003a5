#pragma once

#include "engine/Engine.h"

#include <string>

// The transit scene between two activities; it shows the shared loading layer.
class LoadingScene : public eng::Scene {
public:
    static LoadingScene* create();
    bool init() override;

    // Takes the layer only when no other scene holds it.
    virtual void addLoadingLayer(eng::Node* node);
    virtual void loadRes(const std::string& path);
    virtual void loadCallback(eng::Texture2D* texture);

    void onEnterTransitionDidFinish() override;

private:
    int _requestedTextures = 0;
    int _loadedTextures = 0;
    bool _loadingStarted = false;
};
