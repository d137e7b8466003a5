/*
 * Attaches touch handling to scene nodes and builds the screen lock, bone hit areas and debug
 * overlays on top of it. Node touches go through setNodeEvent, which does the hit test and turns
 * the four listener events into one callback with a phase number; widgets keep their own
 * listeners. The object's own state is just the debug flag, while the movement sequence lives in
 * statics inside its method. Screen-wide calls work on the running scene and do nothing when there
 * is none.
 */
#include "Classes/nailpreset/core/StageHelper.h"

#include "Classes/util/BoneUtil.h"
#include "Classes/util/Capture.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/Bone.h"
#include "engine/studio/LayoutReader.h"
#include "kit/util/BoneSkin.h"
#include "engine/ui/LayoutParameter.h"

#include <cstdarg>
#include <list>
#include "Classes/util/LockLayer.h"

#include <cstdlib>

using namespace eng;

StageHelper* StageHelper::_pHelper = nullptr;

namespace {
const Color4B kDebugColor(255, 255, 0, 160);
}

StageHelper* StageHelper::getInstance()
{
    if (!_pHelper) _pHelper = new StageHelper();
    return _pHelper;
}

// A null node counts as visible, so only a real node that is hidden itself or through a parent
// gives false.
bool StageHelper::isAncestorsVisible(Node* node) const
{
    if (!node) return true;
    return node->isVisibleInTree();
}

// Began decides for the whole touch: returning false there keeps the later phases from this
// listener, so a hidden or missed node hears nothing more. The callback's phase runs from 0 for
// began to 3 for cancelled. A null callback is allowed, and the node then still claims touches,
// which lockScreen relies on.
void StageHelper::setNodeEvent(Node* node, bool movable, const TouchCallback& callback, bool swallow)
{
    if (!node) return;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(swallow);
    listener->onTouchBegan = [this, node, callback](Touch* touch, Event* event) {
        if (!isAncestorsVisible(node)) return false;
        // The bounding box is in the parent's units, so the touch has to be converted into that
        // space first; a node with no parent is tested against the raw location.
        Vec2 p = node->getParent() ? node->getParent()->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
        if (!node->getBoundingBox().containsPoint(p)) return false;
        if (callback) callback({node, 0, touch, event});
        return true;
    };
    listener->onTouchMoved = [node, movable, callback](Touch* touch, Event* event) {
        // The node moves before the callback runs, so a callback that reads the position gets the
        // new one.
        if (movable) node->setPosition(node->getPosition() + touch->getDelta());
        if (callback) callback({node, 1, touch, event});
    };
    listener->onTouchEnded = [node, callback](Touch* touch, Event* event) {
        if (callback) callback({node, 2, touch, event});
    };
    listener->onTouchCancelled = [node, callback](Touch* touch, Event* event) {
        if (callback) callback({node, 3, touch, event});
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
}

void StageHelper::addNodeEvent(Node* node, const TouchCallback& callback, bool swallow)
{
    setNodeEvent(node, false, callback, swallow);
}

void StageHelper::addNodeMoveEvent(Node* node, const TouchCallback& callback) { setNodeEvent(node, true, callback, true); }

// Locks do not stack: a second call finds the tag and returns, so one unlockScreen undoes any
// number of lockScreen calls. The lock sits in the running scene, and after a scene change
// unlockScreen looks in the new scene instead.
void StageHelper::lockScreen()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene || scene->getChildByTag(kLockLayerTag)) return;
    Size v = Director::getInstance()->getVisibleSize();
    // Alpha 0 makes the layer invisible while it stays visible in the scene-graph sense, which the
    // hit test in setNodeEvent requires.
    LayerColor* layer = createLayerColor(Rect(0, 0, v.width, v.height), Color4B(255, 0, 0, 0));
    // createLayerColor centres the anchor; without this reset the layer would be centred on the
    // corner (0, 0) and cover just a quarter of the screen.
    layer->setAnchorPoint(Vec2::ZERO);
    layer->setGlobalZOrder(65534.f);
    layer->setLocalZOrder(65534);
    layer->setTag(kLockLayerTag);
    scene->addChild(layer);
    // There is no callback, just a listener that swallows: it claims each touch inside the layer
    // and passes it to nobody.
    addNodeEvent(layer, nullptr, true);
}

