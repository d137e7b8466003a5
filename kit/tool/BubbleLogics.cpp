/*
 * Touch tools that work on the picture of one bone. Logic_3 reads the bone's sprite into an image
 * and drops bubbles where the finger drags over its visible pixels; Logic_2 lays the picture on a
 * canvas and wipes it away; Logic_4 shrinks the bubbles near the finger. dataRefresh has to come
 * before the touches, as it finds the armature and prepares the image or canvas. Wiping and
 * checking run on timers from touch down to touch end, and the moves between only record points.
 * Bubbles stay in _results, which holds a reference to each, until they are removed or cleared.
 */
#include "kit/tool/BubbleLogics.h"

#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureData.h"
#include "engine/studio/Bone.h"
#include "kit/tool/PaintLogics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

IMPLEMENT_RUNTIME(Logic_3)
IMPLEMENT_RUNTIME(Logic_2)
IMPLEMENT_RUNTIME(Logic_4)

namespace {
const char* const kNotArmature = "传入数据与逻辑处理类所需数据不符...";
const char* const kWipeKey = "logic_wipe";
const char* const kCheckKey = "logic_check";

// RemoveSelf comes last in the sequence, so the node stays with its parent until the fade is over.
// Callers can therefore drop their own reference right after this call.
void fadeAway(eng::Node* node, float seconds)
{
    node->runAction(eng::Sequence::create(eng::FadeOut::create(seconds), eng::RemoveSelf::create()));
}
} // namespace

// Logic_3

Logic_3::~Logic_3() { eng::safeRelease(_image); }

bool Logic_3::init()
{
    // While this flag is false, createBubbles puts nothing down.
    _bubbleFlag = true;
    return OperateLogic::init();
}

void Logic_3::dataRefresh() { readBonePicture(false); }

// Gives _rect and the image the same scale, so that an offset inside the rectangle is also a pixel
// position. A 100 by 50 sprite whose bone data scales by 0.5 gives 50 by 25 for both; without
// useBoneScale both stay 100 by 50.
void Logic_3::readBonePicture(bool useBoneScale)
{
    OperateLogic::dataRefresh();
    if (!_data) return;
    _bubbleImage = _data->targetPath;
    _armature = getModelArmature();
    if (!_armature) return;
    eng::Bone* bone = _armature->getBone(_data->boneName);
    if (!bone) {
        eng::log("Assert failed: %s", "操作逻辑的中的骨骼名称有误");
        return;
    }
    auto* sprite = dynamic_cast<eng::Sprite*>(bone->getDisplayRenderNode());
    if (!sprite) return;
    float sx = 1, sy = 1;
    if (useBoneScale && bone->getBoneData()) {
        sx = bone->getBoneData()->scaleX;
        sy = bone->getBoneData()->scaleY;
    }
    eng::Size size = sprite->getContentSize();
    _rect = eng::Rect(sprite->convertToWorldSpace(eng::Vec2(0, 0)), eng::Size(size.width * sx, size.height * sy));
    readSpritePixels(sprite, sx, sy);
}

bool Logic_3::readSpritePixels(eng::Sprite* sprite, float scaleX, float scaleY)
{
    // The old image goes first, so after any failure below _image is null and isInRect answers
    // false.
    eng::safeRelease(_image);
    _image = nullptr;
    _pixelWidth = _pixelHeight = 0;
    if (!sprite || !sprite->getSpriteFrame()) return false;
    int w = static_cast<int>(sprite->getContentSize().width * scaleX);
    int h = static_cast<int>(sprite->getContentSize().height * scaleY);
    if (w <= 0 || h <= 0) return false;
    eng::RenderTexture* rt = eng::RenderTexture::create(w, h, eng::RenderTexture::PixelFormat::RGBA8888);
    if (!rt) return false;
    eng::Sprite* copy = eng::Sprite::createWithSpriteFrame(sprite->getSpriteFrame());
    if (!copy) return false;
    // With its anchor at the lower left and no position set, the copy fills the texture exactly.
    // Drawing the bone's own sprite would bring in its anchor and place.
    copy->setAnchorPoint(eng::Vec2(0, 0));
    copy->setScale(scaleX, scaleY);
    rt->beginWithClear(0, 0, 0, 0);
    rt->drawNode(copy);
    rt->end();
    // This image is owned here and is released by the next read or by the destructor.
    _image = rt->newImage(true);
    if (!_image) return false;
    _pixelWidth = _image->getWidth();
    _pixelHeight = _image->getHeight();
    return true;
}

