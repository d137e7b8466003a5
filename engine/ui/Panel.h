#pragma once

#include "engine/ui/Widget.h"

#include <string>

namespace eng {
class Sprite;
}

namespace eng::ui {

// A rectangle that holds other widgets: an optional solid background colour,
// an optional background picture stretched over it, and optional clipping of
// its children to its rectangle (axis-aligned on screen). Anchored at its
// lower-left corner; takes no touches unless enabled.
class Panel : public Widget {
public:
    enum class BackGroundColorType { NONE, SOLID };

    static Panel* create();
    bool init() override;

    void setBackGroundColorType(BackGroundColorType type) { _colorType = type; }
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color) { _backGroundColor = color; }
    const Color3B& getBackGroundColor() const { return _backGroundColor; }
    void setBackGroundColorOpacity(uint8_t opacity) { _backGroundOpacity = opacity; }
    uint8_t getBackGroundColorOpacity() const { return _backGroundOpacity; }

    // A picture that does not load leaves the panel without one (logged).
    void setBackGroundImage(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void removeBackGroundImage();
    const std::string& getBackGroundImageFile() const { return _backGroundImageFile; }

    void setClippingEnabled(bool on) { _clipping = on; }
    bool isClippingEnabled() const { return _clipping; }
    // The panel's rectangle in world space (axis-aligned bounds).
    Rect getClippingRect() const;

    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;

    ~Panel() override;
    Panel();

protected:
    void onSizeChanged() override;

    BackGroundColorType _colorType = BackGroundColorType::NONE;
    Color3B _backGroundColor = Color3B::WHITE;
    uint8_t _backGroundOpacity = 255;
    Sprite* _backGroundImage = nullptr; // a renderer
    std::string _backGroundImageFile;
    bool _clipping = false;
};

} // namespace eng::ui
