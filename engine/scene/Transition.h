#pragma once

#include "engine/scene/Scene.h"

namespace eng {

// A scene that shows the change from the running scene to a new one.
// The new scene enters at the start; when the transition ends it becomes the
// running scene, then gets its enter-transition-finished notice, and the old
// scene exits and is released. Touches and keys are off while it runs.
class TransitionScene : public Scene {
public:
    bool initWithDuration(float duration, Scene* inScene);
    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    bool sendsCleanupToOutScene() const { return _cleanupOut; }
    void setSendCleanupToOutScene(bool c) { _cleanupOut = c; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags) override;

    ~TransitionScene() override;

protected:
    TransitionScene() = default;
    // Progress 0..1.
    float progress() const { return _duration > 0 ? std::min(1.f, _elapsed / _duration) : 1.f; }
    virtual void drawOverlay(Renderer& renderer) {}
    bool showsOutScene() const;

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0;
    float _elapsed = 0;
    bool _finished = false;
    bool _cleanupOut = true;
};

// Fades the old scene out to a colour, then the new scene in from it.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float duration, Scene* scene);
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    bool initWithDuration(float duration, Scene* scene, const Color3B& color);

protected:
    void drawOverlay(Renderer& renderer) override;
    Color3B _color = Color3B::BLACK;
};

} // namespace eng
