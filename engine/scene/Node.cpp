/*
 * Keeps the scene tree: parents retain their children, order them for drawing, pass opacity and
 * colour down and build the transforms. Entering and leaving the stage runs through the tree by
 * onEnter() and onExit(), which resume and pause the node's timers, actions and listeners held by
 * the director's managers. Setters mark cached state dirty, and it is rebuilt on the next read or
 * visit. visit() sorts the children, then draws those with negative z, the node itself and the
 * rest.
 */
#include "engine/scene/Node.h"

#include "engine/action/Action.h"
#include "engine/action/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Touch.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"

#include <algorithm>

namespace eng {

// One counter for all nodes, raised on each insert or reorder, so siblings with equal z have a
// definite order.
static unsigned s_globalOrderOfArrival = 1;

Node::Node() = default;

Node::~Node()
{
    // A child may outlive this node if someone else retains it, so its parent pointer is cleared
    // before the release.
    for (Node* child : _children) {
        child->_parent = nullptr;
        child->release();
    }
    _children.clear();
    safeRelease(_userObject);
    safeRelease(_glProgram);
    // Does not create a director: a node destroyed after the director has gone must not bring it
    // back. While there is one, its managers are told to forget this node, because the update
    // timer, for one, holds a bare pointer to it.
    Director* d = Director::getInstanceIfExists();
    if (d) {
        d->getActionManager()->removeAllActionsFromTarget(this);
        d->getScheduler()->unscheduleAllForTarget(this);
        d->getEventDispatcher()->removeEventListenersForTarget(this);
    }
}

Node* Node::create() { return createWith<Node>(); }

bool Node::init() { return true; }

Scheduler* Node::getScheduler() const { return Director::getInstance()->getScheduler(); }
ActionManager* Node::getActionManager() const { return Director::getInstance()->getActionManager(); }
EventDispatcher* Node::getEventDispatcher() const { return Director::getInstance()->getEventDispatcher(); }

// ---------------------------------------------------------------------------
// Children

void Node::addChild(Node* child) { addChild(child, child ? child->_localZOrder : 0, child ? child->_tag : INVALID_TAG); }

// Keeps the child's own tag. A null child is passed on and reported by the full overload.
void Node::addChild(Node* child, int localZOrder) { addChild(child, localZOrder, child ? child->_tag : INVALID_TAG); }

void Node::addChild(Node* child, int localZOrder, int tag)
{
    if (!child) {
        logWarn("Node::addChild: child is null");
        return;
    }
    // A node has one parent at a time. To move it, remove it from the old parent first; here it is
    // left where it is.
    if (child->_parent) {
        logError("Node::addChild: child already has a parent : ERROR in Node::addChild");
        return;
    }
    if (child == this) return;
    // Set before the insert, because onEnter may run inside insertChild() and can then already
    // read the tag.
    child->_tag = tag;
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (!child) {
        logWarn("Node::addChild: child is null");
        return;
    }
    if (child->_parent) {
        logError("Node::addChild: child already has a parent : ERROR in Node::addChild");
        return;
    }
    // Set before the insert for the same reason as a tag; the child's tag stays as it was.
    child->_name = name;
    insertChild(child, localZOrder);
}

void Node::insertChild(Node* child, int z)
{
    // Retained before anything else: this is the parent's own reference, given back by
    // autorelease() on removal or by release() in the destructor.
    child->retain();
    _children.push_back(child);
    child->_localZOrder = z;
    child->_orderOfArrival = s_globalOrderOfArrival++;
    child->_parent = this;
    // The child is only appended here. Sorting waits for the next visit or search, so adding many
    // children costs one sort.
    _reorderChildDirty = true;
    // The inherited opacity and colour are worked out before onEnter(), so the child's own
    // start-up code sees its final values.
    if (_cascadeOpacity) child->updateDisplayedOpacity(_displayedOpacity);
    if (_cascadeColor) child->updateDisplayedColor(_displayedColor);
    // Under a parent that is not running the child waits, and enters later with the parent's
    // onEnter().
    if (_running) {
        child->onEnter();
        // A child added after the transition finished gets that notice at once.
        if (_transitionFinished) child->onEnterTransitionDidFinish();
    }
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (!child) return;
    // A node that is not a direct child is ignored without a log line.
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end()) return;
    detachChild(child, static_cast<size_t>(it - _children.begin()), cleanup);
}

