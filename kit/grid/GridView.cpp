/*
 * Shows cells in rows or columns inside a container whose position follows a single scroll offset.
 * Changes to the cells, margins or spacing only mark the layout dirty; the real layout runs at the
 * next draw, touch or offset query. A finger moves the offset directly, and letting go hands it to
 * a motion state that update() advances frame by frame. Cells, adapter and pressed cell are
 * retained by hand, so a path that drops one must also release it.
 */
#include "kit/grid/GridView.h"

#include "kit/grid/Adapter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace eng;

GridView::GridView() = default;

GridView* GridView::create(const Size& viewSize) { return createWith<GridView>(viewSize); }

bool GridView::init(const Size& viewSize)
{
    if (!Layer::init()) return false;
    _viewSize = viewSize;
    setContentSize(viewSize);
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    _container = Layer::create();
    if (!_container) return false;
    _container->setIgnoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
    _container->setContentSize(viewSize);
    addChild(_container);
    // Content starts as large as the view, so the scroll range is zero until the first layout
    // measures the cells.
    _gridSize = viewSize;
    applyOffset();

    _listener = EventListenerTouchOneByOne::create();
    _listener->setSwallowTouches(true);
    _listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    _listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    _listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    _listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(_listener, this);

    scheduleUpdate();
    return true;
}

GridView::~GridView()
{
    safeRelease(_pressed);
    for (Node* c : _cells) c->release();
    if (_adapter) {
        if (_adapter->_grid == this) _adapter->_grid = nullptr;
        _adapter->release();
    }
}

void GridView::onEnter()
{
    Layer::onEnter();
    // A cleanup on the way out dropped the update; entering again brings it back.
    scheduleUpdate();
}

void GridView::onExit()
{
    // A finger resting on the grid when it leaves will never be reported to it again.
    cancelPress();
    // onTouchBegan takes a non-null _touch to mean the grid is busy, so a stale one would make it
    // swallow and ignore later touches.
    _touch = nullptr;
    _following = false;
    Layer::onExit();
}

// ---- settings

void GridView::setDirection(int direction, int count)
{
    if (direction != kHorizontal && direction != kVertical) {
        logWarn("GridView::setDirection: unknown direction %d, vertical used", direction);
        direction = kVertical;
    }
    if (count < 1) {
        logWarn("GridView::setDirection: count %d raised to 1", count);
        count = 1;
    }
    _direction = direction;
    _count = count;
    _layoutDirty = true;
}

void GridView::setMarginTop(float v)
{
    _marginTop = v;
    _layoutDirty = true;
}

void GridView::setMarginBottom(float v)
{
    _marginBottom = v;
    _layoutDirty = true;
}

void GridView::setMarginLeft(float v)
{
    _marginLeft = v;
    _layoutDirty = true;
}

void GridView::setMarginRight(float v)
{
    _marginRight = v;
    _layoutDirty = true;
}

void GridView::setHSpace(float v)
{
    _hSpace = v;
    _layoutDirty = true;
}

void GridView::setVSpace(float v)
{
    _vSpace = v;
    _layoutDirty = true;
}

void GridView::setAdapter(Adapter* adapter)
{
    if (adapter == _adapter) return;
    // Retained before it is taken from its former grid: that grid's setAdapter(nullptr) releases
    // it and may hold the last reference. Cells already in either grid stay where they are.
    safeRetain(adapter);
    if (adapter && adapter->_grid && adapter->_grid != this) adapter->_grid->setAdapter(nullptr);
    Adapter* old = _adapter;
    _adapter = adapter;
    if (adapter) adapter->_grid = this;
    if (old) {
        if (old->_grid == this) old->_grid = nullptr;
        old->release();
    }
}

// ---- cells

void GridView::addCell(Node* cell)
{
    if (!cell) {
        logWarn("GridView::addCell: null cell");
        return;
    }
    // A cell already in the grid keeps its place; adding it twice would retain it twice and give
    // it two indices.
    if (indexOfCell(cell)) return;
    // Retained before it leaves its old parent, which may hold the only reference.
    cell->retain();
    if (cell->getParent()) cell->removeFromParentAndCleanup(false);
    _cells.push_back(cell);
    _container->addChild(cell);
    _layoutDirty = true;
}