void StageHelper::unlockScreen()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return;
    if (Node* lock = scene->getChildByTag(kLockLayerTag)) scene->removeChild(lock, true);
}

// The rect's origin becomes the centre of the layer, not its corner, because the anchor is set to
// the middle. Callers that mean a corner, such as debugRect, reset the anchor afterwards.
LayerColor* StageHelper::createLayerColor(const Rect& rect, const Color4B& color)
{
    LayerColor* layer = LayerColor::create(color, rect.size.width, rect.size.height);
    layer->setIgnoreAnchorPointForPosition(false);
    layer->setAnchorPoint(Vec2(0.5f, 0.5f));
    layer->setPosition(rect.origin);
    return layer;
}

void StageHelper::setLayerColorCenterOfScreen(LayerColor* layer)
{
    if (!layer) return;
    Size v = Director::getInstance()->getVisibleSize();
    layer->setPosition(Vec2(v.width / 2, v.height / 2));
    layer->setContentSize(v);
    layer->setAnchorPoint(Vec2(0.5f, 0.5f));
    layer->setIgnoreAnchorPointForPosition(false);
}

// At unit scale the ratio is 1; otherwise capture::fitRatio picks it from the requested size. The
// result can be null, so the texture is reached through a chain of null tests before its smoothing
// is set.
RenderTexture* StageHelper::captureScreen(const std::vector<Node*>& nodes, const Size& size, bool atUnitScale)
{
    float ratio = atUnitScale ? 1.f : capture::fitRatio(size);
    RenderTexture* rt = capture::drawNodes(nodes, size, ratio, Vec2(0.5f, 0.5f), Vec2::ZERO, true, true);
    if (rt && rt->getSprite() && rt->getSprite()->getTexture()) rt->getSprite()->getTexture()->setAntiAliasTexParameters();
    return rt;
}

Sprite* StageHelper::getScaleSprite(Sprite* sprite, float scale)
{
    if (!sprite) {
        logError("Assert failed: sprite is null : ERROR in StageHelper::getScaleSprite");
        return nullptr;
    }
    Vec2 anchor = sprite->getAnchorPoint();
    Vec2 position = sprite->getPosition();
    // Anchor and position go to zero so that the sprite's lower left corner falls on the texture's
    // corner; both are put back after drawing.
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(Vec2::ZERO);
    sprite->setScale(scale);
    Size s = sprite->getContentSize();
    RenderTexture* rt = RenderTexture::create(static_cast<int>(s.width * scale), static_cast<int>(s.height * scale));
    if (!rt) return nullptr;
    rt->begin();
    rt->drawNode(sprite);
    rt->end();
    sprite->setPosition(position);
    sprite->setAnchorPoint(anchor);
    Sprite* shown = rt->getSprite();
    shown->getTexture()->setAntiAliasTexParameters();
    shown->setFlippedY(true);
    Sprite* copy = Sprite::create();
    copy->setSpriteFrame(shown->getSpriteFrame());
    return copy;
}

// With a node the wait is an action run by that node, and the returned key is not attached to
// anything. Without one the key names the scheduler entry, with this helper as its target, so it
// can identify that entry later. A fresh key per call keeps several pending calls apart.
std::string StageHelper::delayInvoked(float seconds, const std::function<void()>& callback, Node* node)
{
    std::string key = randomUUID(false);
    if (node) {
        node->runAction(Sequence::create(DelayTime::create(seconds), CallFunc::create(callback), nullptr));
        return key;
    }
    Director::getInstance()->getScheduler()->schedule(
        [callback](float) {
            if (callback) callback();
        },
        this, 0.f, 0, seconds, false, key);
    return key;
}

