#pragma once

#include "engine/scene/Node.h"

#include <string>

namespace eng {

class Texture2D;

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// A line or block of text drawn with FreeType. Its content size is the size of
// the rendered text (or the dimensions, when set).
class Label : public Node {
public:
    static Label* create();
    // fontFile "" means the bundled default font.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize);
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize);

    bool init() override;
    void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    void setFontFile(const std::string& file);
    const std::string& getFontFile() const { return _fontFile; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    void setAlignment(TextHAlignment h, TextVAlignment v = TextVAlignment::TOP);
    TextHAlignment getHorizontalAlignment() const { return _hAlign; }
    TextVAlignment getVerticalAlignment() const { return _vAlign; }
    // 0 x 0 means "as large as the text"; a width wraps lines.
    void setDimensions(float width, float height);
    Size getDimensions() const { return _dimensions; }
    void enableOutline(const Color4B& color, int size);
    void disableEffect();

    void setBlendFunc(const BlendFunc& b) override { _blendFunc = b; }
    BlendFunc getBlendFunc() const override { return _blendFunc; }

    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;
    ~Label() override;

    Label();

protected:
    // Re-rasterises the text into _texture when something changed.
    void updateTexture();

    std::string _text;
    std::string _fontFile;
    float _fontSize = 24;
    Color4B _textColor = Color4B::WHITE;
    TextHAlignment _hAlign = TextHAlignment::LEFT;
    TextVAlignment _vAlign = TextVAlignment::TOP;
    Size _dimensions;
    Color4B _outlineColor = Color4B::BLACK;
    int _outlineSize = 0;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Texture2D* _texture = nullptr;
    bool _dirty = true;
};

} // namespace eng
