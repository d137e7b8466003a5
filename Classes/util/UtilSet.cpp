/*
 * Most of the work here hangs something on the engine's tree: a lock layer on the running scene, a
 * timed call on that scene, or a touch listener on a node. Each is tied to its scene or node and
 * goes when that is cleaned up. The touch helpers all end in setNodeEvent, which does the hit test
 * and reports the phases. Captures, armatures and widget loading are passed on to other helpers
 * with fixed arguments.
 */
#include "Classes/util/UtilSet.h"

#include "Classes/util/BoneUtil.h"
#include "Classes/util/Capture.h"
#include "Classes/util/LockLayer.h"
#include "engine/studio/Armature.h"
#include "engine/studio/Bone.h"
#include "engine/studio/LayoutReader.h"

#include <algorithm>
#include <climits>

using namespace eng;
using TouchType = ui::Widget::TouchEventType;

UtilSet* UtilSet::_instance = nullptr;

// Shared by all delayed calls, to give each its own key.
static long s_delayCounter = 0;

UtilSet* UtilSet::getInstance()
{
    if (!_instance) _instance = new UtilSet();
    return _instance;
}

// Each call adds another layer and unlockScreen removes one, so calls have to be paired: after two
// locks, one unlock still leaves the screen blocked. Without a running scene nothing is locked.
void UtilSet::lockScreen()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return;
    // Alpha 0 makes the layer invisible; it is there to carry the listener.
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 0));
    layer->setContentSize(Director::getInstance()->getVisibleSize());
    layer->setAnchorPoint(Vec2::ZERO);
    layer->setPosition(Vec2::ZERO);
    layer->setLocalZOrder(INT_MAX);
    scene->addChild(layer, 32767, kLockLayerTag);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
}


// Differs from captureScreenHZ in three arguments: 0.4 instead of 0.5 in the first vector, no
// offset, and false for the first flag.
RenderTexture* UtilSet::captureScreen(const std::vector<Node*>& nodes, const Size& size)
{
    return capture::drawNodes(nodes, size, capture::fitRatio(size), Vec2(0.5f, 0.4f), Vec2::ZERO, false, false);
}

RenderTexture* UtilSet::captureScreenHZ(const std::vector<Node*>& nodes, const Size& size, const Vec2& offset)
{
    return capture::drawNodes(nodes, size, capture::fitRatio(size), Vec2(0.5f, 0.5f), offset, true, false);
}

void UtilSet::unlockScreen()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return;
    // Looks in the scene running now; a lock put on an earlier scene is not touched. Removal with
    // clean-up also drops the layer's listener.
    if (Node* lock = scene->getChildByTag(kLockLayerTag)) scene->removeChild(lock, true);
}

void UtilSet::delayInvoked(float seconds, const std::function<void(float)>& callback)
{
    long n = s_delayCounter++;
    // The scheduler tells calls on one target apart by key. With the counter at 7 this one is
    // "di_key7", so a later call does not replace it.
    std::string key = formatString("di_key%ld", n);
    Director* director = Director::getInstance();
    // Scheduled on the running scene, so its clean-up drops the call.
    Scene* owner = director->getRunningScene();
    // Without a scene the helper itself is the target, and then no scene's clean-up drops the
    // call.
    void* target = owner ? static_cast<void*>(owner) : static_cast<void*>(this);
    bool paused = owner && !owner->isRunning();
    // Interval 0 and repeat 0 with a delay give a single call. If the scene is not running yet,
    // the call starts paused.
    director->getScheduler()->schedule(callback, target, 0.f, 0, seconds, paused, key);
}

bool UtilSet::isAncestorsVisible(Node* node) const
{
    // A null node counts as visible.
    if (!node) return true;
    return node->isVisibleInTree();
}