void Node::detachChild(Node* child, size_t index, bool doCleanup)
{
    // The order matters: the child leaves the stage and is cleaned up while _parent is still set,
    // so its call-backs can still reach the parent.
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup, actions and timers remain, paused by onExit(), and go on if the node is
    // added again.
    if (doCleanup) child->cleanup();
    child->_parent = nullptr;
    _children.erase(_children.begin() + static_cast<long>(index));
    // Deferred: the child may be removing itself from inside its own call-back.
    child->autorelease();
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
    else logDebug("Node::removeChildByTag: no child with tag %d", tag);
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    std::vector<Node*> old;
    // The list is emptied before any call-back runs. Children that a call-back adds land in the
    // new list and are not removed by this loop.
    old.swap(_children);
    for (Node* child : old) {
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->_parent = nullptr;
        child->autorelease();
    }
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup)
{
    // Does nothing for a node without a parent. The parent's reference is dropped later through
    // autorelease(), which is why a node may call this on itself.
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::reorderChild(Node* child, int localZOrder)
{
    if (!child || child->_parent != this) return;
    // A new arrival number puts the child above siblings of the same z, so calling this with an
    // unchanged z still brings it to the front of its group.
    child->_orderOfArrival = s_globalOrderOfArrival++;
    child->_localZOrder = localZOrder;
    _reorderChildDirty = true;
}

void Node::setLocalZOrder(int z)
{
    // Unlike reorderChild(), setting the same z leaves the order among equals alone. With a parent
    // the change goes through it, so that its list is marked for sorting.
    if (_localZOrder == z) return;
    if (_parent) _parent->reorderChild(this, z);
    else _localZOrder = z;
}

void Node::sortAllChildren()
{
    // Lower z comes first and earlier arrival breaks ties: z 0, -1, 0 with arrivals 5, 6, 7 sorts
    // to 6, 5, 7.
    std::stable_sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        if (a->_localZOrder != b->_localZOrder) return a->_localZOrder < b->_localZOrder;
        return a->_orderOfArrival < b->_orderOfArrival;
    });
    _reorderChildDirty = false;
}

void Node::sortChildrenIfNeeded()
{
    if (_reorderChildDirty) sortAllChildren();
}