bool Logic_3::isInRect(const eng::Vec2& point) const
{
    if (!_image) return false;
    if (point.x < _rect.origin.x || point.y < _rect.origin.y || point.x > _rect.origin.x + _rect.size.width ||
        point.y > _rect.origin.y + _rect.size.height)
        return false;
    int col = static_cast<int>(std::floor(point.x - _rect.origin.x));
    // Image rows count from the top while world y counts from the bottom: in a picture 50 high, a
    // point 10 above the lower edge is in row 40. A point exactly on the lower edge gives row 50,
    // which the next test turns away.
    int row = static_cast<int>(std::floor(_pixelHeight - (point.y - _rect.origin.y)));
    if (col < 0 || row < 0 || col >= _pixelWidth || row >= _pixelHeight) return false;
    // Four bytes a pixel with alpha last: at width 100, row 40 and column 25 read byte (4000 + 25)
    // * 4 + 3 = 16103. Any alpha above zero counts as a hit.
    return _image->getData()[(static_cast<size_t>(row) * _pixelWidth + col) * 4 + 3] != 0;
}

eng::Sprite* Logic_3::makeBubble(const eng::Vec2& point, int z)
{
    if (_bubbleImage.empty() || !_node) return nullptr;
    eng::Sprite* bubble = eng::Sprite::create(_bubbleImage);
    if (!bubble) return nullptr;
    bubble->setPosition(_node->convertToNodeSpace(point));
    _node->addChild(bubble, z);
    bubble->setScale(0.1f);
    // The final scale is one of ten steps from 0.5 to 1.4, so neighbouring bubbles differ in size.
    bubble->runAction(eng::ScaleTo::create(0.1f, 0.5f + static_cast<float>(std::rand() % 10) / 10.f));
    addResult(bubble);
    return bubble;
}

void Logic_3::createBubbles(const eng::Vec2& point)
{
    if (!_bubbleFlag) return;
    makeBubble(point, 10);
}

void Logic_3::touchMove(const eng::Vec2& previous, const eng::Vec2& current)
{
    OperateLogic::touchMove(previous, current);
    if (isInRect(previous)) createBubbles(previous);
}

void Logic_3::touchEnd(const eng::Vec2& point)
{
    OperateLogic::touchEnd(point);
    if (_data) dispatchLogicEvent("logic_done", _data->boneName);
}

void Logic_3::clearResults()
{
    // The fades start while the list still holds the bubbles; after releaseResults their parent
    // keeps them until they remove themselves.
    for (eng::Node* bubble : _results) fadeAway(bubble, 0.3f);
    releaseResults();
}

// Logic_2

Logic_2::~Logic_2() { paintlogic::hold(_canvas, nullptr); }

void Logic_2::dataRefresh()
{
    OperateLogic::dataRefresh();
    _armature = getModelArmature();
    if (!_armature) {
        eng::log("%s", kNotArmature);
        return;
    }
    eng::Bone* bone = _armature->getBone(_data->boneName);
    eng::Size size = paintlogic::pictureSize(_data->targetPath);
    // Without a usable picture no canvas is made, but one that already hangs on the bone is taken
    // over for wiping.
    if (size.width <= 0 || size.height <= 0) {
        paintlogic::hold(_canvas, paintlogic::canvasOf(bone));
        return;
    }
    if (!bone) return;
    ScribbleArmatureNode* shown = paintlogic::canvasOf(bone);
    // Noted before putCanvas fills in shown, because the brush type chosen at the end depends on
    // it.
    bool fresh = !shown;
    if (fresh) shown = paintlogic::putCanvas(_armature, bone, size);
    paintlogic::hold(_canvas, shown);
    if (!_canvas) return;
    // The layer whole again: the picture as target and as brush, one stamp at the armature.
    _canvas->useTarget(_data->targetPath);
    _canvas->useBrush(_data->targetPath, Scribble::kBrushPaint, 1.f);
    // The stamp below reads target, brush and armature transform at the moment it is made, so all
    // three are set before it.
    _canvas->setArmatureTransform(_armature->getNodeToWorldTransform());
    eng::Vec2 at = _armature->convertToWorldSpace(eng::Vec2(0, 0));
    _canvas->paint(at, at);
    _canvas->bindBone(bone);
    _canvas->antiAliasing();
    // The small brush replaces the picture-sized one only after the full stamp has been laid.
    _canvas->useBrush(_data->brushPath, fresh ? Scribble::kBrushPaint : Scribble::kBrushErase, 1.f);
}

