/*
 * Lets the player drag, pinch and twist one picture with up to two fingers. touchBegan collects
 * the touches, touchMoved drags with one and scales and turns with two, and touchEnded or
 * touchcancel drops them again. A flag shared by all sprites stops a second one from being grabbed
 * meanwhile, so whatever empties the touch list must also clear that flag. Letting go outside the
 * active rectangle runs the delete callback. No touches arrive before setTouchEnable(true).
 */
#include "Classes/nailpreset/core/NailDecoSprite.h"

#include <algorithm>
#include <cmath>

using namespace eng;

bool NailDecoSprite::isHasDecoSelect = false;

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

float angleOf(const Vec2& from, const Vec2& to) { return std::atan2(to.y - from.y, to.x - from.x); }

} // namespace

NailDecoSprite* NailDecoSprite::create(const std::string& file)
{
    return eng::createWith<NailDecoSprite>(file);
}

bool NailDecoSprite::init(const std::string& file)
{
    if (!Sprite::initWithFile(file)) return false;
    initData(file);
    return true;
}

void NailDecoSprite::initData(const std::string& file)
{
    _fileName = file;
    _highlight = Sprite::create(file);
    // The sprite still works without its highlight, which is why later uses test the pointer.
    if (!_highlight) return;
    const Size& s = _highlight->getContentSize();
    _highlight->setPosition(s.width / 2, s.height / 2);
    addChild(_highlight);
    // Drawn after everything of global z 0: above the editor and outside the nail's clip.
    _highlight->setGlobalZOrder(1.0f);
    _highlight->setOpacity(60);
    _highlight->setVisible(false);
}

NailDecoSprite::~NailDecoSprite()
{
    // The listener's lambdas capture this, so the listener must go before the object does.
    setTouchEnable(false);
    // Only a sprite that holds touches may do this: the flag is shared, and clearing it otherwise
    // would end another sprite's grab.
    if (!_touches.empty()) releaseGrab();
}

void NailDecoSprite::onEnter() { Sprite::onEnter(); }

void NailDecoSprite::onExit()
{
    // Off the stage its touches never end here; give the grab up now.
    if (!_touches.empty()) releaseGrab();
    Sprite::onExit();
}

