// A scrolling grid of cells, clipped to its view rectangle.
//
// Direction 1 (vertical) lays out a fixed number of columns and adds rows;
// direction 0 (horizontal) a fixed number of rows and adds columns. The cells
// live in a container layer anchored at its top-left corner, which sits at the
// view's top-left and moves along the grid's axis when the grid scrolls.
//
// Content offset: 0 is the start. Vertically it grows (content moves up) to
// content height - view height; horizontally it falls (content moves left) to
// view width - content width.
//
// A press dims the cell under the finger (adapter itemDown); it stays a tap while
// the finger travels at most 10 points in total, and a tap reports the cell's
// 1-based index. After release the content glides on, slowing by 0.9 a frame,
// and content dragged past an end comes back to it in 0.3 s.
#pragma once

#include "engine/Engine.h"

#include <functional>
#include <memory>
#include <vector>

class Adapter;

class GridView : public eng::Layer {
public:
    enum Direction { kHorizontal = 0, kVertical = 1 };
    using ItemClick = std::function<void(GridView*, int)>;

    static constexpr float kTapTravel = 10.f;
    static constexpr float kInertiaDecay = 0.9f;
    static constexpr float kBounceTime = 0.3f;
    // scrollToLeftAndTop waits this many frames so the layout of freshly set cells is done.
    static constexpr int kScrollDelayFrames = 2;

    static GridView* create(const eng::Size& viewSize);
    using eng::Layer::init;
    virtual bool init(const eng::Size& viewSize);

    // 0 with `count` rows, or 1 with `count` columns (at least 1).
    void setDirection(int direction, int count);
    int getDirection() const { return _direction; }
    int getCount() const { return _count; }
    void setMarginTop(float v);
    void setMarginBottom(float v);
    void setMarginLeft(float v);
    void setMarginRight(float v);
    // Space between columns / between rows.
    void setHSpace(float v);
    void setVSpace(float v);
    float getHSpace() const { return _hSpace; }
    float getVSpace() const { return _vSpace; }

    void setOnItemClick(const ItemClick& fn) { _onItemClick = fn; }

    // Retains the adapter and releases the one bound before.
    void setAdapter(Adapter* adapter);
    Adapter* getAdapter() const { return _adapter; }

    // Cells, in item order. The adapter feeds them; a cell with another parent is moved here.
    void addCell(eng::Node* cell);
    void removeCell(eng::Node* cell);
    void removeAllCells();
    const std::vector<eng::Node*>& getCells() const { return _cells; }
    // 1-based index of a cell, or 0.
    int indexOfCell(const eng::Node* cell) const;

    // Marks the layout for redoing, then refreshes every cell through the adapter.
    void refresh();
    void setLayoutDirty() { _layoutDirty = true; }
    // Lays the cells out now if anything changed since the last layout.
    void layoutIfNeeded();

    const eng::Size& getViewSize() const { return _viewSize; }
    eng::Layer* getContainer() const { return _container; }
    float getMaxOffset();
    float getContentOffset() const { return _offset; }
    // Places the content at this offset at once; stops any glide.
    void setContentOffset(float offset);
    // A few frames later: with fromEnd, jumps to the far end; then scrolls to the start in `duration` s.
    void scrollToLeftAndTop(float duration, bool fromEnd);
    bool isScrolling() const;

    void update(float dt) override;
    void visit(eng::Renderer& renderer, const eng::AffineTransform& parentTransform, uint32_t parentFlags) override;
    void onEnter() override;
    void onExit() override;

    ~GridView() override;

public:
    GridView();

private:
    enum class Motion { None, Inertia, Bounce, Timed };

    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchMoved(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    void onTouchCancelled(eng::Touch* touch, eng::Event* event);
    bool isInView(const eng::Vec2& world) const;
    eng::Node* cellAt(const eng::Vec2& world) const;
    void setPressed(eng::Node* cell);
    void cancelPress();
    void startSettling();
    void applyOffset();
    bool isVertical() const { return _direction == kVertical; }
    // How far the offset lies past the nearer end: 0 inside the range.
    float overshoot() const;
    float clampOffset(float offset) const;
    void doLayout();

    eng::Size _viewSize;
    int _direction = kVertical;
    int _count = 1;
    float _marginTop = 0, _marginBottom = 0, _marginLeft = 0, _marginRight = 0;
    float _hSpace = 0, _vSpace = 0;

    eng::Layer* _container = nullptr;
    std::vector<eng::Node*> _cells; // retained
    Adapter* _adapter = nullptr;    // retained
    ItemClick _onItemClick;
    bool _layoutDirty = true;
    eng::Size _gridSize;

    float _offset = 0;
    Motion _motion = Motion::None;
    eng::Vec2 _velocity;  // last finger movement, decaying during inertia
    float _bounceSpeed = 0;
    float _timedSpeed = 0;

    eng::EventListenerTouchOneByOne* _listener = nullptr;
    eng::Touch* _touch = nullptr; // the finger being followed; not retained (the dispatcher holds it)
    eng::Node* _pressed = nullptr; // retained while pressed
    float _travel = 0;
    bool _following = false;

    struct PendingScroll {
        int frames = 0;
        float duration = 0;
        bool fromEnd = false;
    };
    std::unique_ptr<PendingScroll> _pendingScroll;
};