void GridView::removeCell(Node* cell)
{
    auto it = std::find(_cells.begin(), _cells.end(), cell);
    if (it == _cells.end()) return;
    // A pressed cell taken away must not stay dimmed (cells are often shown again later).
    if (cell == _pressed) cancelPress();
    _cells.erase(it);
    // The cell may have been moved to another parent meanwhile; then only the grid's own reference
    // is dropped.
    if (cell->getParent() == _container) _container->removeChild(cell, false);
    cell->release();
    _layoutDirty = true;
}

void GridView::removeAllCells()
{
    cancelPress();
    std::vector<Node*> cells;
    // The member list is emptied first, so code that runs while cells are removed or released
    // finds an empty grid and cannot disturb this loop.
    cells.swap(_cells);
    for (Node* c : cells) {
        if (c->getParent() == _container) _container->removeChild(c, false);
        c->release();
    }
    _layoutDirty = true;
}

int GridView::indexOfCell(const Node* cell) const
{
    auto it = std::find(_cells.begin(), _cells.end(), cell);
    return it == _cells.end() ? 0 : static_cast<int>(it - _cells.begin()) + 1;
}

void GridView::refresh()
{
    _layoutDirty = true;
    if (_adapter) _adapter->refresh();
}

// ---- layout

void GridView::layoutIfNeeded()
{
    if (_layoutDirty) doLayout();
}

void GridView::doLayout()
{
    _layoutDirty = false;
    const size_t n = _cells.size();
    const auto per = static_cast<size_t>(std::max(1, _count));
    // Rounds up: 7 cells at 3 per line give (7 + 2) / 3 = 3 lines, the last holding one cell. No
    // cells give no lines.
    const size_t lines = (n + per - 1) / per;
    const bool vertical = isVertical();

    // Extent of each line across the axis (row height / column width), and the
    // longest line's length along it.
    std::vector<float> lineExtent(lines, 0.f);
    float longest = 0;
    for (size_t l = 0; l < lines; ++l) {
        float length = 0;
        size_t first = l * per, last = std::min(n, first + per);
        for (size_t i = first; i < last; ++i) {
            const Size& s = _cells[i]->getContentSize();
            lineExtent[l] = std::max(lineExtent[l], vertical ? s.height : s.width);
            // The gap is counted only before the second and later cells of a line, so three cells
            // 100 wide with a space of 10 measure 320.
            length += (vertical ? s.width : s.height) + (i > first ? (vertical ? _hSpace : _vSpace) : 0.f);
        }
        longest = std::max(longest, length);
    }
    float across = 0;
    for (size_t l = 0; l < lines; ++l) across += lineExtent[l] + (l > 0 ? (vertical ? _vSpace : _hSpace) : 0.f);

    float totalW, totalH;
    if (vertical) {
        totalW = _marginLeft + longest + _marginRight;
        totalH = _marginTop + across + _marginBottom;
    } else {
        totalW = _marginLeft + across + _marginRight;
        totalH = _marginTop + longest + _marginBottom;
    }
    // Never smaller than the view, so content that fits has a scroll range of zero and stays at
    // the top left.
    _gridSize = Size(std::max(_viewSize.width, totalW), std::max(_viewSize.height, totalH));
    _container->setContentSize(_gridSize);

    // y grows upwards, so rows start at the full height less the top margin and work down.
    const float top = _gridSize.height - _marginTop;
    float lineStart = vertical ? top : _marginLeft;
    for (size_t l = 0; l < lines; ++l) {
        float along = vertical ? _marginLeft : top;
        size_t first = l * per, last = std::min(n, first + per);
        for (size_t i = first; i < last; ++i) {
            Node* cell = _cells[i];
            const Size& s = cell->getContentSize();
            cell->setIgnoreAnchorPointForPosition(false);
            cell->setAnchorPoint(Vec2(0.5f, 0.5f));
            if (vertical) {
                // Cells are centred across their line: in a row 80 high, a cell 60 high gets 10
                // above and 10 below.
                cell->setPosition(along + s.width / 2, lineStart - lineExtent[l] / 2);
                along += s.width + _hSpace;
            } else {
                cell->setPosition(lineStart + lineExtent[l] / 2, along - s.height / 2);
                along -= s.height + _vSpace;
            }
        }
        if (vertical) lineStart -= lineExtent[l] + _vSpace;
        else lineStart += lineExtent[l] + _hSpace;
    }
    // The offset is kept as it was, even if the content has shrunk and it now lies past the end.
    applyOffset();
}

// ---- offsets and motion

