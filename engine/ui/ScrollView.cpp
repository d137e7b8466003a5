/*
 * Scrolls by moving one container node inside a clipped view; children added to the view go into
 * that container. Drags, jumps, glides and inertia all end in moveOffsetTo, which shifts the
 * container and reports the move. A touch comes either through the view's own handlers or, when it
 * began on a widget inside, through interceptTouchEvent, and both routes run pressed, dragged and
 * released. Letting go chooses between bounce, inertia and a plain end, and update then advances
 * that motion each frame. init has to run before children are added, since they are passed on to
 * the container without a null test.
 */
#include "engine/ui/ScrollView.h"

#include "engine/event/Touch.h"

#include <algorithm>
#include <cmath>

namespace eng::ui {

namespace {

constexpr float kChildCancelDistance = 10.f; // points a touch on a child travels before the view takes it
constexpr float kBounceSeconds = 0.3f;
constexpr float kAnimatedOffsetSeconds = 0.15f;
constexpr float kResistance = 0.5f;   // share of a drag applied beyond an end
constexpr float kDeceleration = 5.f;  // inertia speed falls by e every 1/5 s
constexpr float kMinSpeed = 15.f;     // points per second below which inertia stops
constexpr double kSampleWindow = 0.1; // seconds of drag that give the flick speed
// Slack in points for comparing offsets with the ends, so float rounding does not count as being
// beyond one.
constexpr float kEdgeTolerance = 0.01f;

float easeOut(float t) { return 1.f - (1.f - t) * (1.f - t) * (1.f - t); }

} // namespace

ScrollView::ScrollView() = default;
ScrollView::~ScrollView() { safeRelease(_childTouch); }

ScrollView* ScrollView::create() { return createWith<ScrollView>(); }

ScrollView* ScrollView::create(const Size& viewSize, Node* container)
{
    return createWith<ScrollView>(viewSize, container);
}

bool ScrollView::init() { return init(Size::ZERO, nullptr); }

bool ScrollView::init(const Size& viewSize, Node* container)
{
    if (!Panel::init()) return false;
    _clipping = true;
    // Keeps Widget's touch handlers from reporting this view's own touches to a scroll view
    // further up.
    _propagateTouchEvents = false;
    _ownContainer = container == nullptr;
    if (!container) {
        Panel* panel = Panel::create();
        if (!panel) return false;
        container = panel;
    }
    _container = container;
    // Named with Node:: because this class's addChild forwards to the container, which would then
    // be added to itself.
    Node::addChild(container, 0, container->getTag());
    Panel::setContentSize(viewSize);
    // A container passed in keeps its own size; only the view's own panel starts out as large as
    // the view.
    if (_ownContainer) container->setContentSize(viewSize);
    jumpToTopLeft();
    setTouchEnabled(true);
    return true;
}

void ScrollView::onEnter()
{
    // update drives the glides and also the clock that dates drag samples, so it runs from the
    // moment the view enters.
    Panel::onEnter();
    scheduleUpdate();
}

// ---------------------------------------------------------------------------
// Children go to the container

void ScrollView::addChild(Node* child) { _container->addChild(child); }
void ScrollView::addChild(Node* child, int localZOrder) { _container->addChild(child, localZOrder); }
void ScrollView::addChild(Node* child, int localZOrder, int tag) { _container->addChild(child, localZOrder, tag); }
void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    _container->addChild(child, localZOrder, name);
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    if (child && child == _container) return; // the container stays for the view's life
    // A child of the container is removed there; other nodes take the ordinary path of the base
    // class.
    if (child && child->getParent() == _container) _container->removeChild(child, cleanup);
    else Panel::removeChild(child, cleanup);
}

void ScrollView::removeChildByTag(int tag, bool cleanup) { _container->removeChildByTag(tag, cleanup); }
void ScrollView::removeChildByName(const std::string& name, bool cleanup)
{
    _container->removeChildByName(name, cleanup);
}
void ScrollView::removeAllChildren() { _container->removeAllChildren(); }
void ScrollView::removeAllChildrenWithCleanup(bool cleanup) { _container->removeAllChildrenWithCleanup(cleanup); }
Node* ScrollView::getChildByTag(int tag) const { return _container->getChildByTag(tag); }
Node* ScrollView::getChildByName(const std::string& name) const { return _container->getChildByName(name); }
const std::vector<Node*>& ScrollView::getChildren() const { return _container->getChildren(); }

// ---------------------------------------------------------------------------
// Geometry

void ScrollView::setDirection(Direction direction)
{
    _direction = direction;
    // Applies the current offset again, which halts a running glide and, with bounce off, brings
    // the offset inside the ends.
    setContentOffset(getContentOffset());
}

