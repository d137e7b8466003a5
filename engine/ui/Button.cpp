/*
 * Keeps up to three picture renderers and a title label in step with the widget's size and press
 * state. Loading a picture swaps one renderer through loadPicture, settles the sizes, then calls
 * updateLook, which picks the visible picture, its tint and the press scale. The press-state hooks
 * lead to updateLook too, while a size change leads to fitRenderers. A picture or the title may be
 * null, so both passes check before touching one.
 */
#include "engine/ui/Button.h"

#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

namespace eng::ui {

namespace {
const std::string kEmpty;
const Color3B kDimmed(128, 128, 128);
} // namespace

Button::Button() = default;
Button::~Button() = default;

Button* Button::create() { return createWith<Button>(); }

Button* Button::create(const std::string& normalImage, const std::string& pressedImage,
                       const std::string& disabledImage, TextureResType type)
{
    return createWith<Button>(normalImage, pressedImage, disabledImage, type);
}

bool Button::init()
{
    if (!Widget::init()) return false;
    _ignoreSize = true;
    setTouchEnabled(true);
    return true;
}

bool Button::init(const std::string& normalImage, const std::string& pressedImage, const std::string& disabledImage,
                  TextureResType type)
{
    if (!init()) return false;
    loadTextures(normalImage, pressedImage, disabledImage, type);
    return true;
}

// Slot and fileSlot refer to the button's own members, so they are updated in place. The old
// picture goes before the new one is tried: after an empty name or a failed load the slot is null
// and its file name is empty, and the earlier picture does not come back.
Sprite* Button::loadPicture(Sprite*& slot, std::string& fileSlot, const std::string& file, const char* what)
{
    if (slot) removeRenderer(slot);
    slot = nullptr;
    fileSlot.clear();
    if (file.empty()) return nullptr;
    Sprite* s = Sprite::create(file);
    if (!s) {
        logError("Button '%s': %s image '%s' not loaded", _name.c_str(), what, file.c_str());
        return nullptr;
    }
    slot = s;
    fileSlot = file;
    addRenderer(s);
    // The title stays over the pictures.
    if (_title) {
        // The extra reference keeps the label alive between leaving the renderers and being added
        // again at the end.
        _title->retain();
        removeRenderer(_title);
        addRenderer(_title);
        _title->release();
    }
    return s;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type)
{
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

void Button::loadTextureNormal(const std::string& file, TextureResType)
{
    loadPicture(_normal, _normalFile, file, "normal");
    // The normal picture alone decides the natural size, so this load offers that size to the
    // widget; the pressed and disabled loads just fit their picture to the size already there.
    setSizeFromRenderer(getVirtualRendererSize());
    updateLook();
}

void Button::loadTexturePressed(const std::string& file, TextureResType)
{
    loadPicture(_pressed, _pressedFile, file, "pressed");
    fitRenderers();
    updateLook();
}

void Button::loadTextureDisabled(const std::string& file, TextureResType)
{
    loadPicture(_disabled, _disabledFile, file, "disabled");
    fitRenderers();
    updateLook();
}

Size Button::getVirtualRendererSize() const
{
    // Reads the texture's size and not the sprite's content size, which fitRenderers overwrites
    // with the button's size.
    if (_normal) return _normal->getTextureRect().size;
    return Size::ZERO;
}

Node* Button::getVirtualRenderer()
{
    if (!_bright && _disabled) return _disabled;
    if (_highlighted && _pressed) return _pressed;
    return _normal;
}

// ---------------------------------------------------------------------------
// Title

void Button::setTitleText(const std::string& text)
{
    if (!_title) {
        // No label is made for an empty text, but one that exists stays and takes the empty
        // string, keeping its font and colour.
        if (text.empty()) return;
        _title = Label::createWithTTF(text, "", 24);
        addRenderer(_title);
        fitRenderers();
        updateLook();
        return;
    }
    _title->setString(text);
}

const std::string& Button::getTitleText() const { return _title ? _title->getString() : kEmpty; }

void Button::setTitleFontSize(float size)
{
    // A font or colour set before any text needs a label to hold it, so a single space creates
    // one; getTitleText then returns that space until a text is set.
    if (!_title) setTitleText(" ");
    if (_title) _title->setFontSize(size);
}

float Button::getTitleFontSize() const { return _title ? _title->getFontSize() : 24.f; }

void Button::setTitleFontName(const std::string& font)
{
    if (!_title) setTitleText(" ");
    if (_title) _title->setFontFile(font);
}

const std::string& Button::getTitleFontName() const { return _title ? _title->getFontFile() : kEmpty; }

void Button::setTitleColor(const Color3B& color)
{
    if (!_title) setTitleText(" ");
    if (_title) _title->setTextColor(Color4B(color, 255));
}

Color3B Button::getTitleColor() const
{
    if (!_title) return Color3B::WHITE;
    const Color4B& c = _title->getTextColor();
    return Color3B(c.r, c.g, c.b);
}

// ---------------------------------------------------------------------------
// Looks

void Button::setPressedActionEnabled(bool on)
{
    _pressedActionEnabled = on;
    updateLook();
}

void Button::onPressStateChangedToNormal() { updateLook(); }
void Button::onPressStateChangedToPressed() { updateLook(); }
void Button::onPressStateChangedToDisabled() { updateLook(); }

void Button::onSizeChanged()
{
    fitRenderers();
    Widget::onSizeChanged();
}

// Stretches the pictures to the content size but just centres the title, whose size follows its
// text. At 100 x 40 everything is centred on (50, 20).
void Button::fitRenderers()
{
    Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    for (Sprite* s : {_normal, _pressed, _disabled}) {
        if (!s) continue;
        s->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        s->setPosition(centre);
        s->setContentSize(_contentSize);
    }
    if (_title) {
        _title->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        _title->setPosition(centre);
    }
}

// Works the whole look out from the current flags, so it can be called after any change. Disabled
// outranks pressed: a highlighted button that is not bright gets neither the pressed picture nor
// the zoom.
void Button::updateLook()
{
    bool disabled = !_bright;
    bool pressed = !disabled && _highlighted;
    Sprite* shown = _normal;
    if (disabled && _disabled) shown = _disabled;
    else if (pressed && _pressed) shown = _pressed;
    for (Sprite* s : {_normal, _pressed, _disabled}) {
        if (!s) continue;
        s->setVisible(s == shown);
        // Clears the zoom of an earlier press, also on a picture that is now hidden.
        s->setScale(1.f);
    }
    if (_normal) {
        _normal->setColor(disabled && !_disabled ? kDimmed : Color3B::WHITE);
        syncRenderer(_normal);
    }
    // With the default zoom of 0.1 a press gives 1.1. If there is a pressed picture and the press
    // action is off, the scale stays 1, as the picture change already shows the press.
    float scale = pressed && (_pressedActionEnabled || !_pressed) ? 1.f + _zoomScale : 1.f;
    if (shown) shown->setScale(scale);
    if (_title) _title->setScale(scale);
}

} // namespace eng::ui