Node* Node::getChildByTag(int tag) const
{
    // Looks at direct children only and returns the first match in list order, which can change
    // after a sort when tags repeat.
    for (Node* c : _children)
        if (c->_tag == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    for (Node* c : _children)
        if (c->_name == name) return c;
    return nullptr;
}

Node* Node::findDescendantByName(const std::string& name) const
{
    // Sorted first, so that among equal names the result follows the children's z order and not
    // the order of adding. The cast is needed because sorting changes the list.
    const_cast<Node*>(this)->sortChildrenIfNeeded();
    for (Node* c : _children) {
        if (c->_name == name) return c;
        // Depth first: the whole subtree of one child is searched before its next sibling.
        if (Node* d = c->findDescendantByName(name)) return d;
    }
    return nullptr;
}

Scene* Node::getScene() const
{
    const Node* n = this;
    while (n->_parent) n = n->_parent;
    // The topmost ancestor counts only if it is a Scene; a node in a detached tree gets null.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::setUserObject(Ref* obj) { assignRetained(_userObject, obj); }

// ---------------------------------------------------------------------------
// Geometry

void Node::setPosition(const Vec2& p)
{
    _position = p;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& p)
{
    _anchorPoint = p;
    markTransformDirty();
}

void Node::setContentSize(const Size& s)
{
    // The anchor in points enters the transform, so a resize must mark it dirty as well as a move.
    _contentSize = s;
    markTransformDirty();
}

void Node::setScale(float s)
{
    _scaleX = _scaleY = s;
    markTransformDirty();
}

void Node::setScale(float sx, float sy)
{
    _scaleX = sx;
    _scaleY = sy;
    markTransformDirty();
}

void Node::setScaleX(float s)
{
    _scaleX = s;
    markTransformDirty();
}

void Node::setScaleY(float s)
{
    _scaleY = s;
    markTransformDirty();
}

void Node::setRotation(float deg)
{
    _rotation = deg;
    markTransformDirty();
}

void Node::setSkewX(float deg)
{
    _skewX = deg;
    markTransformDirty();
}

void Node::setSkewY(float deg)
{
    _skewY = deg;
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore)
{
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

AffineTransform Node::getNodeToParentTransform() const
{
    // Setters only raise the flag, so several changes between two reads cost one rebuild. The
    // result is cached from within a const method.
    if (!_transformDirty) return _transform;
    Vec2 anchor = getAnchorPointInPoints();
    float x = _position.x, y = _position.y;
    if (_ignoreAnchorPointForPosition) {
        // The position now places the box's corner rather than its anchor point. Scale and
        // rotation still turn about the anchor.
        x += anchor.x;
        y += anchor.y;
    }
    float cr = 1, sr = 0; // most nodes never turn: no trigonometry for them
    if (_rotation != 0) {
        // Negated because the usual formula turns anticlockwise. At 90 degrees cr is 0 and sr is
        // -1, so the node's x axis points down.
        float rad = -degreesToRadians(_rotation);
        cr = std::cos(rad);
        sr = std::sin(rad);
    }
    // Rotation (clockwise for positive degrees) and scale about the anchor.
    AffineTransform rs;
    rs.a = cr * _scaleX;
    rs.b = sr * _scaleX;
    rs.c = -sr * _scaleY;
    rs.d = cr * _scaleY;
    AffineTransform t = rs;
    if (_skewX != 0 || _skewY != 0) {
        AffineTransform skew;
        skew.c = std::tan(degreesToRadians(_skewX));
        skew.b = std::tan(degreesToRadians(_skewY));
        // In a product the right-hand transform acts first, so the node is scaled and turned, then
        // skewed.
        t = skew * rs;
    }
    // Taken while the translation is still zero; it shows where scale, turn and skew move the
    // anchor. With position (100, 50), anchor (10, 20) and scale 2, off is (20, 40) and the
    // translation is (80, 10), which maps the anchor back to (100, 50).
    Vec2 off = t.apply(anchor);
    t.tx = x - off.x;
    t.ty = y - off.y;
    _transform = t;
    _transformDirty = false;
    return _transform;
}

AffineTransform Node::getNodeToWorldTransform() const
{
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor goes on the left, as it acts after its child. A node at (5, 5) in a parent at
    // (100, 0), both unscaled with zero anchors, ends up moved by (105, 5).
    for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const
{
    // Measured from the anchor instead of the box's corner: a world point exactly on the anchor
    // gives (0, 0).
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const
{
    // The reverse of convertToNodeSpaceAR(): the anchor is added back before the node's transform
    // is applied.
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const { return convertToNodeSpace(touch->getLocation()); }

Vec2 Node::convertTouchToNodeSpaceAR(const Touch* touch) const { return convertToNodeSpaceAR(touch->getLocation()); }

Rect Node::getBoundingBox() const
{
    Rect r(0, 0, _contentSize.width, _contentSize.height);
    // The box is in the parent's coordinates, so compare it only with boxes of siblings or points
    // in that space.
    return getNodeToParentTransform().applyToRect(r);
}

// ---------------------------------------------------------------------------
// Appearance

bool Node::isVisibleInTree() const
{
    // One hidden ancestor is enough to hide a node, as visit() skips the whole subtree.
    for (const Node* n = this; n; n = n->_parent)
        if (!n->_visible) return false;
    return true;
}

void Node::setOpacity(uint8_t opacity)
{
    // The asked-for value is kept apart from the displayed one, so it is not lost when a parent
    // fades out and in again.
    _realOpacity = opacity;
    uint8_t parentOpacity = 255;
    // A parent that does not cascade counts as fully opaque.
    if (_parent && _parent->_cascadeOpacity) parentOpacity = _parent->_displayedOpacity;
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // The product is an int, so it does not overflow; the division drops the fraction: 128 under
    // 128 gives 64.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255);
    if (_cascadeOpacity)
        for (Node* c : _children) c->updateDisplayedOpacity(_displayedOpacity);
}

void Node::setColor(const Color3B& color)
{
    _realColor = color;
    Color3B parentColor = Color3B::WHITE;
    // White is the neutral value here: multiplying by 255 and dividing by 255 leaves the node's
    // own colour.
    if (_parent && _parent->_cascadeColor) parentColor = _parent->_displayedColor;
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parent)
{
    // Each channel is scaled by the parent's: 200 under 100 gives 78.
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parent.r / 255);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parent.g / 255);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parent.b / 255);
    if (_cascadeColor)
        for (Node* c : _children) c->updateDisplayedColor(_displayedColor);
}

void Node::setCascadeOpacityEnabled(bool on)
{
    if (_cascadeOpacity == on) return;
    _cascadeOpacity = on;
    // Turning it on pushes the current value down the tree. Turning it off gives the children a
    // neutral parent value, which removes what they had inherited.
    if (on) updateCascadeOpacity();
    else
        for (Node* c : _children) c->updateDisplayedOpacity(255);
}

void Node::setCascadeColorEnabled(bool on)
{
    if (_cascadeColor == on) return;
    _cascadeColor = on;
    if (on) updateCascadeColor();
    else
        for (Node* c : _children) c->updateDisplayedColor(Color3B::WHITE);
}

void Node::updateCascadeOpacity()
{
    uint8_t parentOpacity = 255;
    if (_parent && _parent->_cascadeOpacity) parentOpacity = _parent->_displayedOpacity;
    // The sum is the same as in setOpacity(), with the node's own opacity left as it is.
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateCascadeColor()
{
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->_cascadeColor) parentColor = _parent->_displayedColor;
    updateDisplayedColor(parentColor);
}

void Node::setGLProgram(GLProgram* program) { assignRetained(_glProgram, program); }

// ---------------------------------------------------------------------------
// Life cycle

void Node::onEnter()
{
    // Set before the children enter, so a child added by a call-back during the loop is entered by
    // insertChild(). It is not in the copy, so it does not enter twice.
    _running = true;
    // Copy: children may be added or removed by their own onEnter.
    auto children = _children;
    // The extra references keep each copied child alive until its turn, even if a sibling's
    // call-back removes it. The parent check below then skips it.
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        if (c->_parent == this) c->onEnter();
        c->release();
    }
    // Children enter first; only then do this node's own timers, actions and listeners start, and
    // the call-back finds the subtree entered.
    resume();
    if (_onEnterCallback) _onEnterCallback();
}

void Node::onEnterTransitionDidFinish()
{
    // Raised before the loop so that children added during it get the notice from insertChild().
    // onExit() clears it for the next entry.
    _transitionFinished = true;
    auto children = _children;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        if (c->_parent == this) c->onEnterTransitionDidFinish();
        c->release();
    }
}

void Node::onExitTransitionDidStart()
{
    auto children = _children;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        if (c->_parent == this) c->onExitTransitionDidStart();
        c->release();
    }
}

