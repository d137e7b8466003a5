#pragma once

#include "engine/scene/Node.h"

#include <string>

namespace eng {

class SpriteFrame;
class Texture2D;

// A textured rectangle the size of its texture rect.
class Sprite : public Node {
public:
    static Sprite* create();
    // Null, with a log line naming the file, when the image is missing or corrupt.
    static Sprite* create(const std::string& file);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);

    bool init() override;
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);

    // Keeps the sprite as it is when the file does not load.
    bool setTexture(const std::string& file);
    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    virtual void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return _rect; }
    virtual void setSpriteFrame(SpriteFrame* frame);
    // A new frame of the current texture and rect.
    SpriteFrame* getSpriteFrame() const;

    void setFlippedX(bool f) { _flippedX = f; }
    void setFlippedY(bool f) { _flippedY = f; }
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

    void setBlendFunc(const BlendFunc& b) override { _blendFunc = b; }
    BlendFunc getBlendFunc() const override { return _blendFunc; }

    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;

    ~Sprite() override;

public:
    Sprite();

protected:
    void updateBlendFromTexture();

    Texture2D* _texture = nullptr;
    Rect _rect;
    bool _flippedX = false, _flippedY = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
};

} // namespace eng