void Logic_2::touchDown(const eng::Vec2& point)
{
    OperateLogic::touchDown(point);
    // The bone may have been given its canvas after the last dataRefresh, so a missing one is
    // looked up again here.
    if (!_canvas && _armature && _data) paintlogic::hold(_canvas, paintlogic::canvasOf(_armature->getBone(_data->boneName)));
    if (_canvas) {
        // Set again on each press, since dataRefresh can leave the brush in paint mode and the
        // canvas may have been set up elsewhere.
        _canvas->useBrush(_data->brushPath, Scribble::kBrushErase, 1.f);
        _canvas->setBrushSolid(false, 0.1f);
        // Only the nearly opaque core of the brush wipes: an alpha of 252 out of 255 is about
        // 0.988 and does nothing, while 253 is about 0.992 and passes.
        _canvas->setBrushAlphaTestValue(0.99f);
        // A canvas found only now wipes from the tip too, not from an old stroke's points.
        _prevPoint = _curPoint = point;
        scheduleTimer([this](float dt) { wipeStep(dt); }, kWipeInterval, kWipeKey);
    }
    if (_data) dispatchLogicEvent("logic_begin", _data->boneName);
}

void Logic_2::touchMove(const eng::Vec2& previous, const eng::Vec2& current)
{
    OperateLogic::touchMove(previous, current);
    if (!_canvas) return;
    _prevPoint = previous;
    _curPoint = current;
}

// Repeats the latest segment on every tick, so a finger held still goes on erasing.
void Logic_2::wipeStep(float)
{
    if (_canvas) _canvas->paint(_prevPoint, _curPoint);
}

void Logic_2::touchEnd(const eng::Vec2& point)
{
    OperateLogic::touchEnd(point);
    unscheduleTimer(kWipeKey);
    if (_data) dispatchLogicEvent("logic_done", _data->boneName);
}

// The sponge's check

bool BubbleCheck::isCrossRect(eng::Node* bubble, const eng::Vec2& point) const
{
    if (!bubble) return false;
    eng::Vec2 corner = bubble->convertToWorldSpace(bubble->getAnchorPointInPoints());
    eng::Rect rect(corner, bubble->getContentSize());
    // A short line ending at the check point: one sample per point back to the left.
    for (int i = 0; i < samples; ++i) {
        // With 3 samples and a point at x 100, this tests 98, 99 and 100, all at the same height.
        eng::Vec2 p(point.x - static_cast<float>(samples - 1 - i), point.y);
        if (p.x >= rect.origin.x && p.x <= rect.origin.x + rect.size.width && p.y >= rect.origin.y &&
            p.y <= rect.origin.y + rect.size.height)
            return true;
    }
    return false;
}

// Removes at most ten bubbles a tick. When A, B, C and D are all hit, A goes and B takes its slot,
// then C goes, and B and D are left for later ticks.
void BubbleCheck::check(std::vector<eng::Node*>& bubbles, const eng::Vec2& point) const
{
    int removed = 0;
    for (size_t i = 0; i < bubbles.size() && removed < 10; ++i) {
        eng::Node* bubble = bubbles[i];
        if (!isCrossRect(bubble, point)) continue;
        bubble->runAction(eng::Sequence::create(eng::ScaleTo::create(shrinkTime, 0.1f), eng::RemoveSelf::create()));
        // Gives back the list's reference, which must go together with the entry erased next; the
        // parent keeps the bubble while it shrinks.
        bubble->release();
        bubbles.erase(bubbles.begin() + static_cast<long>(i));
        ++removed;
        // The next bubble slid into this slot; it waits for the next tick.
    }
}

void BubbleCheck::clear(std::vector<eng::Node*>& bubbles) const
{
    for (eng::Node* bubble : bubbles) {
        fadeAway(bubble, fadeTime);
        bubble->release();
    }
    // Every entry has been released by now, so none of the pointers may stay in the list.
    bubbles.clear();
}

// Logic_4

void Logic_4::touchDown(const eng::Vec2& point)
{
    OperateLogic::touchDown(point);
    // Set before the timer starts, so the first tick checks this press and not the end of the last
    // one.
    _checkPoint = point;
    scheduleTimer([this](float dt) { checkBubbles(dt); }, _check.interval, kCheckKey);
}

void Logic_4::touchMove(const eng::Vec2& previous, const eng::Vec2& current)
{
    OperateLogic::touchMove(previous, current);
    _checkPoint = current;
}

void Logic_4::touchEnd(const eng::Vec2& point)
{
    OperateLogic::touchEnd(point);
    unscheduleTimer(kCheckKey);
}

void Logic_4::checkBubbles(float dt)
{
    // canCheckBubbles can hold back a tick, in which case the bubbles stay untouched.
    if (canCheckBubbles(dt)) _check.check(_results, _checkPoint);
}

void Logic_4::clearResults() { _check.clear(_results); }

// Nodes handed in here join _results, the list that the timed check walks and clearResults
// empties.
void Logic_4::addNode(const std::vector<eng::Node*>& nodes)
{
    for (eng::Node* node : nodes) addResult(node);
}
