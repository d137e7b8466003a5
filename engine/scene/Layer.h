#pragma once

#include "engine/scene/Node.h"

namespace eng {

// A full-screen node; ignores its anchor for position, so scaling happens about its centre.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

public:
    Layer();

protected:
};

// A layer filled with one colour.
class LayerColor : public Layer {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool init() override;
    virtual bool initWithColor(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color);

    void setBlendFunc(const BlendFunc& b) override { _blendFunc = b; }
    BlendFunc getBlendFunc() const override { return _blendFunc; }
    void changeWidth(float w) { setContentSize(Size(w, _contentSize.height)); }
    void changeHeight(float h) { setContentSize(Size(_contentSize.width, h)); }

    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;

public:
    LayerColor();

protected:
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

} // namespace eng
