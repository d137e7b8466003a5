#pragma once

#include "engine/ui/Widget.h"

#include <functional>
#include <string>

namespace eng {
class Sprite;
}

namespace eng::ui {

// A toggle: a background with a cross shown over it while selected. While a
// touch is down the pressed background shows in place of the background.
// A touch lifted over the box first reports its ended phase to the touch
// handler, then toggles the box and reports selected or unselected to the
// event listener; a touch lifted elsewhere toggles nothing. setSelected
// changes the state without reporting.
class CheckBox : public Widget {
public:
    enum class EventType { SELECTED = 0, UNSELECTED = 1 };
    using EventCallback = std::function<void(Ref* sender, EventType type)>;

    static CheckBox* create();
    static CheckBox* create(const std::string& background, const std::string& backgroundSelected,
                            const std::string& cross, const std::string& backgroundDisabled = "",
                            const std::string& crossDisabled = "", TextureResType type = TextureResType::LOCAL);
    static CheckBox* create(const std::string& background, const std::string& cross,
                            TextureResType type = TextureResType::LOCAL);
    bool init() override;
    bool init(const std::string& background, const std::string& backgroundSelected, const std::string& cross,
              const std::string& backgroundDisabled, const std::string& crossDisabled, TextureResType type);

    // An empty name removes that picture; one that does not load is logged and left out.
    void loadTextures(const std::string& background, const std::string& backgroundSelected, const std::string& cross,
                      const std::string& backgroundDisabled, const std::string& crossDisabled,
                      TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGround(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGroundSelected(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);

    // The files that loaded; "" for a picture left out.
    const std::string& getBackNormalFile() const { return _files[BACKGROUND]; }
    const std::string& getBackPressedFile() const { return _files[BACKGROUND_SELECTED]; }
    const std::string& getCrossNormalFile() const { return _files[CROSS]; }
    const std::string& getBackDisabledFile() const { return _files[BACKGROUND_DISABLED]; }
    const std::string& getCrossDisabledFile() const { return _files[CROSS_DISABLED]; }

    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    // One listener per box; setting one replaces the earlier one.
    void addEventListener(const EventCallback& callback) { _eventCallback = callback; }

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

    ~CheckBox() override;
    CheckBox();

protected:
    void releaseUpEvent() override;
    void onPressStateChangedToNormal() override { updateLook(); }
    void onPressStateChangedToPressed() override { updateLook(); }
    void onPressStateChangedToDisabled() override { updateLook(); }
    void onSizeChanged() override;
    void updateLook();
    void load(int slot, const std::string& file);

    enum Slot { BACKGROUND, BACKGROUND_SELECTED, CROSS, BACKGROUND_DISABLED, CROSS_DISABLED, SLOT_COUNT };
    Sprite* _pictures[SLOT_COUNT] = {};
    std::string _files[SLOT_COUNT];
    bool _selected = false;
    EventCallback _eventCallback;
};

} // namespace eng::ui
