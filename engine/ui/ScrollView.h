#pragma once

#include "engine/ui/Panel.h"

#include <functional>
#include <vector>

namespace eng::ui {

class ScrollView;

// Notified of every change of the content offset.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* view) {}
    virtual void scrollViewDidZoom(ScrollView* view) {}
};

// A clipped view onto a larger container that the finger drags.
//
// The scroll view's content size is the view; the container (a panel of its
// own, or a node given at creation) holds the children, and children added to
// the scroll view go into it. The content offset is the container's lower-left
// corner in the view: from the minimum container offset (view minus content,
// the far end shown) to the maximum (0, 0). A fresh vertical view shows the
// top of its content.
//
// Dragging moves the container along the view's direction. With bounce on it
// can be pulled beyond either end, against resistance, and springs back in
// 0.3 s when let go; without, it stops at the ends. A quick flick keeps it
// moving for a while (inertia). A touch that begins on a widget inside the
// view still scrolls once it has travelled 10 points; that widget's touch then
// ends as cancelled.
class ScrollView : public Panel {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    enum class EventType {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        BOUNCE_LEFT,
        BOUNCE_RIGHT,
        SCROLLING_BEGAN,
        SCROLLING_ENDED,
        AUTOSCROLL_ENDED
    };
    using EventCallback = std::function<void(Ref* sender, EventType type)>;

    static ScrollView* create();
    // A view of viewSize around `container` (a panel of its own when null).
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    bool init() override;
    bool init(const Size& viewSize, Node* container);

    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    void setBounceEnabled(bool on) { _bounce = on; }
    bool isBounceEnabled() const { return _bounce; }
    void setInertiaScrollEnabled(bool on) { _inertia = on; }
    bool isInertiaScrollEnabled() const { return _inertia; }
    // Kept for layouts and callers; this view draws no scroll bar.
    void setScrollBarEnabled(bool on) { _scrollBar = on; }
    bool isScrollBarEnabled() const { return _scrollBar; }

    Node* getInnerContainer() const { return _container; }
    Node* getContainer() const { return _container; }
    // Never smaller than the view; a vertical view keeps its content's top where it was.
    void setInnerContainerSize(const Size& size);
    Size getInnerContainerSize() const;
    void setInnerContainerPosition(const Vec2& position);
    Vec2 getInnerContainerPosition() const;

    // Offsets of the container's lower-left corner in the view.
    Vec2 getContentOffset() const;
    // Clamped to the ends unless bounce is on; animated glides in 0.15 s.
    void setContentOffset(const Vec2& offset, bool animated = false);
    // Glides to the offset at constant speed.
    void setContentOffsetInDuration(const Vec2& offset, float seconds);
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const { return Vec2::ZERO; }

    // Jumps (at once) and glides (over seconds; attenuated slows down towards the end).
    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    void jumpToTopLeft();
    void jumpToBottomRight();
    // Percent 0 is the top (vertical) or the left (horizontal) end, 100 the other.
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);
    void scrollToTop(float seconds, bool attenuated);
    void scrollToBottom(float seconds, bool attenuated);
    void scrollToLeft(float seconds, bool attenuated);
    void scrollToRight(float seconds, bool attenuated);
    void scrollToPercentVertical(float percent, float seconds, bool attenuated);
    void scrollToPercentHorizontal(float percent, float seconds, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float seconds, bool attenuated);
    void stopAutoScroll();
    bool isAutoScrolling() const { return _autoScrolling; }
    bool isScrolling() const { return _dragging || _autoScrolling || _inertiaScrolling; }

    void addEventListener(const EventCallback& callback) { _eventCallback = callback; }
    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }
    ScrollViewDelegate* getDelegate() const { return _delegate; }

    // Children live in the container.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeChildByTag(int tag, bool cleanup = true) override;
    void removeChildByName(const std::string& name, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <typename T> T getChildByTag(int tag) const { return dynamic_cast<T>(getChildByTag(tag)); }
    template <typename T> T getChildByName(const std::string& name) const
    {
        return dynamic_cast<T>(getChildByName(name));
    }
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const { return getChildren().size(); }

    void setContentSize(const Size& size) override;
    void onEnter() override;
    void update(float dt) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    // A widget inside reports its touch phases here.
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);

    ~ScrollView() override;
    ScrollView();

protected:
    struct Sample {
        double time;
        Vec2 delta;
    };

    bool scrollsX() const { return _direction == Direction::HORIZONTAL || _direction == Direction::BOTH; }
    bool scrollsY() const { return _direction == Direction::VERTICAL || _direction == Direction::BOTH; }
    Vec2 clampOffset(const Vec2& offset) const;
    bool isOutOfBounds() const;
    void moveOffsetTo(const Vec2& offset);
    void moveBy(const Vec2& delta);
    void startAutoScroll(const Vec2& target, float seconds, bool attenuated);
    void startBounceBack();
    void pressed();
    void dragged(const Vec2& delta);
    void released();
    void dispatch(EventType type);

    Node* _container = nullptr; // a child
    bool _ownContainer = true;
    Direction _direction = Direction::VERTICAL;
    bool _bounce = false;
    bool _inertia = true;
    bool _scrollBar = true;
    ScrollViewDelegate* _delegate = nullptr;
    EventCallback _eventCallback;

    double _time = 0;
    bool _tracking = false;
    bool _dragging = false;
    bool _moved = false;
    Widget* _touchChild = nullptr; // not retained; compared only while its touch lasts
    Touch* _childTouch = nullptr;  // retained: the touch that child reports
    Vec2 _touchStart;
    std::vector<Sample> _samples;

    bool _autoScrolling = false;
    bool _autoAttenuated = false;
    bool _bouncing = false;
    float _autoDuration = 0, _autoElapsed = 0;
    Vec2 _autoStart, _autoTarget;
    bool _inertiaScrolling = false;
    Vec2 _velocity;
};

} // namespace eng::ui
