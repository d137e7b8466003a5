/*
 * Keeps a render texture as a child and feeds brush strokes into it. Direct calls and touches both
 * end in paint(), which maps screen points through the inverse of the virtual
 * getCanvasToWorldTransform(), so a subclass can change the mapping in one place. Brush and target
 * settings go to _scribble and count from the next stroke. Nothing can be painted until init() has
 * made the canvas.
 */
#include "kit/scribble/ScribbleNode.h"

#include <cmath>

using namespace eng;

ScribbleNode::ScribbleNode() { _anchorPoint = Vec2(0.5f, 0.5f); }

ScribbleNode::~ScribbleNode()
{
    // The listener's callbacks capture this node, so it must leave the dispatcher before the node
    // is gone; the release pairs with the retain in setTouchEnabled().
    if (_touchListener) {
        if (Director* d = Director::getInstanceIfExists()) d->getEventDispatcher()->removeEventListener(_touchListener);
        _touchListener->release();
    }
    safeRelease(_canvas);
}

ScribbleNode* ScribbleNode::create(const Size& size)
{
    return eng::createWith<ScribbleNode>(size);
}

bool ScribbleNode::init(const Size& size)
{
    if (!Node::init()) return false;
    // Checked before rounding, because lround has no defined result for NaN or infinity.
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) {
        logError("ScribbleNode: no canvas of a size that is not a number");
        return false;
    }
    int w = static_cast<int>(std::lround(size.width));
    int h = static_cast<int>(std::lround(size.height));
    RenderTexture* canvas = RenderTexture::create(w, h);
    if (!canvas) {
        logError("ScribbleNode: cannot make a %dx%d canvas", w, h);
        return false;
    }
    _canvas = canvas;
    // A reference besides the child list's, given back in the destructor, so _canvas stays valid
    // even if the child is removed.
    _canvas->retain();
    // The rounded size is used, so points and canvas pixels match: a width of 99.6 gives 100 for
    // both.
    setContentSize(Size(static_cast<float>(w), static_cast<float>(h)));
    _canvas->setPosition(w / 2.f, h / 2.f);
    addChild(_canvas);
    // Bones and fades act on the node; the painting should follow.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

bool ScribbleNode::useBrush(const std::string& file, Scribble::BrushType type, float scale)
{
    log("Warning: Dot use this function frequently");
    Texture2D* brush = file.empty() ? nullptr : Director::getInstance()->getTextureCache()->addImage(file);
    _scribble.setBrush(brush, type, scale);
    if (!brush) {
        logError("brush is null");
        return false;
    }
    return true;
}

bool ScribbleNode::useTarget(const std::string& file)
{
    Sprite* target = file.empty() ? nullptr : Sprite::create(file);
    if (!target) {
        logError("ScribbleNode: the target '%s' does not load", file.c_str());
        _scribble.setTarget(nullptr);
        return false;
    }
    target->setPosition(_contentSize.width / 2, _contentSize.height / 2);
    _scribble.setTarget(target);
    return true;
}

void ScribbleNode::useTarget(Sprite* target) { _scribble.setTarget(target); }

void ScribbleNode::useTargetColor(const Color4F& color) { _scribble.setTargetColor(color); }

AffineTransform ScribbleNode::getCanvasToWorldTransform() const { return getNodeToWorldTransform(); }

Vec2 ScribbleNode::convertToCanvasSpace(const Vec2& screenPoint) const
{
    return getCanvasToWorldTransform().inverse().apply(screenPoint);
}

void ScribbleNode::paint(const Vec2& from, const Vec2& to)
{
    if (!_canvas) return;
    // One inverse serves both ends, so the whole stroke uses the same placement.
    AffineTransform toCanvas = getCanvasToWorldTransform().inverse();
    _scribble.paint(_canvas, toCanvas.apply(from), toCanvas.apply(to));
}

void ScribbleNode::resetCanvas()
{
    if (!_canvas) return;
    _canvas->clear(0, 0, 0, 0);
    _canvas->setOpacity(255);
    _canvas->setColor(Color3B::WHITE);
}

void ScribbleNode::antiAliasing()
{
    if (_canvas && _canvas->getTexture()) _canvas->getTexture()->setAntiAliasTexParameters();
}

void ScribbleNode::setTouchEnabled(bool on)
{
    // Prevents a second listener, and guarantees the off branch below has one to release.
    if (on == isTouchEnabled()) return;
    EventDispatcher* dispatcher = getEventDispatcher();
    if (!on) {
        dispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
        return;
    }
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event*) {
        if (!isVisibleInTree()) return false;
        Vec2 p = convertToCanvasSpace(touch->getLocation());
        // Edges count as inside. Refusing the touch here also means no moves arrive for it.
        if (p.x < 0 || p.y < 0 || p.x > _contentSize.width || p.y > _contentSize.height) return false;
        paint(touch->getLocation(), touch->getLocation());
        return true;
    };
    // Moves have no bounds check, so a finger may leave the canvas and come back within one
    // stroke.
    listener->onTouchMoved = [this](Touch* touch, Event*) { paint(touch->getPreviousLocation(), touch->getLocation()); };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    listener->retain();
    _touchListener = listener;
}
