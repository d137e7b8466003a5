#pragma once

#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace eng {

class Texture2D;

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// A line or block of text drawn with FreeType. Its content size is the size of
// the rendered text (or the dimensions, when set), right as soon as a setter
// returns: the text is laid out at once, and drawn into its texture when it is
// first shown. Lines break at "\n" and, with a width set, between words (a word
// longer than the width breaks where it must). Sizes are in points, one point a
// pixel. A font file is found through the search paths; one that is missing or
// broken gives a log line and the default font (DejaVu Sans) instead.
class Label : public Node {
public:
    static Label* create();
    // fontFile "" means the default font.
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
    int getOutlineSize() const { return _outlineSize; }

    // Lines after wrapping (0 for an empty text).
    int getStringNumLines() const { return static_cast<int>(_lines.size()); }
    // The font file in use: the one asked for, or the default when it did not load.
    const std::string& getUsedFontFile() const { return _usedFont; }
    // The text's picture (premultiplied); null for an empty text or without GL.
    Texture2D* getTexture();

    void setBlendFunc(const BlendFunc& b) override { _blendFunc = b; }
    BlendFunc getBlendFunc() const override { return _blendFunc; }

    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;
    ~Label() override;

    Label();

protected:
    struct Glyph {
        unsigned index; // in the font
        float x;        // pen position on its line
    };
    struct Line {
        std::vector<Glyph> glyphs;
        float width = 0;
    };

    // Lays the text out and sets the content size.
    void relayout();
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

    std::vector<Line> _lines;
    std::string _usedFont;
    void* _face = nullptr; // the FreeType face of _usedFont, owned by the font cache
    int _pixelSize = 0;
    float _ascender = 0, _lineHeight = 0, _textHeight = 0;
};

} // namespace eng
