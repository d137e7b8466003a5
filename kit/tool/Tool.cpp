/*
 * Builds a tool from three stacked sprites, keeps the geometry of the brush sprite, and decides
 * whether a touch lands on the tool. Points are stored as fractions of the brush sprite, so a
 * change of anchor or picture leads back through setResponsePoint to renew the offset in points.
 * The bean lives in the tool and the logic is handed its address, so new data is copied in first
 * and then announced through setData.
 */
#include "kit/tool/Tool.h"

#include "engine/base/Log.h"
#include "engine/event/Touch.h"
#include "engine/scene/Sprite.h"
#include "kit/tool/OperateLogic.h"
#include "kit/tool/ToolManager.h"

#include <algorithm>

Tool* Tool::create(const std::string& defaultImg, const std::string& selectImg, const std::string& useImg)
{
    return eng::createWith<Tool>(&Tool::initWithImages, defaultImg, selectImg, useImg);
}

bool Tool::initWithImages(const std::string& defaultImg, const std::string& selectImg, const std::string& useImg)
{
    if (!Node::init()) return false;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    _normal = eng::Sprite::create();
    _select = eng::Sprite::create();
    _use = eng::Sprite::create();
    if (!_normal || !_select || !_use) return false;
    if (defaultImg.empty()) {
        eng::log("normal image shold not be nullptr!");
        return false;
    }
    _normal->setTexture(defaultImg);
    // The tool takes its size from the normal picture, so the texture must be set first; the
    // centre computed below depends on this size.
    setContentSize(_normal->getContentSize());
    if (!selectImg.empty()) _select->setTexture(selectImg);
    if (!useImg.empty()) _use->setTexture(useImg);
    _use->setAnchorPoint(_dragPoint);
    eng::Vec2 centre(getContentSize().width / 2, getContentSize().height / 2);
    _normal->setPosition(centre);
    _select->setPosition(centre);
    _use->setPosition(centre);
    addChild(_normal, 10);
    addChild(_select, 20);
    addChild(_use, 30);
    _select->setVisible(false);
    _use->setVisible(false);
    return true;
}

Tool::~Tool()
{
    // These are the references the tool took itself; the sprites are held as its children.
    eng::safeRelease(_logic);
    eng::safeRelease(_currentTouch);
    for (eng::Node* child : _hitChildren) child->release();
}

void Tool::setToolTag(const std::string& tag) { _toolTag = tag.empty() ? "tag" : tag; }

void Tool::setDragPoint(const eng::Vec2& point)
{
    _dragPoint = point;
    // The anchor must change before the call below, which reads it back from the sprite to work
    // out the offset.
    if (_use) _use->setAnchorPoint(point);
    setResponsePoint(_responsePoint);
}

void Tool::setResponsePoint(const eng::Vec2& point)
{
    _responsePoint = point;
    eng::Size size = _use ? _use->getContentSize() : eng::Size();
    eng::Vec2 anchor = _use ? _use->getAnchorPoint() : _dragPoint;
    // With the anchor at (0.5, 0.5), a point of (0.1, 0.9) and a 200 by 100 sprite, the offset is
    // (-80, 40).
    _useOffset = eng::Vec2((point.x - anchor.x) * size.width, (point.y - anchor.y) * size.height);
}

void Tool::setLogicData(const ToolBean& bean)
{
    _bean = bean;
    if (_logic) _logic->setData(&_bean);
}

void Tool::refreshLogic(int code)
{
    OperateLogic* logic = ToolManager::getInstance()->getLogic(code);
    if (!logic) return;
    // Retained before the old logic goes, as the factory's object is only autoreleased.
    logic->retain();
    eng::safeRelease(_logic);
    _logic = logic;
    // The node has to be known before setData, whose dataRefresh may put a particle on it.
    _logic->setToolAndNode(this, ToolManager::getInstance()->getParent());
    _logic->setData(&_bean);
}

void Tool::saveOriginPos()
{
    _originDefault = _normal->getPosition();
    _originSelect = _select->getPosition();
    _originUse = _use->getPosition();
}

