// A screen made from an editor layout.
//
// initWithCSBFile makes the three layers of CFLayer, then loads the layout
// into the UI layer (z 100, tag 0): sized to the visible size, laid out, its
// timeline run on its root. Every touch phase of a layout button goes to
// onButtonClick and every check-box event (selected, unselected) to
// onCheckBoxClick; after a button's ended phase, and after every check-box
// event, the widget's child named "<widget name>_Audio" is played when it
// carries a sound and the kit's audio is on. The answer is true once the
// layers exist, also when the layout does not load: the screen then simply
// has no layout and no timeline, and its hooks still run.
#pragma once

#include "engine/ui/CheckBox.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Widget.h"
#include "kit/layers/CFLayer.h"

#include <string>

namespace eng {
class Sprite;
class Timeline;
}

class StudioLayer : public CFLayer {
public:
    static constexpr int kLayoutZ = 100;
    static constexpr int kLayoutTag = 0;

    ENG_CREATE_FUNC(StudioLayer)

    virtual bool initWithCSBFile(const std::string& path);
    // The same for an older JSON widget file, which has no timeline.
    virtual bool initWithFile(const std::string& path);

    // A picture at the design centre in the background layer; it replaces the
    // one set before. A file that does not load keeps the old one.
    void setBackground(const std::string& file);
    eng::Sprite* getBackground() const { return _background; }

    // Routes the buttons and check boxes of any tree to this screen's hooks,
    // as initWithCSBFile does for the layout (for widgets a screen loads itself).
    void routeWidgetEvents(eng::Node* root);
    // Plays the widget's "_Audio" child sound, when there is one and audio is on.
    static void playWidgetSound(eng::Node* widget);

    virtual void onButtonClick(eng::Ref* sender, eng::ui::Widget::TouchEventType type) {}
    virtual void onCheckBoxClick(eng::Ref* sender, eng::ui::CheckBox::EventType type) {}

    // The node named `name` under `root` (root first, then depth first) as a T,
    // or null. When that is a widget and the handler is not empty, the handler
    // becomes its touch handler.
    template <typename T>
    static T* findViewByName(eng::Node* root, const std::string& name,
                             const eng::ui::Widget::TouchCallback& handler = nullptr)
    {
        if (!root) return nullptr;
        T* found = dynamic_cast<T*>(eng::ui::Helper::findNodeByName(root, name));
        if (handler) {
            if (auto* widget = dynamic_cast<eng::ui::Widget*>(found)) widget->addTouchEventListener(handler);
        }
        return found;
    }

    // The layout's root (a child of the UI layer) and its timeline; null without a layout.
    eng::Node* getLayoutRoot() const { return _root; }
    eng::Timeline* getTimeline() const { return _timeline; }

    ~StudioLayer() override;
    StudioLayer() = default;

protected:
    void setLayout(eng::Node* root, eng::Timeline* timeline);

    eng::Node* _root = nullptr;         // child of the UI layer
    eng::Timeline* _timeline = nullptr; // retained
    eng::Sprite* _background = nullptr; // child of the background layer
};
