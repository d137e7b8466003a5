/*
 * Shows a two-state box from five picture slots, of which any may be empty. Every load goes
 * through load(), which replaces one slot, adds the renderers again in slot order, offers the
 * natural size to the widget and calls updateLook. A touch released over the box arrives in
 * releaseUpEvent, which flips _selected through setSelected and then tells the listener.
 * updateLook derives the visible background and cross from _selected and the widget's bright and
 * highlighted flags.
 */
#include "engine/ui/CheckBox.h"

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

namespace eng::ui {

namespace {
const Color3B kDimmed(128, 128, 128);
// Indexed by Slot for the log message in load(), so the order here must match that enum.
const char* const kSlotNames[] = {"background", "selected background", "cross", "disabled background",
                                  "disabled cross"};
} // namespace

CheckBox::CheckBox() = default;
CheckBox::~CheckBox() = default;

CheckBox* CheckBox::create() { return createWith<CheckBox>(); }

CheckBox* CheckBox::create(const std::string& background, const std::string& backgroundSelected,
                           const std::string& cross, const std::string& backgroundDisabled,
                           const std::string& crossDisabled, TextureResType type)
{
    return createWith<CheckBox>(background, backgroundSelected, cross, backgroundDisabled, crossDisabled, type);
}

CheckBox* CheckBox::create(const std::string& background, const std::string& cross, TextureResType type)
{
    // The slots given empty names fall back in updateLook: a press keeps the plain background, and
    // a disabled box shows the plain pictures dimmed.
    return create(background, "", cross, "", "", type);
}

bool CheckBox::init()
{
    if (!Widget::init()) return false;
    _ignoreSize = true;
    setTouchEnabled(true);
    return true;
}

bool CheckBox::init(const std::string& background, const std::string& backgroundSelected, const std::string& cross,
                    const std::string& backgroundDisabled, const std::string& crossDisabled, TextureResType type)
{
    if (!init()) return false;
    loadTextures(background, backgroundSelected, cross, backgroundDisabled, crossDisabled, type);
    return true;
}

// Slot must be below SLOT_COUNT, as it indexes both arrays unchecked. A failed load leaves the
// slot null and its file name empty, the same as an empty name, apart from the log entry.
void CheckBox::load(int slot, const std::string& file)
{
    Sprite*& picture = _pictures[slot];
    if (picture) removeRenderer(picture);
    picture = nullptr;
    _files[slot].clear();
    if (!file.empty()) {
        picture = Sprite::create(file);
        if (picture) _files[slot] = file;
        else logError("CheckBox '%s': %s image '%s' not loaded", _name.c_str(), kSlotNames[slot], file.c_str());
    }
    // Backgrounds under crosses, whatever order they were loaded in.
    for (Sprite* s : _pictures)
        if (s) {
            // All pictures are detached before the first is added back, so their order follows the
            // slot numbers and not the order of loading. The reference taken here keeps each
            // sprite alive while it is detached and is given back in the second loop.
            s->retain();
            removeRenderer(s);
        }
    for (Sprite* s : _pictures)
        if (s) {
            addRenderer(s);
            s->release();
        }
    setSizeFromRenderer(getVirtualRendererSize());
    updateLook();
}

void CheckBox::loadTextures(const std::string& background, const std::string& backgroundSelected,
                            const std::string& cross, const std::string& backgroundDisabled,
                            const std::string& crossDisabled, TextureResType)
{
    load(BACKGROUND, background);
    load(BACKGROUND_SELECTED, backgroundSelected);
    load(CROSS, cross);
    load(BACKGROUND_DISABLED, backgroundDisabled);
    load(CROSS_DISABLED, crossDisabled);
}

void CheckBox::loadTextureBackGround(const std::string& file, TextureResType) { load(BACKGROUND, file); }
void CheckBox::loadTextureBackGroundSelected(const std::string& file, TextureResType) { load(BACKGROUND_SELECTED, file); }
void CheckBox::loadTextureFrontCross(const std::string& file, TextureResType) { load(CROSS, file); }
void CheckBox::loadTextureBackGroundDisabled(const std::string& file, TextureResType) { load(BACKGROUND_DISABLED, file); }
void CheckBox::loadTextureFrontCrossDisabled(const std::string& file, TextureResType) { load(CROSS_DISABLED, file); }

void CheckBox::setSelected(bool selected)
{
    // Setting the state it already has skips the refresh.
    if (selected == _selected) return;
    _selected = selected;
    updateLook();
}

void CheckBox::releaseUpEvent()
{
    Widget::releaseUpEvent();
    // The state flips before the listener runs, so isSelected() called from the listener agrees
    // with the event it gets: a box that was off reports SELECTED and already reads true.
    setSelected(!_selected);
    if (_eventCallback) {
        auto callback = _eventCallback; // the listener may replace itself
        callback(this, _selected ? EventType::SELECTED : EventType::UNSELECTED);
    }
}

Size CheckBox::getVirtualRendererSize() const
{
    // The background decides the size, and the cross stands in when there is none. With a 40 x 40
    // background and a 20 x 20 cross the result is 40 x 40. The texture size is used because
    // onSizeChanged stretches the content size.
    if (_pictures[BACKGROUND]) return _pictures[BACKGROUND]->getTextureRect().size;
    if (_pictures[CROSS]) return _pictures[CROSS]->getTextureRect().size;
    return Size::ZERO;
}

Node* CheckBox::getVirtualRenderer() { return _pictures[BACKGROUND]; }

// Every picture, hidden ones included, is stretched to the box and centred, so updateLook can
// switch between them without placing them again.
void CheckBox::onSizeChanged()
{
    Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    for (Sprite* s : _pictures) {
        if (!s) continue;
        s->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        s->setPosition(centre);
        s->setContentSize(_contentSize);
    }
    Widget::onSizeChanged();
}

// Picks at most one background and one cross, and hides the rest. A box that is disabled and
// selected, with just the two plain pictures loaded, shows both of them dimmed; loading a disabled
// cross replaces the plain cross and leaves the background dimmed.
void CheckBox::updateLook()
{
    bool disabled = !_bright;
    Sprite* back = _pictures[BACKGROUND];
    if (disabled && _pictures[BACKGROUND_DISABLED]) back = _pictures[BACKGROUND_DISABLED];
    else if (!disabled && _highlighted && _pictures[BACKGROUND_SELECTED]) back = _pictures[BACKGROUND_SELECTED];
    // Stays null while unselected, which hides both crosses, since the loop below compares it with
    // loaded pictures alone.
    Sprite* front = nullptr;
    if (_selected) front = disabled && _pictures[CROSS_DISABLED] ? _pictures[CROSS_DISABLED] : _pictures[CROSS];
    for (int i = 0; i < SLOT_COUNT; ++i) {
        Sprite* s = _pictures[i];
        if (!s) continue;
        s->setVisible(s == back || s == front);
        bool dim = disabled && ((i == BACKGROUND && !_pictures[BACKGROUND_DISABLED]) ||
                                (i == CROSS && !_pictures[CROSS_DISABLED]));
        // White takes the dimming off again once the box is enabled or a disabled picture is
        // loaded.
        s->setColor(dim ? kDimmed : Color3B::WHITE);
        syncRenderer(s);
    }
}

} // namespace eng::ui