// Has the outline of a UUID, 36 characters with dashes at 8, 13, 18 and 23, but the other 32 are
// random letters from the whole alphabet, not hex digits. Do not feed it to a UUID parser.
std::string StageHelper::randomUUID(bool lowerCase) const
{
    std::string s(36, '-');
    char base = lowerCase ? 'a' : 'A';
    for (size_t i = 0; i < s.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) continue;
        s[i] = static_cast<char>(base + lrand48() % 26);
    }
    return s;
}

void StageHelper::debugRect(const Rect& rect, Node* parent)
{
    if (!_debug) return;
    if (!parent) parent = Director::getInstance()->getRunningScene();
    if (!parent) return;
    LayerColor* square = createLayerColor(rect, kDebugColor);
    // Back to the corner, so that the square covers the rect as given and the logged box can be
    // pasted back as a Rect.
    square->setAnchorPoint(Vec2::ZERO);
    parent->addChild(square, 65534);
    addNodeMoveEvent(square, [square](_EventParams e) {
        if (!e.isTouchEnded()) return;
        Rect box = square->getBoundingBox();
        log("Rect(%.01f, %.01f, %.01f, %.01f);", box.origin.x, box.origin.y, box.size.width, box.size.height);
    });
}

// Puts a 100 by 100 square centred on the point, which runs the callback when a touch that began
// on it ends.
void StageHelper::debugEnter(const Vec2& point, Node* parent, const std::function<void()>& callback)
{
    if (!_debug || !parent) return;
    LayerColor* square = createLayerColor(Rect(point.x, point.y, 100, 100), kDebugColor);
    square->setLocalZOrder(65534);
    parent->addChild(square);
    addNodeEvent(
        square,
        [callback](_EventParams e) {
            if (e.isTouchEnded() && callback) callback();
        },
        true);
}

// Makes the node draggable and logs its offset from start when the touch ends. With start (100,
// 100) and a drop at (150, 90) the log reads (50, -10).
void StageHelper::debugPosition(Node* node, const Vec2& start)
{
    if (!_debug || !node) return;
    addNodeMoveEvent(node, [node, start](_EventParams e) {
        if (!e.isTouchEnded()) return;
        Vec2 p = node->getPosition() - start;
        log("%s: Vec2(%.2ff, %.2ff)", node->getName().c_str(), p.x, p.y);
    });
}

void StageHelper::debugScale(Node* node, float step)
{
    if (!_debug || !node) return;
    Size s = node->getContentSize();
    for (int side = 0; side < 2; ++side) {
        // The centres lie 35 either side of the middle and the squares are 50 wide, so they span
        // -60 to -10 and 10 to 60, leaving a gap of 20. The left one shrinks the node and the
        // right one enlarges it.
        float x = s.width / 2 + (side == 0 ? -35.f : 35.f);
        LayerColor* square = createLayerColor(Rect(x, s.height / 2, 50, 50), kDebugColor);
        // As children of the node the squares scale along with it.
        node->addChild(square);
        float delta = side == 0 ? -step : step;
        addNodeEvent(
            square,
            [node, delta](_EventParams e) {
                if (!e.isTouchEnded()) return;
                node->setScale(node->getScale() + delta);
                log("scaleX:%f, scaleY:%f", node->getScaleX(), node->getScaleY());
            },
            true);
    }
}

void StageHelper::setPositionBy(Node* node, float dx, float dy)
{
    if (node) node->setPosition(node->getPosition() + Vec2(dx, dy));
}

// Only the origin is converted to world space; the size is the node's own content size, without
// its scale or its ancestors'. isPointInNode inherits this.
Rect StageHelper::getNodeRect(Node* node) const
{
    if (!node) return Rect::ZERO;
    return Rect(node->convertToWorldSpace(Vec2::ZERO), node->getContentSize());
}

bool StageHelper::isPointInNode(const Vec2& point, Node* node) const { return getNodeRect(node).containsPoint(point); }

