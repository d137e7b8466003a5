/*
 * Lays pictures end to end inside a scroll view and lengthens the scrolled area as each is added.
 * initWithFiles builds the scroll view and its container first, then initResources loads the
 * stored files and passes their sprites to addContainerBgChild. _nextX and _nextY are the shared
 * cursor: the coordinate along the strip grows with each picture, while the one across it stays at
 * the container's middle. A picture that cannot be loaded is left out without a gap.
 */
#include "Classes/myComponent/CycleScrollView.h"

#include "kit/util/CMVisibleRect.h"

#include <algorithm>

using namespace eng;

CycleScrollView* CycleScrollView::create(const std::vector<std::string>& files, Direction direction)
{
    return eng::createWith<CycleScrollView>(&CycleScrollView::initWithFiles, files, direction);
}

bool CycleScrollView::initWithFiles(const std::vector<std::string>& files, Direction direction)
{
    if (!LayerColor::initWithColor(Color4B(251, 187, 184, 255))) return false;
    _direction = direction;
    _files = files;
    _visibleSize = Director::getInstance()->getVisibleSize();
    _visibleOrigin = Director::getInstance()->getVisibleOrigin();
    setAnchorPoint(Vec2::ZERO);
    setContentSize(_visibleSize);
    setPosition(Vec2::ZERO);
    initScrollView();
    // initScrollView reports failure by leaving _scrollView null, and initResources uses that
    // pointer without a check.
    if (!_scrollView) return false;
    initResources();
    return true;
}

void CycleScrollView::initScrollView()
{
    Size size = getContentSize();
    _container = LayerColor::create(Color4B(155, 170, 170, 0), size.width, size.height);
    if (!_container) return;
    _container->setAnchorPoint(Vec2::ZERO);
    _container->setPosition(Vec2::ZERO);
    _scrollView = ui::ScrollView::create(size, _container);
    if (!_scrollView) {
        // The container is not kept without the scroll view that would own it.
        _container = nullptr;
        return;
    }
    _scrollView->setDelegate(this);
    _scrollView->setBounceEnabled(true);
    _scrollView->setDirection(isVertical() ? Direction::VERTICAL : Direction::HORIZONTAL);
    _scrollView->setAnchorPoint(Vec2::ZERO);
    _scrollView->setContentSize(size);
    _scrollView->setPosition(Vec2::ZERO);
    addChild(_scrollView);
    resetStrip();
}

void CycleScrollView::resetStrip()
{
    Size size = _container->getContentSize();
    if (isVertical()) {
        _nextX = static_cast<int>(size.width / 2);
        _nextY = 0;
    } else {
        _nextX = 0;
        _nextY = static_cast<int>(size.height / 2);
    }
}

void CycleScrollView::addChildToContainer(Node* node)
{
    if (!node) {
        logError("Assert failed: Child node can not be none!");
        return;
    }
    // The design offset is applied across the strip alone: on a horizontal strip, (100, 200) with
    // an offset of (30, 40) becomes (100, 240).
    Vec2 offset = CMVisibleRect::getDesignOffset();
    Vec2 p = node->getPosition();
    if (isVertical()) p.x += offset.x;
    else p.y += offset.y;
    node->setPosition(p);
    _container->addChild(node);
}

void CycleScrollView::initResources()
{
    // A reload replaces the strip rather than appending a second copy of it.
    for (Sprite* sprite : _stripSprites) sprite->removeFromParent();
    _stripSprites.clear();
    // The container goes back to the visible size before resetStrip reads its middle.
    _scrollView->setInnerContainerSize(getContentSize());
    resetStrip();
    int length = 0;
    for (const std::string& file : _files) {
        // With a visible width of 960 and pictures 400 wide, three load directly, reaching 1200,
        // and the rest asynchronously. create() gets here with _asyncLoad at its default false, so
        // the setting counts from a later call on.
        if (_asyncLoad && static_cast<float>(length) >= _visibleSize.width) {
            retain(); // the picture may arrive after the owner let go of the strip
            Director::getInstance()->getTextureCache()->addImageAsync(file, [this](Texture2D* texture) {
                if (texture) {
                    if (Sprite* sprite = Sprite::createWithTexture(texture)) addContainerBgChild(sprite);
                }
                release();
            });
            continue;
        }
        Sprite* sprite = Sprite::create(file);
        if (!sprite) continue;
        length += static_cast<int>(sprite->getContentSize().width);
        addContainerBgChild(sprite);
    }
    // The load may have changed the container's width, so the end pictures are placed again.
    if (_extraLeft) _extraLeft->setPosition(Vec2(0, static_cast<float>(_nextY)));
    if (_extraRight) _extraRight->setPosition(Vec2(_container->getContentSize().width, static_cast<float>(_nextY)));
}

void CycleScrollView::addContainerBgChild(Node* node)
{
    if (!node) return;
    if (isVertical()) node->setAnchorPoint(Vec2(0.5f, 0));
    else node->setAnchorPoint(Vec2(0, 0.5f));
    node->setPosition(Vec2(static_cast<float>(_nextX), static_cast<float>(_nextY)));
    _container->addChild(node);
    // Other kinds of node added here stay in the container after a reload, as the list holds
    // sprites alone.
    if (auto* sprite = dynamic_cast<Sprite*>(node)) _stripSprites.push_back(sprite);
    // The bounding box includes the node's scale: 400 wide at scale 0.5 moves the cursor by 200.
    Size drawn = node->getBoundingBox().size;
    Size size = _container->getContentSize();
    if (isVertical()) {
        _nextY = static_cast<int>(static_cast<float>(_nextY) + drawn.height);
        size.height = static_cast<float>(_nextY);
    } else {
        _nextX = static_cast<int>(static_cast<float>(_nextX) + drawn.width);
        size.width = static_cast<float>(_nextX);
    }
    _scrollView->setInnerContainerSize(size);
}

void CycleScrollView::addExtraLeft(const std::string& file)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(file);
    if (!texture) return;
    if (!_extraLeft) {
        _extraLeft = Sprite::create();
        _container->addChild(_extraLeft);
    }
    _extraLeft->setTexture(texture);
    // The sprite was created empty, so it needs the texture's full size as its rectangle; its
    // right edge then sits at x 0, just outside the strip.
    _extraLeft->setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
    _extraLeft->setAnchorPoint(Vec2(1, 0.5f));
    _extraLeft->setPosition(Vec2(0, static_cast<float>(_nextY)));
}

void CycleScrollView::addExtraRight(const std::string& file)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(file);
    // A picture that fails to load leaves the earlier one in place.
    if (!texture) return;
    if (!_extraRight) {
        _extraRight = Sprite::create();
        _extraRight->setAnchorPoint(Vec2(0, 0.5f));
        _container->addChild(_extraRight);
    }
    _extraRight->setTexture(texture);
    _extraRight->setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
    _extraRight->setPosition(Vec2(_container->getContentSize().width, static_cast<float>(_nextY)));
}
