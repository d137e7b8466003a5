#pragma once

#include "engine/scene/Node.h"

#include <random>
#include <string>
#include <vector>

namespace eng {

class Texture2D;

// A particle emitter read from a ".plist" dictionary of the usual emitter keys
// (docs/formats-animation.md lists them): gravity mode (particles fly off at an
// angle and speed, pulled by gravity, radial and tangential acceleration) or
// radius mode (particles circle the emitter while their radius changes); life,
// sizes, spins and colours with variances; a texture by file name or embedded
// in the file; the blend function.
//
// The node sits at the file's source position; particles start around its
// origin. With the default position type (FREE) particles stay where they were
// emitted in the world when the node moves; RELATIVE keeps them in the parent's
// space, GROUPED moves them with the node. A system with a duration stops
// emitting after it; -1 emits until stopSystem(). With auto-remove on, a system
// that has stopped and whose last particle has died removes itself from its
// parent (safely, from its own update).
class ParticleSystem : public Node {
public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    enum class PositionType { FREE, RELATIVE, GROUPED };
    static constexpr float DURATION_INFINITY = -1;

    struct Config {
        int maxParticles = 100;
        float duration = DURATION_INFINITY;
        Mode mode = Mode::GRAVITY;
        float emissionRate = -1; // per second; -1: maxParticles / life
        float angle = 90, angleVariance = 0;       // degrees, anticlockwise from +x
        float life = 1, lifeVariance = 0;           // seconds
        float startSize = 10, startSizeVariance = 0;
        float endSize = -1, endSizeVariance = 0;    // -1: the start size
        float startSpin = 0, startSpinVariance = 0; // degrees clockwise
        float endSpin = 0, endSpinVariance = 0;
        Color4F startColor{1, 1, 1, 1}, startColorVariance{0, 0, 0, 0};
        Color4F endColor{1, 1, 1, 0}, endColorVariance{0, 0, 0, 0};
        Vec2 sourcePosition, sourcePositionVariance;
        // Gravity mode
        Vec2 gravity;
        float speed = 0, speedVariance = 0;
        float radialAccel = 0, radialAccelVariance = 0;
        float tangentialAccel = 0, tangentialAccelVariance = 0;
        bool rotationIsDir = false;
        // Radius mode
        float startRadius = 0, startRadiusVariance = 0;
        float endRadius = 0, endRadiusVariance = 0;
        float rotatePerSecond = 0, rotatePerSecondVariance = 0; // degrees
        BlendFunc blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        PositionType positionType = PositionType::FREE;
        std::string textureFileName;
        std::string textureImageData; // base64, the image bytes optionally gzip- or zlib-packed
    };

    // Reads a ".plist"'s text. False, logged with fileName, when it is not an
    // emitter dictionary; a bad value is logged and its default kept.
    static bool parseConfig(const std::string& text, const std::string& fileName, Config& out);

    // Null, with a log line naming the file, when the file is missing or not an
    // emitter. A texture that does not load is logged; the particles are then
    // drawn as plain squares.
    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithConfig(const Config& config, Texture2D* texture = nullptr);
    bool initWithFile(const std::string& plistFile);
    bool initWithConfig(const Config& config, Texture2D* texture);

    void resetSystem();
    void stopSystem();
    bool isActive() const { return _active; }
    bool isFull() const { return static_cast<int>(_particles.size()) >= _config.maxParticles; }
    int getParticleCount() const { return static_cast<int>(_particles.size()); }
    int getTotalParticles() const { return _config.maxParticles; }
    float getElapsed() const { return _elapsed; }

    void setAutoRemoveOnFinish(bool on) { _autoRemove = on; }
    bool isAutoRemoveOnFinish() const { return _autoRemove; }
    void setDuration(float seconds) { _config.duration = seconds; }
    float getDuration() const { return _config.duration; }
    void setEmissionRate(float perSecond) { _config.emissionRate = perSecond; }
    float getEmissionRate() const;
    void setPositionType(PositionType type) { _config.positionType = type; }
    PositionType getPositionType() const { return _config.positionType; }
    Mode getEmitterMode() const { return _config.mode; }
    // Emitter values; changes apply to particles emitted afterwards.
    Config& getConfig() { return _config; }
    const Config& getConfig() const { return _config; }

    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    void setBlendFunc(const BlendFunc& blend) override { _blendFunc = blend; }
    BlendFunc getBlendFunc() const override { return _blendFunc; }

    // Particle centres in the node's space (tests and debugging).
    std::vector<Vec2> getParticlePositions() const;

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;

    ~ParticleSystem() override;

public:
    ParticleSystem();

private:
    struct Particle {
        Vec2 pos, startPos;
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
    };

    void addParticle();
    float random11(); // -1 .. 1
    Vec2 centreInNodeSpace(const Particle& p, const AffineTransform& worldToNode,
                           const AffineTransform& parentToNode) const;

    Config _config;
    std::vector<Particle> _particles;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool _active = true;
    bool _autoRemove = false;
    float _elapsed = 0;
    float _emitCounter = 0;
    std::minstd_rand _random;
};

} // namespace eng