// Searches from the last occurrence of left, then for right after it. For "a/b/c.png" with "/" and
// ".", s is 3 and e is 5, the length is 1 and the result is "c". A missing edge or nothing between
// the edges gives an empty string.
std::string StageHelper::splitEdges(const std::string& text, const std::string& left, const std::string& right) const
{
    size_t s = text.find_last_of(left);
    if (s == std::string::npos || right.empty()) return "";
    size_t e = text.find(right, s + 1);
    if (e == std::string::npos) return "";
    long length = static_cast<long>(e) - static_cast<long>(s) - static_cast<long>(right.size());
    if (length <= 0) return "";
    return text.substr(s + 1, static_cast<size_t>(length));
}

// Touches are taken by an empty node laid over the bone, named after it so that a callback can
// tell bones apart through the sender. It is placed once, where the display is at the time of the
// call, and does not follow later movement of the bone.
void StageHelper::addBoneEvent(Node* parent, Armature* armature, const std::string& boneName,
                               const TouchCallback& callback)
{
    Bone* bone = armature ? armature->getBone(boneName) : nullptr;
    if (!bone) {
        logError("The Bone is nullptr : ERROR in StageHelper::addBoneEvent");
        return;
    }
    Node* display = bone->getDisplayRenderNode();
    const BoneData* data = bone->getBoneData();
    if (!display || !parent) return;
    Node* hit = Node::create();
    hit->setName(boneName);
    hit->setAnchorPoint(Vec2(0.5f, 0.5f));
    Size s = display->getContentSize();
    // This is a world position used directly as a child position, so the parent should have its
    // origin at the screen's corner and no scale of its own.
    hit->setPosition(display->convertToWorldSpace(Vec2(s.width / 2, s.height / 2)));
    hit->setContentSize(s);
    if (data) hit->setScale(data->scaleX, data->scaleY);
    parent->addChild(hit);
    setNodeEvent(hit, false, callback, true);
}

void StageHelper::changeBoneSkin(Armature* armature, const std::string& boneName, const std::string& file)
{
    changeBoneSkin(armature, boneName, Sprite::create(file));
}

void StageHelper::changeBoneSkin(Armature* armature, const std::string& boneName, Sprite* sprite)
{
    if (!armature) {
        logError("The Armature is nullptr : ERROR in StageHelper::changeBoneSkin");
        return;
    }
    BoneSkin::put(armature->getBone(boneName), sprite);
}

// Works on the display the bone shows at this moment. The bone stays in place and keeps its
// display index; only the opacity of that node changes.
static void setBoneDisplayOpacity(Armature* armature, const std::string& boneName, uint8_t opacity)
{
    if (!armature) {
        logError("Armature can not be nullptr!");
        return;
    }
    Bone* bone = armature->getBone(boneName);
    if (!bone) return;
    if (Node* display = bone->getDisplayRenderNode()) display->setOpacity(opacity);
}

void StageHelper::hideBone(Armature* armature, const std::string& boneName) { setBoneDisplayOpacity(armature, boneName, 0); }

void StageHelper::showBone(Armature* armature, const std::string& boneName) { setBoneDisplayOpacity(armature, boneName, 255); }

void StageHelper::setBonesBlendFuncAlpha(Armature* armature) { boneutil::setBonesBlendFuncAlpha(armature); }

void StageHelper::changeSkinWithScale(Armature* armature, const std::string& boneName, Node* node, float scale)
{
    if (!armature || !node) return;
    Bone* bone = armature->getBone(boneName);
    if (!bone || !bone->getBoneData()) return;
    const BoneData* data = bone->getBoneData();
    // Shifts the node by the part of the bone's offset that the scale removes: with x 100 and
    // scale 0.8 it lands at 20, and with scale 1 at 0. The scale is used for this shift alone and
    // is not set on the node.
    node->setPosition(data->x * (1 - scale), data->y * (1 - scale));
    bone->addDisplay(node, 0);
    bone->changeDisplayWithIndex(0, true);
}