void Tool::stopToolAction()
{
    stopAllActions();
    _normal->stopAllActions();
    _select->stopAllActions();
    _use->stopAllActions();
}

void Tool::showPressed()
{
    setActionLock(true);
    stopToolAction();
    _select->setVisible(true);
    _use->setVisible(true);
    _normal->setVisible(false);
    // The tool is unlocked on return, whatever the lock was on entry.
    setActionLock(false);
}

void Tool::addSlefChild(eng::Node* node, bool hitTest) { addSlefChild(node, node ? node->getLocalZOrder() : 0, hitTest); }

void Tool::addSlefChild(eng::Node* node, int localZOrder, bool hitTest)
{
    if (!node) return;
    addChild(node, localZOrder);
    // A node is listed once, so its single retain matches the single release in the destructor.
    if (hitTest && std::find(_hitChildren.begin(), _hitChildren.end(), node) == _hitChildren.end()) {
        node->retain();
        _hitChildren.push_back(node);
    }
}

void Tool::setCurrentTouch(eng::Touch* touch)
{
    if (touch == _currentTouch) return;
    eng::safeRetain(touch);
    eng::safeRelease(_currentTouch);
    _currentTouch = touch;
}

void Tool::updateSelectImg(const std::string& file)
{
    if (!file.empty()) _select->setTexture(file);
}

void Tool::updateUseImg(const std::string& file)
{
    if (file.empty()) return;
    _use->setTexture(file);
    // The new picture may differ in size, which changes the offset though the fractions stay the
    // same.
    setResponsePoint(_responsePoint);
}

eng::Vec2 Tool::getReponsePos() const
{
    eng::Size size = _use->getContentSize();
    // A response point of (0.25, 1) on an 80 by 120 sprite is (20, 120) in the sprite's own space,
    // then converted to world space.
    return _use->convertToWorldSpace(eng::Vec2(_responsePoint.x * size.width, _responsePoint.y * size.height));
}

eng::Vec2 Tool::getActionPos() const
{
    eng::Size size = _use->getContentSize();
    return _use->convertToWorldSpace(eng::Vec2(_actionPoint.x * size.width, _actionPoint.y * size.height));
}

void Tool::moveUseTo(const eng::Vec2& worldPoint) { _use->setPosition(convertToNodeSpace(worldPoint)); }

bool Tool::hits(eng::Node* node, const eng::Vec2& world)
{
    eng::Vec2 origin = node->convertToWorldSpace(eng::Vec2(0, 0));
    const eng::Size& size = node->getContentSize();
    return world.x >= origin.x && world.x <= origin.x + size.width && world.y >= origin.y &&
           world.y <= origin.y + size.height;
}

bool Tool::toolTouchBegin(eng::Touch* touch)
{
    // Returning here leaves the current touch as it was, unlike a miss further down.
    if (_actionLock || !_enabled || !touch || !isVisibleInTree()) return false;
    eng::Vec2 world = touch->getLocation();
    auto childHit = [&](int from, int to) -> eng::Node* {
        for (eng::Node* child : _hitChildren) {
            int z = child->getLocalZOrder();
            if (child->getParent() == this && z >= from && z <= to && hits(child, world)) return child;
        }
        return nullptr;
    };
    // The first match wins, from low z to high: children at 0 to 9, then the normal sprite, and so
    // on. Children at exactly 10, 20 or 30, below 0 or above 999 fall in no range and are not hit.
    eng::Node* hit = childHit(0, 9);
    if (!hit && _normal->isVisible() && hits(_normal, world)) hit = _normal;
    if (!hit) hit = childHit(11, 19);
    if (!hit && _select->isVisible() && hits(_select, world)) hit = _select;
    if (!hit) hit = childHit(21, 29);
    // The brush sprite takes no touch while the manager counts this tool as active.
    if (!hit && _use->isVisible() && !ToolManager::getInstance()->isActive(this) && hits(_use, world)) hit = _use;
    if (!hit) hit = childHit(31, 999);
    if (!hit) {
        setCurrentTouch(nullptr);
        return false;
    }
    _hitNode = hit;
    setCurrentTouch(touch);
    return true;
}
