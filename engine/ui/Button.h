#pragma once

#include "engine/ui/Widget.h"

#include <string>

namespace eng {
class Label;
class Sprite;
}

namespace eng::ui {

// A button of up to three pictures: normal, pressed and disabled, with an
// optional title over them. Without a pressed picture the normal one shows
// while pressed; with the press zoom on (or without a pressed picture) the
// picture and title grow by the zoom scale while pressed. Without a disabled
// picture a disabled button shows the normal one dimmed. Sized to the normal
// picture unless given a size, which the pictures are stretched to.
class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& pressedImage = "",
                          const std::string& disabledImage = "", TextureResType type = TextureResType::LOCAL);
    bool init() override;
    bool init(const std::string& normalImage, const std::string& pressedImage, const std::string& disabledImage,
              TextureResType type);

    // An empty name removes that picture; one that does not load is logged and left out.
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);
    const std::string& getNormalFile() const { return _normalFile; }
    const std::string& getPressedFile() const { return _pressedFile; }
    const std::string& getDisabledFile() const { return _disabledFile; }

    void setTitleText(const std::string& text);
    const std::string& getTitleText() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    void setTitleFontName(const std::string& font);
    const std::string& getTitleFontName() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    Label* getTitleRenderer() const { return _title; }

    void setPressedActionEnabled(bool on);
    bool isPressedActionEnabled() const { return _pressedActionEnabled; }
    // Pressed pictures show at 1 + zoom scale; default 0.1.
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

    ~Button() override;
    Button();

protected:
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;
    void updateLook();
    void fitRenderers();
    Sprite* loadPicture(Sprite*& slot, std::string& fileSlot, const std::string& file, const char* what);

    Sprite* _normal = nullptr;   // renderers
    Sprite* _pressed = nullptr;
    Sprite* _disabled = nullptr;
    Label* _title = nullptr;
    std::string _normalFile, _pressedFile, _disabledFile;
    bool _pressedActionEnabled = false;
    float _zoomScale = 0.1f;
};

} // namespace eng::ui