void ScrollView::setContentSize(const Size& size)
{
    Panel::setContentSize(size);
    // The view's own panel must cover the view, so it grows when the view outgrows it on either
    // axis. A container passed in is left at its size.
    if (_container && _ownContainer) {
        Size inner = _container->getContentSize();
        if (inner.width < size.width || inner.height < size.height) setInnerContainerSize(inner);
    }
    // The null test covers a size set before init has supplied the container. The ends depend on
    // the view size, so the offset is clamped again.
    if (_container) moveOffsetTo(clampOffset(getContentOffset()));
}

void ScrollView::setInnerContainerSize(const Size& size)
{
    Size s(std::max(size.width, _contentSize.width), std::max(size.height, _contentSize.height));
    Vec2 offset = getContentOffset();
    // Height of the content's top edge in the view. It is held fixed because resizing moves the
    // lower-left corner relative to it. With a view 100 high, content 300 and offset -200, top is
    // 100; growing to 400 gives offset 100 - 400 = -300, which still shows the top.
    float top = offset.y + getInnerContainerSize().height;
    _container->setContentSize(s);
    // The size is read back instead of taken from s, because the bounding box includes the
    // container's scale.
    offset.y = top - getInnerContainerSize().height;
    moveOffsetTo(clampOffset(offset));
}

// Measured as a bounding box, so it is in the view's coordinates and a scaled container counts
// with its scaled size.
Size ScrollView::getInnerContainerSize() const { return _container->getBoundingBox().size; }

// Sets the node position directly: no clamping, no delegate call and no events for reaching an
// end.
void ScrollView::setInnerContainerPosition(const Vec2& position)
{
    _container->setPosition(position);
    dispatch(EventType::SCROLLING);
}

Vec2 ScrollView::getInnerContainerPosition() const { return _container->getPosition(); }

Vec2 ScrollView::getContentOffset() const { return _container->getBoundingBox().origin; }

// View 100 and content 300 give -200. Content smaller than the view gives 0 on that axis, so it
// has no room to scroll.
Vec2 ScrollView::minContainerOffset() const
{
    Size inner = getInnerContainerSize();
    return Vec2(std::min(0.f, _contentSize.width - inner.width), std::min(0.f, _contentSize.height - inner.height));
}

// Limits each axis to the range from the minimum offset to 0, whatever the scroll direction is.
Vec2 ScrollView::clampOffset(const Vec2& offset) const
{
    Vec2 lo = minContainerOffset();
    return Vec2(std::max(lo.x, std::min(0.f, offset.x)), std::max(lo.y, std::min(0.f, offset.y)));
}

bool ScrollView::isOutOfBounds() const
{
    Vec2 o = getContentOffset();
    Vec2 c = clampOffset(o);
    return std::fabs(o.x - c.x) > kEdgeTolerance || std::fabs(o.y - c.y) > kEdgeTolerance;
}

// Common path for offset changes. It does not clamp, so callers decide whether the target may lie
// beyond an end.
void ScrollView::moveOffsetTo(const Vec2& offset)
{
    Vec2 before = getContentOffset();
    Vec2 shift = offset - before;
    // No movement means no events, so a glide whose target is the current offset reports no
    // scrolling.
    if (shift == Vec2::ZERO) return;
    // The offset is the lower-left corner while the position refers to the anchor point. Adding
    // the difference works for any anchor.
    _container->setPosition(_container->getPosition() + shift);
    dispatch(EventType::SCROLLING);
    if (_delegate) _delegate->scrollViewDidScroll(this);
    // Ends reached by this move.
    Vec2 lo = minContainerOffset();
    // True only for the move that arrives at an end. With the low end at -200, going from -150 to
    // -200 reports it, and going on from -200 to -210 does not.
    auto reached = [](float from, float to, float edge, bool towardsLow) {
        return towardsLow ? (to <= edge + kEdgeTolerance && from > edge + kEdgeTolerance)
                          : (to >= edge - kEdgeTolerance && from < edge - kEdgeTolerance);
    };
    // The lowest y offset pushes the container down until its top edge shows, so the low end is
    // the top and 0 is the bottom.
    if (scrollsY()) {
        if (reached(before.y, offset.y, lo.y, true)) dispatch(EventType::SCROLL_TO_TOP);
        if (reached(before.y, offset.y, 0.f, false)) dispatch(EventType::SCROLL_TO_BOTTOM);
    }
    if (scrollsX()) {
        if (reached(before.x, offset.x, 0.f, false)) dispatch(EventType::SCROLL_TO_LEFT);
        if (reached(before.x, offset.x, lo.x, true)) dispatch(EventType::SCROLL_TO_RIGHT);
    }
}