void Node::onExit()
{
    // Runs while the node still counts as running and before anything is paused. The children
    // leave after their parent, the reverse of onEnter().
    if (_onExitCallback) _onExitCallback();
    pause();
    _running = false;
    _transitionFinished = false;
    auto children = _children;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        if (c->_parent == this) c->onExit();
        c->release();
    }
}

void Node::cleanup()
{
    // Actions and timers are removed for the whole subtree, not just paused, so they must be set
    // up again if the node is reused.
    stopAllActions();
    unscheduleAllCallbacks();
    // Listeners stay registered, paused since onExit; they resume if the node enters again.
    auto children = _children;
    for (Node* c : children) c->cleanup();
}

void Node::pause()
{
    // Touches this node alone. Children are paused by their own onExit(), so calling this directly
    // leaves them running.
    getScheduler()->pauseTarget(this);
    getActionManager()->pauseTarget(this);
    getEventDispatcher()->pauseEventListenersForTarget(this);
}

void Node::resume()
{
    // The counterpart of pause(), also for this node alone; onEnter() calls it, which starts
    // whatever was set up before the node was on stage.
    getScheduler()->resumeTarget(this);
    getActionManager()->resumeTarget(this);
    getEventDispatcher()->resumeEventListenersForTarget(this);
}

// ---------------------------------------------------------------------------
// Actions and timers