void StageHelper::sequenceAniamtions(Armature* armature, const char* first, ...)
{
    // Shared by every armature: a new sequence takes the running one over.
    static std::list<std::string> queue;
    static std::string current;
    if (!armature || !first) return;
    queue.clear();
    queue.push_back(first);
    va_list ap;
    va_start(ap, first);
    // The walk through the arguments stops at "SequenceEnd" or a null pointer; without one of them
    // va_arg would read past the list, which is undefined.
    for (const char* name = va_arg(ap, const char*); name && std::string(name) != "SequenceEnd";
         name = va_arg(ap, const char*))
        queue.push_back(name);
    va_end(ap);
    current = queue.front();
    queue.pop_front();
    ArmatureAnimation* animation = armature->getAnimation();
    animation->setMovementEventCallFunc([animation](Armature*, MovementEventType type, const std::string& id) {
        log("%s = %s, t = %d, size = %d", id.c_str(), current.c_str(), static_cast<int>(type),
            static_cast<int>(queue.size()));
        // Only the completion of the current movement advances the queue. Once the last name has
        // been taken the queue is empty, so the next event of any kind detaches the handler and
        // clears the current name, while that last movement plays on.
        if (id == current && type == MovementEventType::COMPLETE && !queue.empty()) {
            current = queue.front();
            queue.pop_front();
            animation->play(current, -1, -1);
        } else if (queue.empty()) {
            animation->setMovementEventCallFunc(nullptr);
            queue.clear();
            current.clear();
        }
    });
    animation->play(current, -1, -1);
}

void StageHelper::addWidgetEvent(Node* root, const std::string& name, const ui::Widget::TouchCallback& handler)
{
    if (ui::Widget* widget = findViewByName(root, name)) widget->addTouchEventListener(handler);
}

// Replaces the chosen margins and leaves the others; a widget without layout parameters is left
// untouched.
void StageHelper::widgetMarginTo(ui::Widget* widget, float left, float top, float right, float bottom)
{
    if (!widget) return;
    ui::LayoutParameter* p = widget->getLayoutParameter();
    if (!p) return;
    ui::Margin m = p->getMargin();
    const float keep = -32768.f;
    if (left != keep) m.left = left;
    if (top != keep) m.top = top;
    if (right != keep) m.right = right;
    if (bottom != keep) m.bottom = bottom;
    p->setMargin(m);
}

// Same as widgetMarginTo, except that the values are added to the present margins.
void StageHelper::widgetMarginBy(ui::Widget* widget, float left, float top, float right, float bottom)
{
    if (!widget) return;
    ui::LayoutParameter* p = widget->getLayoutParameter();
    if (!p) return;
    ui::Margin m = p->getMargin();
    const float keep = -32768.f;
    if (left != keep) m.left += left;
    if (top != keep) m.top += top;
    if (right != keep) m.right += right;
    if (bottom != keep) m.bottom += bottom;
    p->setMargin(m);
}

// Moves the widget and rewrites its margins to match, since a later layout pass would otherwise
// place it by the old ones. The caller has to run the returned action; it is null for a null
// widget.
ActionInterval* StageHelper::widgetMoveBy(ui::Widget* widget, float duration, const Vec2& delta)
{
    if (!widget) return nullptr;
    ui::LayoutParameter* p = widget->getLayoutParameter();
    ui::Margin m = p ? p->getMargin() : ui::Margin::ZERO;
    // Margins grow inward, so a move right adds to left and takes from right, and a move up takes
    // from top and adds to bottom. A delta of (10, 20) on zero margins gives left 10, top -20,
    // right -10, bottom 20.
    ui::Margin after(m.left + delta.x, m.top - delta.y, m.right - delta.x, m.bottom + delta.y);
    Vec2 remaining = delta;
    // With no duration the move happens at once, even if the returned action is never run; the
    // remaining distance becomes zero so that running it does not move the widget twice.
    if (duration == 0) {
        if (p) p->setMargin(after);
        widget->setPosition(widget->getPosition() + delta);
        remaining = Vec2::ZERO;
    }
    return Sequence::create(MoveBy::create(duration, remaining), CallFunc::create([widget, after] {
                                if (ui::LayoutParameter* lp = widget->getLayoutParameter()) lp->setMargin(after);
                            }),
                            nullptr);
}

ui::Widget* StageHelper::loadWidgetFromJson(const std::string& file) { return LayoutReader::createWidgetFromJson(file); }