void ScrollView::moveBy(const Vec2& delta) { moveOffsetTo(getContentOffset() + delta); }

void ScrollView::setContentOffset(const Vec2& offset, bool animated)
{
    // With bounce on, a target beyond the ends is taken as it is, and nothing here starts a spring
    // back.
    Vec2 target = _bounce ? offset : clampOffset(offset);
    if (animated) {
        startAutoScroll(target, kAnimatedOffsetSeconds, false);
        return;
    }
    stopAutoScroll();
    moveOffsetTo(target);
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float seconds)
{
    // The target is not clamped here, whether or not bounce is on.
    startAutoScroll(offset, seconds, false);
}

// ---------------------------------------------------------------------------
// Jumps and glides

void ScrollView::jumpToTop() { setContentOffset(Vec2(getContentOffset().x, minContainerOffset().y)); }
void ScrollView::jumpToBottom() { setContentOffset(Vec2(getContentOffset().x, 0)); }
void ScrollView::jumpToLeft() { setContentOffset(Vec2(0, getContentOffset().y)); }
void ScrollView::jumpToRight() { setContentOffset(Vec2(minContainerOffset().x, getContentOffset().y)); }
void ScrollView::jumpToTopLeft() { setContentOffset(Vec2(0, minContainerOffset().y)); }
void ScrollView::jumpToBottomRight() { setContentOffset(Vec2(minContainerOffset().x, 0)); }

// Vertical percent runs from the low end up to 0. With lo = -200, 25 percent gives -200 + 50 =
// -150.
static float percentToY(float percent, float lo) { return lo - percent * lo / 100.f; }
// Horizontal percent runs the other way, from 0 down to the low end. With lo = -200, 25 percent
// gives -50.
static float percentToX(float percent, float lo) { return percent * lo / 100.f; }

void ScrollView::jumpToPercentVertical(float percent)
{
    setContentOffset(Vec2(getContentOffset().x, percentToY(percent, minContainerOffset().y)));
}

