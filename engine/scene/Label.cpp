#include "engine/scene/Label.h"

#include "engine/render/Texture2D.h"

namespace eng {

// Text rasterisation arrives with the off-screen work; until then a label keeps
// its settings and draws nothing.

Label::Label() { _anchorPoint = Vec2(0.5f, 0.5f); }
Label::~Label() { safeRelease(_texture); }

Label* Label::create() { return createWith<Label>(); }

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize)
{
    Label* l = create();
    l->setFontFile(fontFile);
    l->setFontSize(fontSize);
    l->setString(text);
    return l;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize)
{
    return createWithTTF(text, "", fontSize);
}

bool Label::init() { return Node::init(); }
void Label::setString(const std::string& text) { _text = text; _dirty = true; }
void Label::setFontSize(float size) { _fontSize = size; _dirty = true; }
void Label::setFontFile(const std::string& file) { _fontFile = file; _dirty = true; }
void Label::setTextColor(const Color4B& color) { _textColor = color; _dirty = true; }
void Label::setAlignment(TextHAlignment h, TextVAlignment v) { _hAlign = h; _vAlign = v; _dirty = true; }
void Label::setDimensions(float width, float height) { _dimensions = Size(width, height); _dirty = true; }
void Label::enableOutline(const Color4B& color, int size) { _outlineColor = color; _outlineSize = size; _dirty = true; }
void Label::disableEffect() { _outlineSize = 0; _dirty = true; }
void Label::updateTexture() { _dirty = false; }

void Label::visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags)
{
    if (_dirty) updateTexture();
    Node::visit(renderer, parentTransform, parentFlags);
}

void Label::draw(Renderer&, const AffineTransform&, uint32_t) {}

} // namespace eng