float GridView::getMaxOffset()
{
    layoutIfNeeded();
    // With content 1000 long in a view of 400 this is 600 when vertical and -600 when horizontal.
    if (isVertical()) return _gridSize.height - _viewSize.height;
    return _viewSize.width - _gridSize.width;
}

float GridView::clampOffset(float offset) const
{
    // Uses the size from the last layout and does not lay out by itself. The far end is negative
    // when horizontal, so the ends are sorted before clamping: with far at -600, an offset of 50
    // becomes 0 and -700 becomes -600.
    float far = isVertical() ? _gridSize.height - _viewSize.height : _viewSize.width - _gridSize.width;
    float lo = std::min(0.f, far), hi = std::max(0.f, far);
    return std::min(hi, std::max(lo, offset));
}

// Signed: in a range of 0 to 600, an offset of 650 gives 50 and one of -20 gives -20.
float GridView::overshoot() const { return _offset - clampOffset(_offset); }

void GridView::applyOffset()
{
    if (isVertical()) _container->setPosition(0, _viewSize.height + _offset);
    else _container->setPosition(_offset, _viewSize.height);
}

void GridView::setContentOffset(float offset)
{
    layoutIfNeeded();
    _motion = Motion::None;
    // Taken without clamping; an offset past an end is brought back by update() once no finger is
    // down and no scroll is pending.
    _offset = offset;
    applyOffset();
}

void GridView::scrollToLeftAndTop(float duration, bool fromEnd)
{
    // A second call replaces a waiting one and restarts the countdown. A motion already under way
    // runs on until then.
    _pendingScroll = std::make_unique<PendingScroll>();
    _pendingScroll->frames = kScrollDelayFrames;
    _pendingScroll->duration = duration;
    _pendingScroll->fromEnd = fromEnd;
}

bool GridView::isScrolling() const { return _motion != Motion::None || _pendingScroll != nullptr; }

void GridView::startSettling()
{
    if (overshoot() != 0) {
        _motion = Motion::Bounce;
        // The speed is fixed from the starting distance, so any overshoot takes equally long: 60
        // points past the end return at 200 points a second.
        _bounceSpeed = std::fabs(overshoot()) / kBounceTime;
    } else if (std::fabs(_velocity.x) > 1 || std::fabs(_velocity.y) > 1) {
        _motion = Motion::Inertia;
    } else {
        _motion = Motion::None;
    }
}

void GridView::update(float dt)
{
    // Counts 2, 1, 0: the first update only lowers the count and the second starts the scroll.
    if (_pendingScroll && --_pendingScroll->frames <= 0) {
        PendingScroll p = *_pendingScroll;
        _pendingScroll.reset();
        layoutIfNeeded();
        if (p.fromEnd) setContentOffset(getMaxOffset());
        // Without a duration, or when already at the start, the content jumps to 0; this also
        // keeps the division below from dividing by zero.
        if (p.duration <= 0 || _offset == 0) {
            setContentOffset(0);
        } else {
            _motion = Motion::Timed;
            _timedSpeed = std::fabs(_offset) / p.duration;
        }
        return;
    }

    switch (_motion) {
    case Motion::None:
        // Content left past an end (cells removed, an offset set too far) comes back.
        if (!_touch && !_pendingScroll && overshoot() != 0) startSettling();
        break;
    case Motion::Inertia:
        // Velocity is in points per frame and is not scaled by dt. From 20 the steps are 20, 18,
        // 16.2 and so on, less than 200 points altogether.
        _offset += isVertical() ? _velocity.y : _velocity.x;
        applyOffset();
        _velocity = _velocity * kInertiaDecay;
        // Running past an end swaps the glide for a bounce at once.
        if (overshoot() != 0) startSettling();
        else if (std::fabs(_velocity.x) <= 1 && std::fabs(_velocity.y) <= 1) _motion = Motion::None;
        break;
    case Motion::Bounce: {
        float target = clampOffset(_offset);
        float step = _bounceSpeed * dt;
        // A step that would reach or pass the target lands exactly on it, so the content cannot
        // swing around the end.
        if (std::fabs(target - _offset) <= step) {
            _offset = target;
            _motion = Motion::None;
        } else {
            _offset += target > _offset ? step : -step;
        }
        applyOffset();
        break;
    }
    case Motion::Timed: {
        float step = _timedSpeed * dt;
        if (std::fabs(_offset) <= step) {
            _offset = 0;
            _motion = Motion::None;
        } else {
            // The target is 0, approached from below when horizontal and from above when vertical.
            _offset += _offset < 0 ? step : -step;
        }
        applyOffset();
        break;
    }
    }
}