Action* Node::runAction(Action* action)
{
    if (!action) return nullptr;
    // A node that is not running gets its action paused, so an action may be given before the node
    // is added and starts when it enters.
    getActionManager()->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() { getActionManager()->removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { getActionManager()->removeAction(action); }
void Node::stopActionByTag(int tag) { getActionManager()->removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { getActionManager()->removeAllActionsByTag(tag, this); }
Action* Node::getActionByTag(int tag) { return getActionManager()->getActionByTag(tag, this); }
size_t Node::getNumberOfRunningActions() const { return getActionManager()->getNumberOfRunningActionsInTarget(this); }

void Node::scheduleUpdate()
{
    // The lambda holds a bare this, so the timer must not outlive the node; the destructor removes
    // it.
    getScheduler()->scheduleUpdate(this, 0, !_running, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { getScheduler()->unscheduleUpdate(this); }

void Node::schedule(const std::function<void(float)>& callback, const std::string& key)
{
    // The shorter overloads all end in the full one below, with no delay and no end.
    schedule(callback, 0.f, kRepeatForever, 0.f, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key)
{
    schedule(callback, interval, kRepeatForever, 0.f, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned repeat, float delay,
                    const std::string& key)
{
    // Like actions, a timer set on a node off stage starts paused and waits for onEnter().
    getScheduler()->schedule(callback, this, interval, repeat, delay, !_running, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key)
{
    // A repeat count of 0 gives no calls after the first. The key is what unschedule() needs to
    // cancel it before it fires.
    getScheduler()->schedule(callback, this, 0.f, 0, delay, !_running, key);
}

void Node::unschedule(const std::string& key) { getScheduler()->unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const { return getScheduler()->isScheduled(key, const_cast<Node*>(this)); }

void Node::unscheduleAllCallbacks() { getScheduler()->unscheduleAllForTarget(this); }

// ---------------------------------------------------------------------------
// Drawing

void Node::visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags)
{
    // Returns before the children, so hiding a node hides all below it, and saves their sorting
    // and transforms as well.
    if (!_visible) return;
    AffineTransform model = parentTransform * getNodeToParentTransform();
    // The loop below stops at the first child with z 0 or more, so an unsorted list would draw
    // some children on the wrong side of this node.
    sortChildrenIfNeeded();
    size_t i = 0;
    // Children with negative z go behind the node. For z -1, 0 and 2 the order is -1, this node,
    // 0, 2; i carries over, so the second loop goes on where this one stopped.
    for (; i < _children.size() && _children[i]->_localZOrder < 0; ++i)
        _children[i]->visit(renderer, model, parentFlags);
    draw(renderer, model, parentFlags);
    for (; i < _children.size(); ++i) _children[i]->visit(renderer, model, parentFlags);
}

} // namespace eng
