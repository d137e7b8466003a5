#pragma once

#include "engine/scene/Label.h"
#include "engine/ui/Widget.h"

#include <string>

namespace eng::ui {

// A text. Sized to the rendered text unless given a size, which then becomes
// the text area (lines wrap to its width).
class Text : public Widget {
public:
    static Text* create();
    static Text* create(const std::string& text, const std::string& fontName, float fontSize);
    bool init() override;
    bool init(const std::string& text, const std::string& fontName, float fontSize);

    void setString(const std::string& text);
    const std::string& getString() const;
    void setFontSize(float size);
    float getFontSize() const;
    // "" is the bundled font.
    void setFontName(const std::string& font);
    const std::string& getFontName() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextAreaSize(const Size& size) { setContentSize(size); }

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;

    ~Text() override;
    Text();

protected:
    void onSizeChanged() override;

    Label* _label = nullptr; // a renderer
};

} // namespace eng::ui