// ---- touches

bool GridView::isInView(const Vec2& world) const
{
    Rect r = getNodeToWorldTransform().applyToRect(Rect(0, 0, _viewSize.width, _viewSize.height));
    return r.containsPoint(world);
}

Node* GridView::cellAt(const Vec2& world) const
{
    // Where cells overlap, the first in item order wins. The caller has already checked that the
    // point is in the view, so cells clipped away there cannot be hit.
    for (Node* c : _cells) {
        Rect r(c->convertToWorldSpace(Vec2::ZERO), c->getContentSize());
        if (r.containsPoint(world)) return c;
    }
    return nullptr;
}

void GridView::setPressed(Node* cell) { assignRetained(_pressed, cell); }

void GridView::cancelPress()
{
    if (!_pressed) return;
    Node* cell = _pressed;
    // Cleared before the hook runs, so a hook that removes the cell does not cancel the press
    // again. The reference passes to the local and is released after the hook.
    _pressed = nullptr;
    if (_adapter) _adapter->itemCancel(cell);
    cell->release();
}

bool GridView::onTouchBegan(Touch* touch, Event*)
{
    // Only the grid's own flag counts: a grid inside a hidden parent still answers.
    if (!isVisible() || !isInView(touch->getLocation())) return false;
    // One finger drives the grid; others are taken so nothing below reacts, and ignored.
    if (_touch) return true;
    // Cells may have been added since the last draw; they need their places before the finger is
    // matched to one.
    layoutIfNeeded();
    _touch = touch;
    _motion = Motion::None;
    _pendingScroll.reset();
    _travel = 0;
    _velocity = Vec2::ZERO;
    _following = true;
    setPressed(cellAt(touch->getLocation()));
    if (_pressed && _adapter) _adapter->itemDown(_pressed);
    return true;
}

void GridView::onTouchMoved(Touch* touch, Event*)
{
    if (touch != _touch) return;
    Vec2 delta = touch->getDelta();
    // Sums the path, not the distance from the start: 6 points right and 6 back make 12, which
    // ends the tap.
    _travel += delta.length();
    if (_pressed && _travel > kTapTravel) cancelPress();
    _velocity = delta;
    if (isInView(touch->getLocation())) {
        _following = true;
        _motion = Motion::None;
        _offset += isVertical() ? delta.y : delta.x;
        applyOffset();
    } else if (_following) {
        // A finger leaving the view lets the content go as if lifted, and coming back takes hold
        // again. The flag makes settling start once per exit.
        _following = false;
        startSettling();
    }
}

void GridView::onTouchEnded(Touch* touch, Event*)
{
    if (touch != _touch) return;
    _touch = nullptr;
    // If the finger had already left the view, settling began then and must not be restarted.
    if (_following) startSettling();
    _following = false;
    Node* cell = _pressed;
    if (!cell) return;
    // The press reference now belongs to the local, so removing the cell during the callbacks no
    // longer cancels the press.
    _pressed = nullptr;
    // Looked up before the callbacks, which may change the list.
    int index = indexOfCell(cell);
    // The click may drop the grid or its cells; both live until it returns.
    retain();
    if (_adapter) _adapter->itemUp(cell);
    if (_onItemClick && index > 0) _onItemClick(this, index);
    cell->release();
    release();
}

void GridView::onTouchCancelled(Touch* touch, Event*)
{
    if (touch != _touch) return;
    _touch = nullptr;
    // A cancelled touch restores the cell without reporting a click, but the content still
    // settles.
    cancelPress();
    if (_following) startSettling();
    _following = false;
}

// ---- drawing

void GridView::visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags)
{
    if (!_visible) return;
    // Done before the children are drawn, so changes made this frame show in the same frame.
    layoutIfNeeded();
    AffineTransform model = parentTransform * getNodeToParentTransform();
    // Commands in a group sort among themselves, so the clip brackets every cell whatever its z.
    renderer.pushGroup(_globalZOrder);
    renderer.addClipRect(-FLT_MAX, model, Rect(0, 0, _viewSize.width, _viewSize.height));
    Layer::visit(renderer, parentTransform, parentFlags);
    renderer.addClipEnd(FLT_MAX);
    renderer.popGroup();
}
