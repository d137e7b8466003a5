// Widgets: the touchable pieces of the screens that layouts hold.
//
// A widget is a node with a touch listener of its own (scene-graph priority,
// so widgets drawn in front are asked first). A touch that begins on a
// touch-enabled widget reports four phases to its touch handler, with the
// widget as sender: began, moved, then ended when the finger is lifted over
// the widget or cancelled when it is lifted elsewhere. A touch hits the widget
// when it lies inside the widget's content rectangle, the widget and all its
// ancestors are visible, and every clipping panel above it contains the point.
//
// The pictures and texts a widget draws are its own renderers, not children:
// the children are only what the game or the layout adds. Opacity and colour
// cascade from a widget to its renderers and children.
//
// Widgets are kept alive while their handlers run, so a handler may remove
// its own widget from the tree.
#pragma once

#include "engine/scene/Node.h"
#include "engine/ui/LayoutParameter.h"

#include <functional>
#include <string>
#include <vector>

namespace eng {
class Event;
class EventListenerTouchOneByOne;
}

namespace eng::ui {

class ScrollView;

// Where widget pictures come from: LOCAL is a file through the search paths.
// PLIST (a frame of a packed sheet) has no sheet cache here and is looked up
// as a file as well.
enum class TextureResType { LOCAL = 0, PLIST = 1 };

class Widget : public Node {
public:
    enum class TouchEventType { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class BrightStyle { NONE, NORMAL, HIGHLIGHT };
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;

    static Widget* create();
    bool init() override;

    // Touches
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return _swallowTouches; }
    // One handler per widget; setting one replaces the earlier one.
    void addTouchEventListener(const TouchCallback& callback) { _touchCallback = callback; }
    const TouchCallback& getTouchEventListener() const { return _touchCallback; }
    // Moves of a touch on this widget are offered to the scroll view it sits in,
    // so dragging over a button still scrolls.
    void setPropagateTouchEvents(bool on) { _propagateTouchEvents = on; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }

    // Whether the world point lies in the content rectangle.
    virtual bool hitTest(const Vec2& worldPoint) const;
    // Whether every clipping panel above this widget contains the world point.
    bool isClippingParentContainsPoint(const Vec2& worldPoint) const;
    // True when this widget and all its ancestors are visible.
    bool isAncestorsVisible() const { return isVisibleInTree(); }

    // A disabled widget takes no touches and shows its disabled look.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // Bright is the normal look; not bright, the disabled look.
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    // Highlighted while a touch is down on the widget.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }

    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // Size: a widget set to adapt (the default for pictures and texts) takes
    // the size of what it shows; an explicit content size turns adapting off.
    void setContentSize(const Size& size) override;
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    // The natural size of what the widget shows.
    virtual Size getVirtualRendererSize() const { return _contentSize; }
    virtual Node* getVirtualRenderer() { return this; }

    // Layout parameter; created empty on first use, so it is never null.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter();
    // Places this widget in its parent by its layout parameter (nothing when undocked).
    void applyLayoutParameter();

    // World position of the anchor point.
    Vec2 getWorldPosition() const { return convertToWorldSpace(getAnchorPointInPoints()); }

    void setGlobalZOrder(float z) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;

    // Touch entry points, called by the widget's own listener.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // A parent scroll view took over the current touch: it ends as cancelled.
    void interceptCurrentTouch();

    ~Widget() override;
    Widget();

protected:
    // Press-state looks, for subclasses.
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    // The ended phase of a touch lifted over the widget; check boxes toggle after it.
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    void pushDownEvent();
    void moveEvent();
    // The content size changed: fit the renderers, lay out docked children.
    virtual void onSizeChanged();
    // Sets the content size from the renderer without turning adapting off.
    void setSizeFromRenderer(const Size& size);
    void propagateTouchEvent(TouchEventType type, Touch* touch);
    ScrollView* findParentScrollView() const;

    // Renderers are drawn, in order, before the children of non-negative z.
    void addRenderer(Node* renderer);
    void removeRenderer(Node* renderer);
    void syncRenderer(Node* renderer) const;
    void updateBrightStyle();

    std::vector<Node*> _renderers; // retained
    bool _touchEnabled = false;
    bool _swallowTouches = true;
    bool _propagateTouchEvents = true;
    bool _enabled = true;
    bool _bright = true;
    bool _highlighted = false;
    bool _ignoreSize = false;
    bool _touchIntercepted = false;
    BrightStyle _brightStyle = BrightStyle::NONE;
    Size _customSize;
    Vec2 _touchBeganPosition, _touchMovePosition, _touchEndPosition;
    TouchCallback _touchCallback;
    EventListenerTouchOneByOne* _touchListener = nullptr; // retained
    LayoutParameter* _layoutParameter = nullptr;         // retained
};

} // namespace eng::ui