void NailDecoSprite::setTouchEnable(bool enable)
{
    // Old listeners are removed first, so enabling twice still leaves one. The director is looked
    // up without creating it because the destructor also comes through here.
    if (Director* director = Director::getInstanceIfExists())
        director->getEventDispatcher()->removeEventListenersForTarget(this, false);
    _touchListener = nullptr;
    if (!enable) return;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return touchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { touchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { touchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { touchcancel(t, e); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    _touchListener = listener;
}

Rect NailDecoSprite::screenBox() const
{
    Rect box = getBoundingBox();
    if (_parent) box.origin = _parent->convertToWorldSpace(box.origin);
    return box;
}

void NailDecoSprite::recordPinchStart()
{
    const Vec2 a = _touches[0]->getLocation(), b = _touches[1]->getLocation();
    _startDistance = a.distance(b);
    _startScale = getScale();
    _startRotation = getRotation();
    _startAngle = angleOf(a, b);
}

bool NailDecoSprite::touchBegan(Touch* touch, Event* event)
{
    // A hidden ancestor does not stop the listener from being called, so visibility is checked up
    // the tree by hand.
    for (Node* n = _parent; n; n = n->getParent())
        if (!n->isVisible()) return false;

    logDebug("%s : %s", "touchBegan", formatString("pEventTouch->getTouches().size()%lu", 1ul).c_str());
    logDebug("%s : %s", "touchBegan", formatString("touch point count %ld", static_cast<long>(_touches.size())).c_str());

    bool taken = false;
    // The first finger must land on the sprite while no other sprite is held. The second may land
    // anywhere on the screen, which makes small pictures easy to pinch. A third is refused.
    if (_touches.empty()) {
        if (screenBox().containsPoint(touch->getLocation()) && !isHasDecoSelect) {
            isHasDecoSelect = true;
            taken = true;
            _touches.push_back(touch);
            if (_parent) _parent->reorderChild(this, getLocalZOrder());
            if (_highlight) _highlight->setVisible(true);
            if (event) event->stopPropagation();
        }
    } else if (_touches.size() == 1) {
        taken = true;
        if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end()) _touches.push_back(touch);
    }

    // The first finger's point becomes the anchor, so a later pinch scales and turns the picture
    // around the spot that was grabbed. A second finger stores the baseline that touchMoved
    // measures against.
    if (_touches.size() == 1 && taken) anchorAtPoint(touch->getLocation());
    else if (_touches.size() == 2) recordPinchStart();

    logDebug("%s : %s", "touchBegan", formatString("return valeue %d", taken ? 1 : 0).c_str());
    return taken;
}

void NailDecoSprite::touchMoved(Touch* touch, Event*)
{
    if (_touches.size() == 1) {
        setPosition(getPosition() + touch->getDelta());
        return;
    }
    if (_touches.size() != 2) return;
    const Vec2 a = _touches[0]->getLocation(), b = _touches[1]->getLocation();
    // Two touches that started at one point give no ratio: the scale stays.
    if (_startDistance > 0) {
        // Scaled from the baseline, not from the last move, so rounding does not build up.
        // Starting at scale 1 with fingers 100 apart, a distance of 150 gives 1.5 before the
        // limits apply.
        float s = _startScale * a.distance(b) / _startDistance;
        // Written as a negation so that a NaN also falls back to the minimum.
        if (!(s >= _minScale)) s = _minScale;
        if (s > _maxScale) s = _maxScale;
        setScale(s);
    }
    const float angle = angleOf(a, b);
    logDebug("%s : %s", "touchMoved",
             formatString("%f,%f,%f", _startRotation, angle * kDegreesPerRadian, _startAngle).c_str());
    // The finger angle grows counterclockwise and rotation clockwise, so the change is subtracted:
    // from rotation 10, a turn from 0 to 90 degrees gives -80. When the angle wraps at 180 degrees
    // the result shifts by a full turn, which looks the same.
    setRotation(_startRotation - angle * kDegreesPerRadian + _startAngle * kDegreesPerRadian);
}

void NailDecoSprite::touchEnded(Touch* touch, Event*)
{
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it == _touches.end()) return;
    _touches.erase(it);
    // With one finger still down the grab goes on as a plain drag.
    if (!_touches.empty()) return;
    isHasDecoSelect = false;
    const Rect box = screenBox();
    if (_highlight) _highlight->setVisible(false);
    // Any overlap with the active rectangle keeps the sprite; it must be wholly outside to be
    // deleted.
    if (!_activeRect.intersectsRect(box) && _deleteCallback) {
        retain(); // the call-back may remove us
        _deleteCallback(this);
        release();
    }
}

// Ends the grab as touchEnded does, but never deletes, wherever the sprite lies.
void NailDecoSprite::touchcancel(Touch* touch, Event*)
{
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it == _touches.end()) return;
    _touches.erase(it);
    if (!_touches.empty()) return;
    isHasDecoSelect = false;
    if (_highlight) _highlight->setVisible(false);
}

void NailDecoSprite::releaseGrab()
{
    _touches.clear();
    isHasDecoSelect = false;
    if (_highlight) _highlight->setVisible(false);
}

// Anchor and position change together, so the picture stays put on screen. A touch at (25, 60) in
// a 100 by 80 sprite gives the anchor (0.25, 0.75).
void NailDecoSprite::anchorAtPoint(const Vec2& point)
{
    const Vec2 p = convertToNodeSpace(point);
    logDebug("%s : %s", "anchorAtPoint", formatString("%f,%f", p.x, p.y).c_str());
    const Size& s = getContentSize();
    if (s.width <= 0 || s.height <= 0) return;
    setAnchorPoint(Vec2(p.x / s.width, p.y / s.height));
    setPosition(_parent ? _parent->convertToNodeSpace(point) : point);
}

Rect NailDecoSprite::getViewRect()
{
    float sx = 1, sy = 1;
    for (const Node* n = this; n; n = n->getParent()) {
        sx *= n->getScaleX();
        sy *= n->getScaleY();
    }
    Vec2 origin = convertToWorldSpace(Vec2::ZERO);
    float w = getContentSize().width * sx, h = getContentSize().height * sy;
    // A mirrored node has a negative scale and extends left of its origin: x 200 with width -50
    // becomes x 150 with width 50. The height is treated likewise.
    if (w < 0) {
        origin.x += w;
        w = -w;
    }
    if (h < 0) {
        origin.y += h;
        h = -h;
    }
    Rect rect(origin.x, origin.y, w, h);
    logDebug("%s : %s", "getViewRect",
             formatString("%f,%f,%f,%f", rect.origin.x, rect.origin.y, rect.size.width, rect.size.height).c_str());
    return rect;
}
