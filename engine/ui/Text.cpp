/*
 * Shows a string through a Label that is held as a renderer, not as a child. Setters pass values
 * to the label, and those that can alter the measured size then refit the widget through
 * setSizeFromRenderer. onSizeChanged gives the label its text area and centres it. draw catches
 * sizes the label settles on only while drawing. The label is created in init, so the setters and
 * getters need init to have succeeded.
 */
#include "engine/ui/Text.h"

namespace eng::ui {

Text::Text() = default;
Text::~Text() = default;

Text* Text::create() { return createWith<Text>(); }

Text* Text::create(const std::string& text, const std::string& fontName, float fontSize)
{
    return createWith<Text>(text, fontName, fontSize);
}

bool Text::init()
{
    if (!Widget::init()) return false;
    // Set before the label is laid out, so a new text follows its rendered size until
    // setContentSize gives it one.
    _ignoreSize = true;
    _label = Label::create();
    if (!_label) return false;
    addRenderer(_label);
    onSizeChanged();
    return true;
}

bool Text::init(const std::string& text, const std::string& fontName, float fontSize)
{
    if (!init()) return false;
    _label->setFontFile(fontName);
    _label->setFontSize(fontSize);
    setString(text);
    return true;
}

void Text::setString(const std::string& text)
{
    _label->setString(text);
    // With a fixed size the widget's own size stays, but the label is still laid out again.
    setSizeFromRenderer(getVirtualRendererSize());
}

const std::string& Text::getString() const { return _label->getString(); }

void Text::setFontSize(float size)
{
    _label->setFontSize(size);
    setSizeFromRenderer(getVirtualRendererSize());
}

float Text::getFontSize() const { return _label->getFontSize(); }

void Text::setFontName(const std::string& font)
{
    _label->setFontFile(font);
    setSizeFromRenderer(getVirtualRendererSize());
}

const std::string& Text::getFontName() const { return _label->getFontFile(); }

void Text::setTextColor(const Color4B& color) { _label->setTextColor(color); }
const Color4B& Text::getTextColor() const { return _label->getTextColor(); }

void Text::setTextHorizontalAlignment(TextHAlignment alignment)
{
    // The label takes both alignments in one call, so the other one is read back and passed
    // unchanged.
    _label->setAlignment(alignment, _label->getVerticalAlignment());
}

TextHAlignment Text::getTextHorizontalAlignment() const { return _label->getHorizontalAlignment(); }

void Text::setTextVerticalAlignment(TextVAlignment alignment)
{
    _label->setAlignment(_label->getHorizontalAlignment(), alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const { return _label->getVerticalAlignment(); }

Size Text::getVirtualRendererSize() const { return _label->getContentSize(); }

Node* Text::getVirtualRenderer() { return _label; }

void Text::onSizeChanged()
{
    // The base class can call this before init has made the label.
    if (_label) {
        // Zero width and height leave the label without a text area while the widget follows the
        // text's size.
        _label->setDimensions(_ignoreSize ? 0.f : _contentSize.width, _ignoreSize ? 0.f : _contentSize.height);
        _label->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        _label->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    }
    Widget::onSizeChanged();
}

void Text::draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags)
{
    // The size comparison that follows drawing keeps an unchanged text from laying out its
    // children again each frame.
    Widget::draw(renderer, transform, flags);
    // The label measures its text when it draws; follow it from the next frame on.
    if (_ignoreSize && _label->getContentSize() != _contentSize) setSizeFromRenderer(_label->getContentSize());
}

} // namespace eng::ui