// Each call adds one more listener, so registering a node twice reports its touches twice. The
// lambdas hold the node as a plain pointer, and the listener is bound to that same node.
void UtilSet::setNodeEvent(Node* node, EventDispatcher* dispatcher, const Vec2&, bool movable,
                           const NodeTouchCallback& callback)
{
    if (!node || !dispatcher) return;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this, node, callback](Touch* touch, Event*) {
        // Without a call-back there is nothing to report, so the touch is left to others.
        if (!callback || !isAncestorsVisible(node)) return false;
        // The bounding box is in the parent's space, so the touch is converted first: under an
        // unscaled parent at (100, 50), a touch at (130, 90) is tested as (30, 40).
        Vec2 p = node->getParent() ? node->getParent()->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
        if (!node->getBoundingBox().containsPoint(p)) return false;
        if (callback) callback(node, TouchType::BEGAN);
        return true;
    };
    listener->onTouchMoved = [node, movable, callback](Touch* touch, Event*) {
        // The node moves first, so the callback reads its new position. Once claimed, a touch is
        // reported even outside the box, and ENDED does not prove a release over the node.
        if (movable) node->setPosition(node->getPosition() + touch->getDelta());
        if (callback) callback(node, TouchType::MOVED);
    };
    listener->onTouchEnded = [node, callback](Touch*, Event*) {
        if (callback) callback(node, TouchType::ENDED);
    };
    listener->onTouchCancelled = [node, callback](Touch*, Event*) {
        if (callback) callback(node, TouchType::CANCELED);
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
}

void UtilSet::addNodeEvent(Node* node, EventDispatcher* dispatcher, const NodeTouchCallback& callback)
{
    setNodeEvent(node, dispatcher, Vec2::ZERO, false, callback);
}

void UtilSet::addNodeMoveEvent(Node* node, EventDispatcher* dispatcher, const NodeTouchCallback& callback)
{
    setNodeEvent(node, dispatcher, Vec2::ZERO, true, callback);
}

// Makes the node draggable and logs its offset from start on release: with start (100, 200) and a
// drop at (130.5, 180) it prints Vec2(30.50f, -20.00f).
void UtilSet::debugPosition(Node* node, const Vec2& start)
{
    if (!node) return;
    addNodeMoveEvent(node, Director::getInstance()->getEventDispatcher(), [start](Node* n, TouchType phase) {
        if (phase != TouchType::ENDED) return;
        Vec2 p = n->getPosition() - start;
        log("%s: Vec2(%.2ff, %.2ff)", n->getName().c_str(), p.x, p.y);
    });
}

void UtilSet::addBoneEvent(Armature* armature, const std::string& boneName, EventDispatcher* dispatcher,
                           const NodeTouchCallback& callback)
{
    Bone* bone = armature ? armature->getBone(boneName) : nullptr;
    if (!bone) {
        logError("The Bone is nullptr : ERROR in UtilSet::addBoneEvent");
        return;
    }
    Node* display = bone->getDisplayRenderNode();
    if (!display) return;
    // Moves the display to where its origin stands in the world, because setNodeEvent tests a node
    // without a parent against the raw touch location.
    display->setPosition(display->convertToWorldSpace(Vec2::ZERO));
    const BoneData* data = bone->getBoneData();
    float sx = data ? data->scaleX : 1.f, sy = data ? data->scaleY : 1.f;
    Size s = display->getContentSize();
    // The touch area is 70% of the display times the bone's scale: 100 by 200 with scales 1.5 and
    // 1 gives 105 by 140. It starts from the current size, so a second call on the same bone
    // shrinks it again.
    display->setContentSize(Size(s.width * 0.7f * sx, s.height * 0.7f * sy));
    setNodeEvent(display, dispatcher, Vec2::ZERO, false, callback);
}

void UtilSet::setBonesBlendFuncAlpha(Armature* armature) { boneutil::setBonesBlendFuncAlpha(armature); }

Armature* UtilSet::createArmature(const std::string& file, const std::string& name)
{
    return boneutil::createArmature(file, name);
}

ui::Widget* UtilSet::loadWidgetFromJson(const std::string& file) { return LayoutReader::createWidgetFromJson(file); }