void ScrollView::jumpToPercentHorizontal(float percent)
{
    setContentOffset(Vec2(percentToX(percent, minContainerOffset().x), getContentOffset().y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent)
{
    Vec2 lo = minContainerOffset();
    setContentOffset(Vec2(percentToX(percent.x, lo.x), percentToY(percent.y, lo.y)));
}

// The glides fix their target when called; content resized during the glide does not change it.
void ScrollView::scrollToTop(float seconds, bool attenuated)
{
    startAutoScroll(Vec2(getContentOffset().x, minContainerOffset().y), seconds, attenuated);
}

void ScrollView::scrollToBottom(float seconds, bool attenuated)
{
    startAutoScroll(Vec2(getContentOffset().x, 0), seconds, attenuated);
}

void ScrollView::scrollToLeft(float seconds, bool attenuated)
{
    startAutoScroll(Vec2(0, getContentOffset().y), seconds, attenuated);
}

void ScrollView::scrollToRight(float seconds, bool attenuated)
{
    startAutoScroll(Vec2(minContainerOffset().x, getContentOffset().y), seconds, attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float seconds, bool attenuated)
{
    startAutoScroll(Vec2(getContentOffset().x, percentToY(percent, minContainerOffset().y)), seconds, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float seconds, bool attenuated)
{
    startAutoScroll(Vec2(percentToX(percent, minContainerOffset().x), getContentOffset().y), seconds, attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float seconds, bool attenuated)
{
    Vec2 lo = minContainerOffset();
    startAutoScroll(Vec2(percentToX(percent.x, lo.x), percentToY(percent.y, lo.y)), seconds, attenuated);
}

void ScrollView::startAutoScroll(const Vec2& target, float seconds, bool attenuated)
{
    // A new glide replaces inertia and any bounce. startBounceBack relies on this order and sets
    // its flag afterwards.
    _inertiaScrolling = false;
    _bouncing = false;
    // Written as a negation so that NaN also lands here along with zero and negative times. This
    // keeps update from dividing by such a duration.
    if (!(seconds > 0)) {
        _autoScrolling = false;
        moveOffsetTo(target);
        dispatch(EventType::AUTOSCROLL_ENDED);
        return;
    }
    _autoScrolling = true;
    _autoAttenuated = attenuated;
    _autoDuration = seconds;
    _autoElapsed = 0;
    // Start and target are both stored so that update can work out each position from the elapsed
    // share.
    _autoStart = getContentOffset();
    _autoTarget = target;
}

// Leaves the container where it is and sends no end event for the motion it stops.
void ScrollView::stopAutoScroll()
{
    _autoScrolling = false;
    _bouncing = false;
    _inertiaScrolling = false;
}

void ScrollView::startBounceBack()
{
    Vec2 o = getContentOffset();
    Vec2 target = clampOffset(o);
    if (scrollsY()) {
        // An offset below the low end means the content was pulled down past its top. The events
        // go out when the spring starts, not when it finishes.
        if (o.y < target.y - kEdgeTolerance) dispatch(EventType::BOUNCE_TOP);
        else if (o.y > target.y + kEdgeTolerance) dispatch(EventType::BOUNCE_BOTTOM);
    }
    if (scrollsX()) {
        if (o.x > target.x + kEdgeTolerance) dispatch(EventType::BOUNCE_LEFT);
        else if (o.x < target.x - kEdgeTolerance) dispatch(EventType::BOUNCE_RIGHT);
    }
    startAutoScroll(target, kBounceSeconds, true);
    // Set after startAutoScroll, which clears it. It tells update to send SCROLLING_ENDED once the
    // glide finishes.
    _bouncing = true;
}

void ScrollView::update(float dt)
{
    // Advances while idle too, because drag samples and the moment of release are dated with it.
    _time += dt;
    if (_autoScrolling) {
        _autoElapsed += dt;
        float t = std::min(1.f, _autoElapsed / _autoDuration);
        // Counts a glide within a millionth of a second of its end as done, so rounding does not
        // cost one more frame.
        if (_autoElapsed + 1e-6f >= _autoDuration) t = 1.f;
        float k = _autoAttenuated ? easeOut(t) : t;
        // Computed from the start rather than added to the last position, so rounding errors do
        // not build up over the frames.
        moveOffsetTo(_autoStart + (_autoTarget - _autoStart) * k);
        if (t >= 1.f) {
            // The flags are cleared before the events go out, so a glide started by a handler is
            // not switched off here.
            bool wasBouncing = _bouncing;
            _autoScrolling = false;
            _bouncing = false;
            dispatch(EventType::AUTOSCROLL_ENDED);
            // released sends no end event when it starts a bounce, so the end of that scroll is
            // reported here.
            if (wasBouncing) dispatch(EventType::SCROLLING_ENDED);
        }
        return;
    }
    if (_inertiaScrolling) {
        Vec2 step = _velocity * dt;
        Vec2 next = getContentOffset() + step;
        Vec2 clamped = clampOffset(next);
        // Passing the end on one axis ends inertia on both.
        if (next != clamped) {
            // An end: bounce back from a little beyond it, or stop at it.
            _inertiaScrolling = false;
            if (_bounce) {
                moveOffsetTo(getContentOffset() + step * kResistance);
                startBounceBack();
            } else {
                moveOffsetTo(clamped);
                dispatch(EventType::SCROLLING_ENDED);
            }
            return;
        }
        moveOffsetTo(next);
        // Exponential decay makes the slowdown independent of the frame rate. A flick of 500
        // points per second coasts roughly 100 points and drops below the minimum speed after
        // about 0.7 s.
        _velocity = _velocity * std::exp(-kDeceleration * dt);
        if (_velocity.length() < kMinSpeed) {
            _inertiaScrolling = false;
            dispatch(EventType::SCROLLING_ENDED);
        }
    }
}

// ---------------------------------------------------------------------------
// Touches

void ScrollView::pressed()
{
    // A finger on the view halts whatever motion is running, even a bounce that has not finished.
    stopAutoScroll();
    _touchChild = nullptr;
    assignRetained(_childTouch, static_cast<Touch*>(nullptr));
    // From here until released, drags are accepted; _moved stays false until one actually has an
    // effect.
    _tracking = true;
    _dragging = false;
    _moved = false;
    _samples.clear();
}

// One axis of a drag: 1:1 inside the ends; beyond them, with bounce, at
// reduced speed while moving further out.
static float dragAxis(float offset, float delta, float lo, bool bounce, float resistance)
{
    float next = offset + delta;
    float clamped = std::max(lo, std::min(0.f, next));
    if (!bounce) return clamped;
    bool inside = offset >= lo && offset <= 0.f;
    // Only the part past the end is slowed. From offset -5 a drag of 25 reaches 20, which is 20
    // beyond the end, so the result is 10.
    if (inside) return clamped + (next - clamped) * resistance;
    bool outward = (offset > 0.f && delta > 0.f) || (offset < lo && delta < 0.f);
    // Already outside at 10, a further 6 outward gives 13, while 6 back towards the content gives
    // the full way to 4.
    return outward ? offset + delta * resistance : next;
}

void ScrollView::dragged(const Vec2& rawDelta)
{
    if (!_tracking || _direction == Direction::NONE) return;
    // Movement across the scroll direction is dropped, so a purely sideways drag on a vertical
    // view neither moves it nor begins a scroll.
    Vec2 delta(scrollsX() ? rawDelta.x : 0.f, scrollsY() ? rawDelta.y : 0.f);
    if (delta == Vec2::ZERO) return;
    if (!_moved) {
        _moved = true;
        dispatch(EventType::SCROLLING_BEGAN);
    }
    Vec2 offset = getContentOffset();
    Vec2 lo = minContainerOffset();
    Vec2 next(dragAxis(offset.x, delta.x, lo.x, _bounce, kResistance),
              dragAxis(offset.y, delta.y, lo.y, _bounce, kResistance));
    // Records the distance after resistance rather than the finger's travel, so the flick speed
    // matches what was seen to move.
    _samples.push_back({_time, next - offset});
    moveOffsetTo(next);
}

void ScrollView::released()
{
    // Makes a second release of the same touch harmless, as the end events must go out once.
    if (!_tracking) return;
    _tracking = false;
    _dragging = false;
    _touchChild = nullptr;
    assignRetained(_childTouch, static_cast<Touch*>(nullptr));
    // Tested before _moved because a touch without a drag may have halted a bounce midway, and the
    // content still has to spring back.
    if (isOutOfBounds()) {
        startBounceBack();
        return;
    }
    // A tap never sent SCROLLING_BEGAN, so it gets no SCROLLING_ENDED either.
    if (!_moved) return;
    if (_inertia && !_samples.empty()) {
        // Speed over the last moments of the drag; moves within one frame give none.
        double start = _time;
        Vec2 sum;
        // Goes from the newest sample back. If the finger rested for more than the window before
        // lifting, no sample counts and no flick follows.
        for (auto it = _samples.rbegin(); it != _samples.rend() && _time - it->time <= kSampleWindow; ++it) {
            sum += it->delta;
            start = it->time;
        }
        double span = _time - start;
        if (span > 0) {
            // Samples of 10 points at 0.08, 0.05 and 0.02 s before release give 30 / 0.08 = 375
            // points per second. The floor of 1/60 s keeps a very short span from producing a huge
            // speed.
            _velocity = sum / static_cast<float>(std::max(span, 1.0 / 60.0));
            if (_velocity.length() >= kMinSpeed) {
                _inertiaScrolling = true;
                return;
            }
        }
    }
    dispatch(EventType::SCROLLING_ENDED);
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event)
{
    // A touch a child already reported belongs to the child's route.
    if (_tracking && touch == _childTouch) return false;
    // Widget does the hit test and the enabled checks; tracking starts only for a touch it
    // accepts.
    bool taken = Widget::onTouchBegan(touch, event);
    if (taken) pressed();
    return taken;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event)
{
    Widget::onTouchMoved(touch, event);
    if (touch != _childTouch) {
        // A touch on the view itself drags from its first move, without the distance that a touch
        // on a child has to travel.
        _dragging = true;
        dragged(touch->getDelta());
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event* event)
{
    Widget::onTouchEnded(touch, event);
    if (touch != _childTouch) released();
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event)
{
    Widget::onTouchCancelled(touch, event);
    if (touch != _childTouch) released();
}

void ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch)
{
    if (!_enabled || !_touchEnabled || _direction == Direction::NONE) return;
    switch (type) {
    case TouchEventType::BEGAN:
        // Must come before the next lines, as it clears the child and touch they set.
        pressed();
        _touchChild = sender;
        // Held so that the address stays reserved for this touch while the handlers compare
        // pointers with it.
        assignRetained(_childTouch, touch);
        _touchStart = touch->getLocation();
        break;
    case TouchEventType::MOVED:
        // Ignores widgets other than the one whose touch began last.
        if (_touchChild != sender || !_tracking) return;
        if (!_dragging && touch->getLocation().distance(_touchStart) > kChildCancelDistance) {
            _dragging = true;
            // The widget keeps reporting moves after this, and those moves now drag the view.
            sender->interceptCurrentTouch();
            return; // the move that crossed the distance only takes the touch over
        }
        if (_dragging) dragged(touch->getDelta());
        break;
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        if (_touchChild == sender) released();
        break;
    }
}

void ScrollView::dispatch(EventType type)
{
    if (_eventCallback) {
        // Copied so that a handler may replace the listener while it is running.
        auto callback = _eventCallback;
        callback(this, type);
    }
}

} // namespace eng::ui
