/*
 * Shows pages side by side in a strip that the user drags or that glides to a page, with optional
 * dots. Adding items or choosing a page sets _needLayout, and the next visit lays the pages out
 * around _curPageIndex, whose page stands at x 0. Touches either tap an item, reported through
 * _itemClickDelegate, or drag the pages; the release picks a page, and scrollToPage stores a
 * distance that update() works off frame by frame. _pages and _pageItems share their indexes,
 * which start at 0, while addItem, setPage, getItem and the timed scrollToPage count pages from 1.
 */
#include "Classes/myComponent/PageViewer.h"

#include <algorithm>
#include <cmath>

using namespace eng;

namespace {

constexpr float kDotGap = 20;
constexpr float kTapSlop = 10;
constexpr uint8_t kPressedOpacity = 127;

} // namespace

PageViewer* PageViewer::create(float height)
{
    return eng::createWith<PageViewer>(&PageViewer::initPages, height);
}

bool PageViewer::initPages(float height)
{
    if (!LayerColor::initWithColor(Color4B(255, 255, 0, 0))) return false;
    setContentSize(Size(Director::getInstance()->getVisibleSize().width, height));
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return maskTouchBegin(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { maskTouchMove(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { maskTouchEnd(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { maskTouchEnd(t, e); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

PageViewer::~PageViewer()
{
    // Each release matches the one retain made when the dot, item or page was stored.
    for (Sprite* dot : _dots) dot->release();
    for (auto& items : _pageItems)
        for (Node* item : items) item->release();
    for (Layer* page : _pages) page->release();
}

Layer* PageViewer::createPage()
{
    Layer* page = Layer::create();
    page->setContentSize(getContentSize());
    // Placed by its lower-left corner; the boundary sums count from its centre.
    page->setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(page, 0);
    addDot();
    return page;
}

void PageViewer::addItem(Node* item)
{
    if (!item) return;
    Layer* page = createPage();
    page->retain();
    _pages.push_back(page);
    _pageItems.emplace_back();
    addItemToPage(item, page);
}

void PageViewer::addItem(Node* item, int page)
{
    // With two pages, page 3 is out of range and the item gets a new page of its own.
    if (page >= 1 && page <= getPageCount()) addItemToPage(item, _pages[static_cast<size_t>(page - 1)]);
    else addItem(item);
}

void PageViewer::addItemToPage(Node* item, Layer* page)
{
    if (!item || !page) return;
    auto at = std::find(_pages.begin(), _pages.end(), page);
    if (at == _pages.end()) return;
    // The strip does the hit test.
    if (auto* widget = dynamic_cast<ui::Widget*>(item)) widget->setTouchEnabled(false);
    page->addChild(item);
    item->retain();
    _pageItems[static_cast<size_t>(at - _pages.begin())].push_back(item);

    const auto& children = page->getChildren();
    // Items share the width equally and are placed anew with each addition: three on a page 600
    // wide give a slot of 100 and centres at 100, 300 and 500.
    const float slot = page->getContentSize().width / (2.f * static_cast<float>(children.size()));
    for (size_t i = 0; i < children.size(); ++i) {
        Node* child = children[i];
        child->setIgnoreAnchorPointForPosition(false);
        child->setAnchorPoint(Vec2(0.5f, 0));
        child->setPosition(2.f * static_cast<float>(i) * slot + slot, _itemPosY);
    }
    if (_pages.size() > 1) _scrollable = true;
    _needLayout = true;
}

void PageViewer::setIndicate(const std::string& dotImage, const std::string& markImage)
{
    Sprite* probe = Sprite::create(dotImage);
    if (!probe) {
        log("not found img:%s", dotImage.c_str());
        return;
    }
    _dotImage = dotImage;
    _dotMarkImage = markImage;
    _dotWidth = probe->getContentSize().width;
    _dotHeight = probe->getContentSize().height;
    _showDots = true;
    // Pages made before this call have no dots yet, as addDot returns early while _showDots is
    // false.
    for (size_t i = 0; i < _pages.size(); ++i) addDot();
    _needLayout = true;
}

void PageViewer::addDot()
{
    if (!_showDots) return;
    Sprite* dot = Sprite::create(_dotImage);
    if (!dot) return;
    addChild(dot, 100);
    Sprite* mark = Sprite::create(_dotMarkImage);
    if (!mark) {
        log("not found img:%s", _dotMarkImage.c_str());
        // An empty sprite takes the mark's place, so the dot is still stored and the later dots
        // keep their indexes.
        mark = Sprite::create();
    }
    mark->setPosition(_dotWidth / 2, _dotHeight / 2);
    dot->addChild(mark, 0, kDotMarkTag);
    dot->retain();
    _dots.push_back(dot);
}

void PageViewer::setPage(int page)
{
    // Below the first page means the first.
    _curPageIndex = std::max(page - 1, 0);
    // The upper limit is applied at layout: with three pages, setPage(9) stores 8, and
    // updateAllPagesPosition brings it down to 2.
    _needLayout = true;
}

void PageViewer::scrollToPage(int index, bool)
{
    if (index < 0 || index >= getPageCount()) return;
    _curPageIndex = index;
    // A page at rest stands at x 0, so the way there is its own position negated: the next page at
    // 600 gives -600 and direction 0, to the left. The speed stays positive; the direction carries
    // the sign.
    _scrollDistance = -_pages[static_cast<size_t>(index)]->getPositionX();
    _scrollSpeed = std::fabs(_scrollDistance) / kTurnDuration;
    _scrollDirection = _scrollDistance > 0 ? 1 : 0;
    _autoScrolling = true;
}

void PageViewer::scrollToPage(int page, float duration, const std::function<void(int)>& callback)
{
    if (page < 1 || page > getPageCount() || duration < 0) return;
    // Zero would be a division by zero in the speed below, so the page is set without a glide and
    // the callback runs at once, before the layout.
    if (duration == 0) {
        setPage(page);
        if (callback) callback(page);
        return;
    }
    _curPageIndex = page - 1;
    _scrollDistance = -_pages[static_cast<size_t>(_curPageIndex)]->getPositionX();
    _scrollSpeed = std::fabs(_scrollDistance) / duration;
    _scrollDirection = _scrollDistance > 0 ? 1 : 0;
    _autoScrolling = true;
    // The callback follows its own delay rather than the end of the glide, and may be null.
    runAction(Sequence::create(DelayTime::create(duration), CallFunc::create([callback, page]() {
        if (callback) callback(page);
    })));
}

bool PageViewer::maskTouchBegin(Touch* touch, Event*)
{
    if (!isVisibleInTree()) return false;
    const Vec2 p = convertToNodeSpace(touch->getLocation());
    if (!Rect(Vec2::ZERO, getContentSize()).containsPoint(p)) return false;
    _touchedItem = isTouchItem(p);
    if (_touchedItem) _touchedItem->setOpacity(kPressedOpacity);
    return true;
}

void PageViewer::maskTouchMove(Touch* touch, Event*)
{
    if (_touchedItem) {
        // The slop is compared with one move step, not with the distance from the start. A larger
        // step ends the press, and the touch is a drag from then on.
        if (std::fabs(touch->getLocation().x - touch->getPreviousLocation().x) <= kTapSlop) return;
        _touchedItem->setOpacity(255);
        _touchedItem = nullptr;
    }
    if (_scrollable) handleMoveLogic(touch);
}

void PageViewer::maskTouchEnd(Touch* touch, Event*)
{
    Node* item = _touchedItem;
    _touchedItem = nullptr;
    if (item) item->setOpacity(255);
    if (item && _itemClickDelegate) {
        int page = _curPageIndex;
        int index = getPageItemIndex(page, item);
        // A tap during a glide may land on a neighbour of the current page.
        for (int i = 0; index < 0 && i < getPageCount(); ++i) {
            index = getPageItemIndex(i, item);
            page = i;
        }
        _itemClickDelegate(item, page, index);
        // A reported tap does not move the pages; without a delegate the release is handled like
        // that of a drag.
        return;
    }
    handleReleaseLogic(touch, true);
}

Node* PageViewer::isTouchItem(const Vec2& point)
{
    // Also keeps std::clamp valid, as its upper bound would be -1 with no pages.
    if (_pages.empty()) return nullptr;
    // Each page's items are tested in that page's own space, so a page that is
    // gliding (or dragged) is hit where it is drawn; the current page first.
    const Vec2 world = convertToWorldSpace(point);
    const int cur = std::clamp(_curPageIndex, 0, getPageCount() - 1);
    std::vector<int> order{cur};
    for (int i = 0; i < getPageCount(); ++i)
        if (i != cur) order.push_back(i);
    for (int i : order) {
        Layer* page = _pages[static_cast<size_t>(i)];
        const Vec2 inPage = page->convertToNodeSpace(world);
        for (Node* item : _pageItems[static_cast<size_t>(i)])
            if (item->getBoundingBox().containsPoint(inPage)) return item;
    }
    return nullptr;
}

int PageViewer::getPageItemIndex(int page, Node* item) const
{
    if (page < 0 || page >= getPageCount()) return -1;
    const auto& items = _pageItems[static_cast<size_t>(page)];
    auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

float PageViewer::getLeftBoundary(Node* page) const
{
    // A page 600 wide at x 0 has the boundaries -300 and 300 here, although it is drawn from 0 to
    // 600.
    return page->getPositionX() - page->getAnchorPoint().x * page->getContentSize().width;
}

float PageViewer::getRightBoundary(Node* page) const { return getLeftBoundary(page) + page->getContentSize().width; }

void PageViewer::movePages(float dx)
{
    for (Layer* page : _pages) page->setPositionX(page->getPositionX() + dx);
}

void PageViewer::handleMoveLogic(Touch* touch)
{
    const float dx = touch->getLocation().x - touch->getPreviousLocation().x;
    if (dx < 0) _dragDirection = 0;
    else if (dx > 0) _dragDirection = 1;
    scrollPages(dx);
}

bool PageViewer::scrollPages(float dx)
{
    // The end pages are null until the first layout.
    if (_pages.empty() || !_firstPage || !_lastPage) return false;
    // The drag stops with the last page half a width out: at x -250 its right boundary is 50, so a
    // step of -80 is cut to -50 and the page ends at -300.
    if (_dragDirection == 0 && getRightBoundary(_lastPage) + dx <= 0) {
        movePages(0 - getRightBoundary(_lastPage));
        return false;
    }
    if (_dragDirection == 1 && getLeftBoundary(_firstPage) + dx >= 0) {
        movePages(0 - getLeftBoundary(_firstPage));
        return false;
    }
    movePages(dx);
    return true;
}

void PageViewer::handleReleaseLogic(Touch*, bool turn)
{
    if (_pages.empty()) return;
    _curPageIndex = std::clamp(_curPageIndex, 0, getPageCount() - 1);
    const float x = _pages[static_cast<size_t>(_curPageIndex)]->getPositionX();
    // A tenth of the width decides: at 600 wide, x -60 turns to the next page and -59 glides back.
    // At either end the current page is chosen again.
    const float t = getContentSize().width / 10;
    if (turn && x <= -t) {
        if (_curPageIndex + 1 < getPageCount()) scrollToPage(_curPageIndex + 1, true);
        else scrollToPage(_curPageIndex, false);
    } else if (turn && x >= t) {
        if (_curPageIndex > 0) scrollToPage(_curPageIndex - 1, true);
        else scrollToPage(_curPageIndex, false);
    } else {
        scrollToPage(_curPageIndex, false);
    }
}

void PageViewer::autoScroll(float dt)
{
    const float step = _scrollSpeed * dt;
    if (_scrollDirection == 1) {
        if (_scrollDistance - step > 0) {
            _scrollDistance -= step;
            scrollPages(step);
        } else {
            scrollPages(_scrollDistance);
            _scrollDistance = 0;
            _autoScrolling = false;
        }
    } else {
        // With -100 to go and steps of 40 the pages move 40, 40 and then the last 20, so the page
        // lands on x 0 and does not overshoot.
        if (_scrollDistance + step < 0) {
            _scrollDistance += step;
            scrollPages(-step);
        } else {
            scrollPages(_scrollDistance);
            _scrollDistance = 0;
            _autoScrolling = false;
        }
    }
    // The dots change when the glide is over, not while it runs.
    if (!_autoScrolling) pageTurningEvent();
}

void PageViewer::pageTurningEvent() { setSelected(_curPageIndex); }

void PageViewer::update(float dt)
{
    if (_autoScrolling) autoScroll(dt);
}

void PageViewer::onEnter()
{
    LayerColor::onEnter();
    scheduleUpdate();
}

void PageViewer::visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags)
{
    // Layout waits for the next visit while visible, so several changes cost one layout; it comes
    // before the base visit, which draws the children at their new places.
    if (_needLayout && isVisible()) doLayout();
    LayerColor::visit(renderer, parentTransform, parentFlags);
}

void PageViewer::doLayout()
{
    // Comes first, as it clamps _curPageIndex, which updateIndicate then uses for the dots.
    updateAllPagesPosition();
    updateAllPagesSize();
    updateBoundaryPages();
    updateIndicate();
    _needLayout = false;
}

void PageViewer::updateAllPagesPosition()
{
    if (_pages.empty()) {
        _curPageIndex = 0;
        return;
    }
    _curPageIndex = std::clamp(_curPageIndex, 0, getPageCount() - 1);
    // With page 1 current and a width of 600, pages 0 to 2 stand at -600, 0 and 600.
    const float w = getContentSize().width;
    for (size_t i = 0; i < _pages.size(); ++i)
        _pages[i]->setPosition(static_cast<float>(static_cast<int>(i) - _curPageIndex) * w, 0);
}

void PageViewer::updateAllPagesSize()
{
    for (Layer* page : _pages) page->setContentSize(getContentSize());
}

void PageViewer::updateBoundaryPages()
{
    _firstPage = _pages.empty() ? nullptr : _pages.front();
    _lastPage = _pages.empty() ? nullptr : _pages.back();
}

void PageViewer::updateIndicate()
{
    if (!_showDots) return;
    const float n = static_cast<float>(_dots.size());
    // Centres the row: three dots 10 wide with gaps of 20 take 70, so on a width of 600 their
    // centres are 270, 300 and 330.
    float x = (getContentSize().width - (n * _dotWidth + (n - 1) * kDotGap)) / 2 + _dotWidth / 2;
    for (Sprite* dot : _dots) {
        dot->setPosition(x, _dotHeight / 2);
        x += _dotWidth + kDotGap;
    }
    setSelected(_curPageIndex);
}

void PageViewer::setSelected(int index)
{
    if (!_showDots) return;
    for (size_t i = 0; i < _dots.size(); ++i)
        if (Node* mark = _dots[i]->getChildByTag(kDotMarkTag)) mark->setVisible(static_cast<int>(i) == index);
}

Node* PageViewer::getItem(int page, int item) const
{
    if (page < 1 || page > getPageCount()) return nullptr;
    const auto& items = _pageItems[static_cast<size_t>(page - 1)];
    if (item < 1 || item > static_cast<int>(items.size())) return nullptr;
    return items[static_cast<size_t>(item - 1)];
}

float PageViewer::getPositionXByIndex(int index) const
{
    // The resting place of a page, by the same rule as updateAllPagesPosition; a glide in progress
    // is not counted in.
    return getContentSize().width * static_cast<float>(index - _curPageIndex);
}

void PageViewer::loadItemConfig(const std::string&, std::vector<std::vector<std::string>>& items) { items.clear(); }
