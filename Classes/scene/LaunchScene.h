#pragma once

#include "engine/Engine.h"

#include <functional>

// The first screen: the launcher animation, a hold, then the end call-back.
class LaunchScene : public eng::Layer {
public:
    static eng::Scene* sceneWithCallBack(const std::function<void()>& callback);
    static LaunchScene* createWithCallBack(const std::function<void()>& callback);
    virtual bool initWithCallBack(const std::function<void()>& callback);
    virtual void playAnimation();

    virtual std::function<void()> getEndCallBack() const { return _endCallBack; }
    virtual void setEndCallBack(const std::function<void()>& callback) { _endCallBack = callback; }

    ~LaunchScene() override;

private:
    void prefetchFramesUpTo(int last);

    std::function<void()> _endCallBack;
    int _framesPrefetched = 1; // the first one loads with the scene
    eng::Action* _animate = nullptr;
};
