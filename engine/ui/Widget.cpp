/*
 * Base behaviour of the widgets: touch handling, bright and pressed looks, docking to the parent,
 * and renderer nodes drawn outside the child list. A touch passes from the listener to the onTouch
 * handlers, which update the highlight, tell the nearest scroll view and then run the callback.
 * Size changes lead to onSizeChanged, which docks the child widgets again. Renderers are not
 * children, so colour, opacity and global z order are handed on to them explicitly.
 */
#include "engine/ui/Widget.h"

#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"
#include "engine/event/Touch.h"
#include "engine/scene/Director.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"

#include <algorithm>

namespace eng::ui {

const Margin Margin::ZERO{};

// ---------------------------------------------------------------------------
// LayoutParameter

LayoutParameter* LayoutParameter::create() { return create(Margin::ZERO, NONE); }

LayoutParameter* LayoutParameter::create(const Margin& margin, unsigned dock)
{
    auto* p = new LayoutParameter();
    p->_margin = margin;
    p->_dock = dock;
    p->autorelease();
    return p;
}

void LayoutParameter::setMargin(const Margin& margin)
{
    _margin = margin;
    changed();
}

void LayoutParameter::setDock(unsigned edges)
{
    // Keeps only the known edge bits and drops the others.
    _dock = edges & (LEFT | RIGHT | TOP | BOTTOM | CENTER_X | CENTER_Y);
    changed();
}

void LayoutParameter::changed()
{
    // A parameter not attached to a widget just stores the values; they take effect when it is set
    // on one.
    if (_owner) _owner->applyLayoutParameter();
}

// ---------------------------------------------------------------------------
// Widget

Widget::Widget() { _anchorPoint = Vec2(0.5f, 0.5f); }

Widget::~Widget()
{
    if (_touchListener) {
        // Asks only for an existing director, so that a widget destroyed during shutdown does not
        // bring one back.
        if (Director* d = Director::getInstanceIfExists()) d->getEventDispatcher()->removeEventListener(_touchListener);
        _touchListener->release();
    }
    if (_layoutParameter) {
        // The parameter may outlive this widget or belong to another by now, so the back pointer
        // is cleared only if it still points here.
        if (_layoutParameter->_owner == this) _layoutParameter->_owner = nullptr;
        _layoutParameter->release();
    }
    for (Node* r : _renderers) r->release();
}

Widget* Widget::create() { return createWith<Widget>(); }

bool Widget::init()
{
    if (!Node::init()) return false;
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    updateBrightStyle();
    return true;
}

// ---------------------------------------------------------------------------
// Touches

void Widget::setTouchEnabled(bool enabled)
{
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    EventDispatcher* dispatcher = getEventDispatcher();
    // An existing listener is taken down first, so a widget has at most one registered.
    if (_touchListener) {
        dispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    if (!enabled) {
        _highlighted = false;
        return;
    }
    _touchListener = EventListenerTouchOneByOne::create();
    // Held by the widget so it can be removed later; the destructor does so, because the handlers
    // below capture this.
    _touchListener->retain();
    _touchListener->setSwallowTouches(_swallowTouches);
    _touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    _touchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    _touchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    _touchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    dispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

void Widget::setSwallowTouches(bool swallow)
{
    _swallowTouches = swallow;
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

bool Widget::hitTest(const Vec2& worldPoint) const
{
    // Tested in the widget's own space, so rotation and scale of the widget and its parents are
    // taken into account.
    Vec2 p = convertToNodeSpace(worldPoint);
    return Rect(0, 0, _contentSize.width, _contentSize.height).containsPoint(p);
}

// Checks every clipping panel above the widget, so a button scrolled out of its view takes no
// touches there.
bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) const
{
    for (Node* n = _parent; n; n = n->getParent()) {
        auto* panel = dynamic_cast<Panel*>(n);
        if (panel && panel->isClippingEnabled()) {
            const Size& s = panel->getContentSize();
            if (!Rect(0, 0, s.width, s.height).containsPoint(panel->convertToNodeSpace(worldPoint))) return false;
        }
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event*)
{
    // Reset even if the touch is then refused, so that an earlier takeover by a scroll view does
    // not carry over.
    _touchIntercepted = false;
    _touchBeganPosition = touch->getLocation();
    if (!_enabled || !_touchEnabled || !isAncestorsVisible()) return false;
    if (!hitTest(_touchBeganPosition) || !isClippingParentContainsPoint(_touchBeganPosition)) return false;
    // Handlers may remove the widget from its parent; the extra reference keeps it alive until
    // this method is done.
    retain();
    setHighlighted(true);
    // The scroll view hears of the touch before the widget's callback, and the other phases keep
    // the same order.
    propagateTouchEvent(TouchEventType::BEGAN, touch);
    pushDownEvent();
    release();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*)
{
    _touchMovePosition = touch->getLocation();
    retain();
    bool inside = hitTest(_touchMovePosition) && isClippingParentContainsPoint(_touchMovePosition);
    // Once a scroll view has taken the touch, moving back over the widget does not light it up
    // again.
    setHighlighted(inside && !_touchIntercepted);
    propagateTouchEvent(TouchEventType::MOVED, touch);
    moveEvent();
    release();
}

void Widget::onTouchEnded(Touch* touch, Event*)
{
    _touchEndPosition = touch->getLocation();
    retain();
    propagateTouchEvent(TouchEventType::ENDED, touch);
    // Lifted over the widget, wherever the last move was.
    bool over = !_touchIntercepted && isAncestorsVisible() && hitTest(_touchEndPosition) &&
                isClippingParentContainsPoint(_touchEndPosition);
    // The highlight goes before the callback, which therefore sees the widget in its released
    // look.
    setHighlighted(false);
    if (over) releaseUpEvent();
    else cancelUpEvent();
    release();
}

void Widget::onTouchCancelled(Touch* touch, Event*)
{
    _touchEndPosition = touch->getLocation();
    retain();
    setHighlighted(false);
    propagateTouchEvent(TouchEventType::CANCELED, touch);
    cancelUpEvent();
    release();
}

void Widget::interceptCurrentTouch()
{
    // The touch keeps arriving, but its release will be reported as CANCELED even over the widget.
    _touchIntercepted = true;
    setHighlighted(false);
}

void Widget::pushDownEvent()
{
    if (_touchCallback) {
        auto callback = _touchCallback; // the handler may replace itself
        callback(this, TouchEventType::BEGAN);
    }
}

void Widget::moveEvent()
{
    if (_touchCallback) {
        auto callback = _touchCallback;
        callback(this, TouchEventType::MOVED);
    }
}

void Widget::releaseUpEvent()
{
    if (_touchCallback) {
        auto callback = _touchCallback;
        callback(this, TouchEventType::ENDED);
    }
}

// Serves real cancellations as well as touches lifted outside the widget or taken over by a scroll
// view.
void Widget::cancelUpEvent()
{
    if (_touchCallback) {
        auto callback = _touchCallback;
        callback(this, TouchEventType::CANCELED);
    }
}

ScrollView* Widget::findParentScrollView() const
{
    // Starts at the parent, so a scroll view does not find itself, and stops at the nearest one.
    for (Node* n = _parent; n; n = n->getParent())
        if (auto* s = dynamic_cast<ScrollView*>(n)) return s;
    return nullptr;
}

void Widget::propagateTouchEvent(TouchEventType type, Touch* touch)
{
    if (!_propagateTouchEvents) return;
    if (ScrollView* s = findParentScrollView()) s->interceptTouchEvent(type, this, touch);
}

// ---------------------------------------------------------------------------
// Looks

void Widget::setEnabled(bool enabled)
{
    _enabled = enabled;
    // Cleared directly because setBright refreshes the look straight after.
    if (!enabled) _highlighted = false;
    setBright(enabled);
}

void Widget::setBright(bool bright)
{
    _bright = bright;
    updateBrightStyle();
}

void Widget::setHighlighted(bool highlighted)
{
    if (highlighted == _highlighted) return;
    _highlighted = highlighted;
    updateBrightStyle();
}

void Widget::updateBrightStyle()
{
    // Not being bright outweighs the highlight, so a dimmed widget never shows as pressed.
    BrightStyle style = !_bright ? BrightStyle::NONE : _highlighted ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL;
    if (style == _brightStyle) return;
    // Stored before the hook runs, so a hook that leads back here with the same style returns at
    // once.
    _brightStyle = style;
    switch (style) {
    case BrightStyle::NONE: onPressStateChangedToDisabled(); break;
    case BrightStyle::NORMAL: onPressStateChangedToNormal(); break;
    case BrightStyle::HIGHLIGHT: onPressStateChangedToPressed(); break;
    }
}

// ---------------------------------------------------------------------------
// Size and layout

void Widget::setContentSize(const Size& size)
{
    // An explicit size ends following the renderer and is remembered, so
    // ignoreContentAdaptWithSize(false) can restore it.
    _ignoreSize = false;
    _customSize = size;
    Node::setContentSize(size);
    onSizeChanged();
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    // With no explicit size recorded yet, the present size is adopted instead of collapsing the
    // widget to zero.
    if (!ignore && _customSize == Size::ZERO) _customSize = _contentSize;
    _ignoreSize = ignore;
    Node::setContentSize(ignore ? getVirtualRendererSize() : _customSize);
    onSizeChanged();
}

void Widget::setSizeFromRenderer(const Size& size)
{
    if (_ignoreSize) Node::setContentSize(size);
    // Runs even when the size is fixed, because the renderer itself has changed and may need
    // placing again.
    onSizeChanged();
}

void Widget::onSizeChanged()
{
    // Copy: placing a child never changes this list, but stay safe if a handler does.
    auto children = _children;
    for (Node* c : children)
        if (auto* w = dynamic_cast<Widget*>(c)) w->applyLayoutParameter();
}

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    // The same object may have been edited since, so its values are applied again.
    if (parameter == _layoutParameter) {
        applyLayoutParameter();
        return;
    }
    // A parameter reports changes to one owner, so the old one must stop pointing here before it
    // is released.
    if (_layoutParameter && _layoutParameter->_owner == this) _layoutParameter->_owner = nullptr;
    assignRetained(_layoutParameter, parameter);
    if (_layoutParameter) _layoutParameter->_owner = this;
    applyLayoutParameter();
}

LayoutParameter* Widget::getLayoutParameter()
{
    if (!_layoutParameter) {
        // Created on first use. The reference from new belongs to the widget, so there is no
        // retain here and the destructor releases it.
        _layoutParameter = new LayoutParameter();
        _layoutParameter->_owner = this;
    }
    return _layoutParameter;
}

// Sizes first, then positions, since the position depends on the final size. Without a parent or a
// dock edge the widget stays as it is.
void Widget::applyLayoutParameter()
{
    if (!_layoutParameter || !_parent) return;
    unsigned dock = _layoutParameter->getDock();
    if (dock == LayoutParameter::NONE) return;
    const Margin& m = _layoutParameter->getMargin();
    const Size& parentSize = _parent->getContentSize();
    Size size = _contentSize;
    bool stretchX = (dock & LayoutParameter::LEFT) && (dock & LayoutParameter::RIGHT);
    bool stretchY = (dock & LayoutParameter::TOP) && (dock & LayoutParameter::BOTTOM);
    // Opposite edges together stretch the widget. A parent 200 wide with margins 10 and 20 gives
    // 170, and margins wider than the parent give 0.
    if (stretchX) size.width = std::max(0.f, parentSize.width - m.left - m.right);
    if (stretchY) size.height = std::max(0.f, parentSize.height - m.top - m.bottom);
    // Goes through setContentSize so that subclasses and docked children follow; skipped when
    // nothing changed.
    if ((stretchX || stretchY) && size != _contentSize) setContentSize(size);

    Vec2 pos = _position;
    // The position is that of the anchor point. For a parent 200 wide, width 50 and anchor 0.5, a
    // right margin of 20 gives 200 - 20 - 25 = 155, and centring gives 100. With anchor 0,
    // centring gives 75. When stretched, the left edge decides.
    if (dock & LayoutParameter::LEFT) pos.x = m.left + size.width * _anchorPoint.x;
    else if (dock & LayoutParameter::RIGHT) pos.x = parentSize.width - m.right - size.width * (1 - _anchorPoint.x);
    else if (dock & LayoutParameter::CENTER_X) pos.x = (parentSize.width + size.width * (2 * _anchorPoint.x - 1)) / 2;
    if (dock & LayoutParameter::BOTTOM) pos.y = m.bottom + size.height * _anchorPoint.y;
    else if (dock & LayoutParameter::TOP) pos.y = parentSize.height - m.top - size.height * (1 - _anchorPoint.y);
    else if (dock & LayoutParameter::CENTER_Y) pos.y = (parentSize.height + size.height * (2 * _anchorPoint.y - 1)) / 2;
    // In this mode the position means the lower-left corner, so the anchor's share is taken off:
    // 155 becomes 130.
    if (_ignoreAnchorPointForPosition) pos -= getAnchorPointInPoints();
    setPosition(pos);
}

// ---------------------------------------------------------------------------
// Renderers

void Widget::addRenderer(Node* renderer)
{
    if (!renderer) return;
    // The widget holds its own reference, given back in removeRenderer or in the destructor.
    renderer->retain();
    _renderers.push_back(renderer);
    syncRenderer(renderer);
}

void Widget::removeRenderer(Node* renderer)
{
    // A renderer that was not added is ignored, so no reference is released that the widget does
    // not hold.
    auto it = std::find(_renderers.begin(), _renderers.end(), renderer);
    if (it == _renderers.end()) return;
    _renderers.erase(it);
    renderer->release();
}

// Brings a newly added renderer up to date, as the forwarding methods below reach only those
// already in the list.
void Widget::syncRenderer(Node* renderer) const
{
    renderer->updateDisplayedOpacity(_displayedOpacity);
    renderer->updateDisplayedColor(_displayedColor);
    renderer->setGlobalZOrder(_globalZOrder);
}

void Widget::setGlobalZOrder(float z)
{
    Node::setGlobalZOrder(z);
    for (Node* r : _renderers) r->setGlobalZOrder(z);
}

void Widget::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Node::updateDisplayedOpacity(parentOpacity);
    // Passes on the widget's resulting opacity, not the parent's, so its own opacity is included.
    for (Node* r : _renderers) r->updateDisplayedOpacity(_displayedOpacity);
}

void Widget::updateDisplayedColor(const Color3B& parentColor)
{
    Node::updateDisplayedColor(parentColor);
    for (Node* r : _renderers) r->updateDisplayedColor(_displayedColor);
}

void Widget::draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags)
{
    // Renderers are visited in the order they were added, with the widget's transform as their
    // parent transform.
    for (Node* r : _renderers) r->visit(renderer, transform, flags);
}

} // namespace eng::ui
