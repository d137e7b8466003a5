/*
 * Turns the pages of a tool bar and decides, press by press, whether a finger swipes the bar or
 * pulls a tool out through the ToolManager. onTouchBegan asks the manager for a hit, onTouchMoved
 * settles swipe or drag once the travel passes the threshold, and onTouchEnded lets
 * handleReleaseLogic choose the page to rest on. A glide sets _curPage at once, while update moves
 * the pages there frame by frame. Changes to pages or dots set _layoutDirty, and doLayout places
 * them by _curPage at the next visible draw or the next press.
 */
#include "kit/tool/ToolPageControl.h"

#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"
#include "engine/event/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "kit/tool/Tool.h"
#include "kit/tool/ToolManager.h"

#include <cmath>

namespace {
// Tied to the manager's own limit, so that both stop counting a press as a tap at the same
// distance.
constexpr float kTapTravel = ToolManager::kMoveThreshold;
constexpr float kDragOutRise = 30.f;
} // namespace

ToolPageControl* ToolPageControl::create(float height)
{
    return eng::createWith<ToolPageControl>(&ToolPageControl::initWithHeight, height);
}

bool ToolPageControl::initWithHeight(float height)
{
    float width = eng::Director::getInstance()->getVisibleSize().width;
    if (!initWithColor(eng::Color4B(255, 255, 0, 0), width, height)) return false;
    // Placed by its middle-bottom or middle anchor like any other node.
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    _listener = eng::EventListenerTouchOneByOne::create();
    _listener->setSwallowTouches(true);
    _listener->onTouchBegan = [this](eng::Touch* t, eng::Event*) { return onTouchBegan(t); };
    _listener->onTouchMoved = [this](eng::Touch* t, eng::Event*) { onTouchMoved(t); };
    _listener->onTouchEnded = [this](eng::Touch* t, eng::Event*) { onTouchEnded(t); };
    _listener->onTouchCancelled = [this](eng::Touch* t, eng::Event*) { onTouchEnded(t); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(_listener, this);
    // Glides advance in update, so a started glide needs this to move at all.
    scheduleUpdate();
    return true;
}

// Pairs the retains of onTouchBegan, appendPage and addDot. A touch is still held here when the
// bar goes in the middle of a press.
ToolPageControl::~ToolPageControl()
{
    eng::safeRelease(_touch);
    for (eng::Layer* page : _pages) page->release();
    for (eng::Sprite* dot : _dots) dot->release();
}

void ToolPageControl::setMarginBottom(float y)
{
    _marginBottom = y;
    for (eng::Layer* page : _pages) layoutPage(page);
}

// _pageTools grows together with _pages, so one index serves both. The retain is for the pointer
// in _pages, apart from the child link. The page gets its place beside the others in doLayout.
eng::Layer* ToolPageControl::appendPage()
{
    eng::Layer* page = eng::Layer::create();
    page->setContentSize(getContentSize());
    page->retain();
    addChild(page);
    _pages.push_back(page);
    _pageTools.emplace_back();
    _pageable = _pages.size() > 1;
    if (_showDots) addDot();
    _layoutDirty = true;
    return page;
}

void ToolPageControl::addTool(Tool* tool, int pageIndex)
{
    if (!tool) return;
    size_t index;
    // The size is cast to int before the comparison; unsigned, an index of -1 would count as huge
    // and append a page instead of meaning the first. With 2 pages, index 7 appends a single page,
    // and the tool lands at index 2.
    if (_pages.empty() || pageIndex > static_cast<int>(_pages.size()) - 1) {
        appendPage();
        index = _pages.size() - 1;
    } else {
        index = pageIndex < 0 ? 0 : static_cast<size_t>(pageIndex);
    }
    _pages[index]->addChild(tool);
    // Both lists keep the bare pointer without a retain, so the tool must live as long as they are
    // read.
    _pageTools[index].push_back(tool);
    _allTools.push_back(tool);
    layoutPage(_pages[index]);
    _layoutDirty = true;
}

void ToolPageControl::addTool(Tool* tool) { addTool(tool, getPageCount()); }

void ToolPageControl::layoutPage(eng::Layer* page)
{
    const auto& children = page->getChildren();
    float width = getContentSize().width;
    size_t n = children.size();
    for (size_t k = 0; k < n; ++k) {
        eng::Node* child = children[k];
        child->setAnchorPoint(eng::Vec2(0.5f, 0.f));
        // Each child stands in the middle of an equal share of the width: at width 640 with 4
        // children, x is 80, 240, 400 and 560.
        child->setPosition(eng::Vec2((2.f * k + 1.f) * width / (2.f * n), _marginBottom));
    }
}

Tool* ToolPageControl::getTool(int page, int index) const
{
    if (page < 1 || page > getPageCount()) return nullptr;
    const auto& tools = _pageTools[page - 1];
    if (index < 1 || index > static_cast<int>(tools.size())) return nullptr;
    return tools[index - 1];
}

Tool* ToolPageControl::getTool(int page, const std::string& tag) const
{
    if (page < 1 || page > getPageCount()) return nullptr;
    for (Tool* tool : _pageTools[page - 1])
        if (tool->getToolTag() == tag) return tool;
    return nullptr;
}

Tool* ToolPageControl::getTool(const std::string& tag) const
{
    for (const auto& tools : _pageTools)
        for (Tool* tool : tools)
            if (tool->getToolTag() == tag) return tool;
    return nullptr;
}

void ToolPageControl::setPage(int page)
{
    if (page < 1 || page > getPageCount()) return;
    _curPage = page - 1;
    _gliding = false;
    _layoutDirty = true;
}

void ToolPageControl::glideTo(int pageIndex, float seconds)
{
    _curPage = pageIndex;
    float distance = -_pages[pageIndex]->getPositionX();
    _glideLeft = std::fabs(distance);
    _glideDirection = distance < 0 ? -1.f : 1.f;
    _glideSpeed = seconds > 0 ? _glideLeft / seconds : 0;
    _gliding = true;
    // With no distance or no time, update finishes the move here: a speed of 0 makes it take the
    // whole remainder in one step.
    if (_glideLeft <= 0 || seconds <= 0) update(0);
}

void ToolPageControl::scrollToPage(int page, bool callCallback)
{
    if (page < 1 || page > getPageCount()) return;
    // Compared before glideTo, which overwrites _curPage.
    bool changed = page - 1 != _curPage;
    glideTo(page - 1, kGlideTime);
    if (callCallback && changed && _pageChange) _pageChange(page);
}

void ToolPageControl::scrollToPage(int page, float seconds, const PageCallback& fn)
{
    if (page < 1 || page > getPageCount() || seconds < 0) return;
    if (seconds == 0) {
        setPage(page);
        if (fn) fn(page);
        return;
    }
    glideTo(page - 1, seconds);
    // fn and page are captured by value, because the action runs long after this call has
    // returned.
    runAction(eng::Sequence::create(eng::DelayTime::create(seconds), eng::CallFunc::create([fn, page] {
        if (fn) fn(page);
    })));
}

void ToolPageControl::update(float dt)
{
    if (!_gliding) return;
    // Capped at what is left, so a long frame cannot overshoot the page.
    float step = std::min(_glideLeft, _glideSpeed * dt);
    if (_glideSpeed <= 0) step = _glideLeft;
    _glideLeft -= step;
    for (eng::Layer* page : _pages) page->setPositionX(page->getPositionX() + _glideDirection * step);
    if (_glideLeft > 0) return;
    // Exactly on the page, whatever the rounding on the way.
    float width = getContentSize().width;
    for (size_t k = 0; k < _pages.size(); ++k)
        _pages[k]->setPosition((static_cast<float>(k) - _curPage) * width, 0);
    _gliding = false;
    showDots();
}

void ToolPageControl::movePages(float dx)
{
    if (_pages.empty()) return;
    float width = getContentSize().width;
    int n = getPageCount();
    // The pages are all placed from the current one's x, which keeps them exactly one width apart.
    // At width 640, with 3 pages and _curPage 1, p stays between -1280 and 640.
    float p = _pages[_curPage]->getPositionX() + dx;
    // The first page's left edge stays left of the bar's left edge, the last
    // page's right edge right of it.
    p = std::min(p, _curPage * width);
    p = std::max(p, -(n - _curPage) * width);
    for (int k = 0; k < n; ++k) _pages[k]->setPosition(p + (k - _curPage) * width, 0);
}

void ToolPageControl::handleReleaseLogic()
{
    if (_pages.empty()) return;
    float width = getContentSize().width;
    float p = _pages[_curPage]->getPositionX();
    // scrollToPage counts from 1, so _curPage + 2 is the next page and _curPage the one before. At
    // width 640 the turn starts at 64 points off.
    if (p <= -width / 10 && _curPage + 1 < getPageCount())
        scrollToPage(_curPage + 2, true);
    else if (p >= width / 10 && _curPage > 0)
        scrollToPage(_curPage, true);
    else
        glideTo(_curPage, kGlideTime);
}

void ToolPageControl::setIndicate(const std::string& dotImage, const std::string& selectedDotImage)
{
    for (eng::Sprite* dot : _dots) {
        dot->removeFromParent();
        dot->release();
    }
    _dots.clear();
    _showDots = false;
    // Tests that the image loads and gives the size used to space the row. On failure _showDots
    // stays false, so later pages add no dots either.
    eng::Sprite* probe = eng::Sprite::create(dotImage);
    if (!probe) {
        eng::log("not found img:%s", dotImage.c_str());
        return;
    }
    _dotImage = dotImage;
    _selectedDotImage = selectedDotImage;
    _dotSize = probe->getContentSize();
    _showDots = true;
    for (size_t i = 0; i < _pages.size(); ++i) addDot();
    _layoutDirty = true;
}

void ToolPageControl::addDot()
{
    eng::Sprite* dot = eng::Sprite::create(_dotImage);
    if (!dot) {
        eng::log("not found img:%s", _dotImage.c_str());
        return;
    }
    eng::Sprite* selected = eng::Sprite::create(_selectedDotImage);
    if (!selected) {
        eng::log("not found img:%s", _selectedDotImage.c_str());
        // An empty sprite stands in, so that the dot still has a child under the tag showDots
        // looks for.
        selected = eng::Sprite::create();
    }
    selected->setPosition(dot->getContentSize().width / 2, dot->getContentSize().height / 2);
    dot->addChild(selected, 0, kSelectedDotTag);
    dot->retain();
    addChild(dot, 100);
    _dots.push_back(dot);
    _layoutDirty = true;
}

void ToolPageControl::layoutDots()
{
    float width = getContentSize().width;
    float n = static_cast<float>(_dots.size());
    float w = _dotSize.width, h = _dotSize.height;
    // Centre of the first dot, cut to a whole point. At width 640, three dots 20 wide with gaps of
    // 20 make a row of 100, so x is 280, 320 and 360.
    float x = std::trunc((width - (n * w + (n - 1) * kDotGap)) / 2 + w / 2);
    for (eng::Sprite* dot : _dots) {
        dot->setPosition(x, h / 2);
        x += w + kDotGap;
    }
    showDots();
}

void ToolPageControl::showDots()
{
    for (size_t i = 0; i < _dots.size(); ++i)
        if (eng::Node* selected = _dots[i]->getChildByTag(kSelectedDotTag))
            selected->setVisible(static_cast<int>(i) == _curPage);
}

void ToolPageControl::doLayout()
{
    _layoutDirty = false;
    float width = getContentSize().width;
    for (size_t k = 0; k < _pages.size(); ++k) {
        _pages[k]->setContentSize(getContentSize());
        _pages[k]->setPosition((static_cast<float>(k) - _curPage) * width, 0);
    }
    _gliding = false;
    layoutDots();
}

void ToolPageControl::visit(eng::Renderer& renderer, const eng::AffineTransform& parentTransform, uint32_t parentFlags)
{
    // Must come before the base visit, which draws the children where they stand. A hidden bar
    // stays dirty until it is shown.
    if (_layoutDirty && isVisible()) doLayout();
    LayerColor::visit(renderer, parentTransform, parentFlags);
}

bool ToolPageControl::onTouchBegan(eng::Touch* touch)
{
    if (!touch || !isVisibleInTree() || _touchLock) return false;
    eng::Vec2 local = convertToNodeSpace(touch->getLocation());
    const eng::Size& size = getContentSize();
    if (local.x < 0 || local.y < 0 || local.x > size.width || local.y > size.height) return false;
    if (_layoutDirty) doLayout(); // hit tests need the pages where they are drawn
    // Retained before the old one is released, in case both are the same object. A second finger
    // takes the press over: the first no longer matches _touch, and its moves and release are
    // ignored.
    eng::safeRetain(touch);
    eng::safeRelease(_touch);
    _touch = touch;
    _toolHit = false;
    _dragOut = false;
    _swiping = false;
    _travel = 0;
    _swipeRise = 0;
    ToolManager* manager = ToolManager::getInstance();
    manager->setToolInScroll(true);
    _toolHit = manager->toolTouchBegin(touch);
    return true;
}

void ToolPageControl::onTouchMoved(eng::Touch* touch)
{
    if (!touch || touch != _touch) return;
    ToolManager* manager = ToolManager::getInstance();
    eng::Vec2 delta = touch->getDelta();
    if (!_toolHit) {
        manager->setToolInScroll(false);
        if (_pageable) movePages(delta.x);
        return;
    }
    if (_travel <= kTapTravel) {
        // Sums the path, not the distance from the start: 6 points out and 5 back make 11 and pass
        // the limit.
        _travel += delta.length();
        if (_travel <= kTapTravel) {
            manager->toolTouchMove(touch);
            return;
        }
        // Only the move that passes the limit decides: (6, 4) is flat and swipes, (4, 6) is steep
        // and drags, and (5, 5) still counts as flat.
        bool steep = delta.x == 0 || std::fabs(delta.y) > std::fabs(delta.x);
        if (manager->isExecuteMove() || steep || !_pageable) {
            _dragOut = true;
            manager->setToolInScroll(false);
            manager->toolTouchMove(touch);
        } else {
            _swiping = true;
            manager->toolExitUse();
        }
        // Either way the choice is made, so the hold timer must not start the use later on.
        manager->stopExecuteMoveEffect(false);
        return;
    }
    manager->toolTouchMove(touch);
    if (_pageable && !_dragOut) {
        movePages(delta.x);
        // Signed, so going down takes height back: 20 up, 5 down and 15 up reach the 30 that pull
        // the tool out.
        _swipeRise += delta.y;
        if (_swipeRise >= kDragOutRise) {
            _dragOut = true;
            _swiping = false;
            manager->setToolInScroll(false);
            manager->toolEnterUse();
            // The swipe has already shifted the pages, so they go back while the tool leaves.
            glideTo(_curPage, kGlideTime);
        }
    }
}

void ToolPageControl::onTouchEnded(eng::Touch* touch)
{
    if (!touch || touch != _touch) return;
    ToolManager* manager = ToolManager::getInstance();
    manager->setToolInScroll(false);
    if (!_toolHit) {
        handleReleaseLogic();
    } else {
        manager->toolTouchEnd(touch);
        // A dragged-out tool leaves the pages alone; a climb out of a swipe has already sent them
        // back.
        if (!_dragOut) handleReleaseLogic();
    }
    eng::safeRelease(_touch);
    _touch = nullptr;
}
