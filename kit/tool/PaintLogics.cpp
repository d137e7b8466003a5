/*
 * Lets a brush stroke reveal or erase pictures on canvases that hang on armature bones. A logic
 * looks up its armature at data refresh, gets its canvas there or at a later touch-down, and
 * passes the two points of each move to paint. The canvas is a display of the bone, so one logic
 * can find and reuse the canvas another one put there. That is why the brush is set up again at
 * touch-down.
 */
#include "kit/tool/PaintLogics.h"

#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/studio/Armature.h"
#include "engine/studio/Bone.h"
#include "kit/util/FrameWorkHelper.h"

#include <algorithm>

IMPLEMENT_RUNTIME(Logic_10)
IMPLEMENT_RUNTIME(Logic_1)
IMPLEMENT_RUNTIME(Logic_11)

namespace {
const char* const kNotArmature = "传入数据与逻辑处理类所需数据不符...";
}

namespace paintlogic {

ScribbleArmatureNode* canvasOf(eng::Bone* bone)
{
    return bone ? dynamic_cast<ScribbleArmatureNode*>(bone->getDisplayRenderNode()) : nullptr;
}

eng::Size pictureSize(const std::string& file)
{
    if (file.empty()) return eng::Size();
    eng::Sprite* picture = eng::Sprite::create(file);
    return picture ? picture->getContentSize() : eng::Size();
}

ScribbleArmatureNode* putCanvas(eng::Armature* armature, eng::Bone* bone, const eng::Size& size)
{
    if (!armature || !bone || size.width <= 0 || size.height <= 0) return nullptr;
    ScribbleArmatureNode* canvas = ScribbleArmatureNode::create(size);
    if (!canvas) return nullptr;
    canvas->bindBone(bone);
    canvas->setTouchEnabled(false);
    canvas->setArmatureTransform(armature->getNodeToWorldTransform());
    canvas->antiAliasing();
    // canvasOf reads the display a bone is showing, so the canvas must be both added and switched
    // to before another logic can find it.
    bone->addDisplay(canvas, 0);
    bone->changeDisplayWithIndex(0, true);
    return canvas;
}

void fadeAndReset(ScribbleArmatureNode* canvas)
{
    if (!canvas || !canvas->getCanvas()) return;
    // Nothing shows a canvas off the stage, so there is nothing to fade.
    if (!canvas->isRunning()) {
        canvas->resetCanvas();
        return;
    }
    // The picture fades, not the node: the reset brings the picture back to full.
    auto* held = canvas;
    // The callback uses the canvas after 0.3 s, when the logic may have let go of it; this extra
    // reference lasts until the callback's release.
    held->retain();
    canvas->getCanvas()->runAction(eng::Sequence::create(
        eng::Spawn::create(eng::FadeOut::create(0.3f), eng::TintTo::create(0.3f, eng::Color3B(0, 0, 0))),
        eng::CallFunc::create([held] {
            held->resetCanvas();
            held->release();
        })));
}

void hold(ScribbleArmatureNode*& slot, ScribbleArmatureNode* canvas)
{
    if (slot == canvas) return;
    // The new canvas is retained before the old one is released, in case the end of the old one
    // would take the new one with it.
    eng::safeRetain(canvas);
    eng::safeRelease(slot);
    slot = canvas;
}

} // namespace paintlogic

Logic_10::~Logic_10() { paintlogic::hold(_canvas, nullptr); }
Logic_1::~Logic_1() { paintlogic::hold(_canvas, nullptr); }
Logic_11::~Logic_11()
{
    for (ScribbleArmatureNode* canvas : _canvases) canvas->release();
}

// Logic_10

std::string Logic_10::makeTargetPath() const
{
    return eng::formatString("makeup/%s/%ld.png", _data ? _data->targetPath.c_str() : "", _index);
}

void Logic_10::dataRefresh()
{
    OperateLogic::dataRefresh();
    _armature = getModelArmature();
    if (!_armature) {
        eng::log("%s", kNotArmature);
        return;
    }
    // getModelArmature gives null without a bean, so _data can be read from here on.
    eng::Bone* bone = _armature->getBone(_data->boneName);
    if (!bone) {
        eng::log("逻辑要操作的骨骼不存在：%s", _data->boneName.c_str());
        return;
    }
    _targetPath = makeTargetPath();
    if (ScribbleArmatureNode* shown = paintlogic::canvasOf(bone)) {
        // A shared canvas keeps the size, target and brush its maker gave it; touchDown sets the
        // target and brush type before painting.
        paintlogic::hold(_canvas, shown);
        return;
    }
    paintlogic::hold(_canvas, paintlogic::putCanvas(_armature, bone, paintlogic::pictureSize(_targetPath)));
    if (!_canvas) return;
    _canvas->useTarget(_targetPath);
    _canvas->useBrush(_data->brushPath, Scribble::kBrushPaint, 1.f);
}

void Logic_10::updateIndex(long index)
{
    Logic_MakeUp::updateIndex(index);
    _targetPath = makeTargetPath();
}

void Logic_10::touchDown(const eng::Vec2& point)
{
    OperateLogic::touchDown(point);
    if (!_canvas) return;
    // Logic_11 may have left a shared canvas on its erase brush, and another painter may have left
    // its own target, so both are set before each stroke.
    _canvas->useTarget(_targetPath);
    _canvas->setBrushType(Scribble::kBrushPaint);
    _canvas->setTargetSolid(true, 1.f);
    addResult(_canvas);
}

void Logic_10::touchMove(const eng::Vec2& previous, const eng::Vec2& current)
{
    OperateLogic::touchMove(previous, current);
    if (_canvas) _canvas->paint(previous, current);
}

void Logic_10::clearResults()
{
    releaseResults();
    paintlogic::fadeAndReset(_canvas);
}

// Logic_1

void Logic_1::dataRefresh()
{
    OperateLogic::dataRefresh();
    _armature = getModelArmature();
    if (!_armature) eng::log("%s", kNotArmature);
}

void Logic_1::touchDown(const eng::Vec2& point)
{
    OperateLogic::touchDown(point);
    if (!_armature || !_data) return;
    if (!_canvas) {
        // Looking for the canvas this late lets one that another logic put on the bone after the
        // refresh be shared. Once the slot is filled, the bone is not asked again.
        eng::Bone* bone = _armature->getBone(_data->boneName);
        if (!bone) return;
        if (ScribbleArmatureNode* shown = paintlogic::canvasOf(bone)) {
            paintlogic::hold(_canvas, shown);
        } else {
            // A new canvas gets target and brush only at this first touch-down.
            paintlogic::hold(_canvas, paintlogic::putCanvas(_armature, bone, paintlogic::pictureSize(_data->targetPath)));
            if (!_canvas) return;
            _canvas->useTarget(_data->targetPath);
            _canvas->useBrush(_data->brushPath, Scribble::kBrushPaint, 1.f);
            return;
        }
    }
    // A canvas found on the bone comes through here on the first touch as well, since its maker
    // may have set another picture or brush.
    _canvas->useTarget(_data->targetPath);
    _canvas->useBrush(_data->brushPath, Scribble::kBrushPaint, 1.f);
    _canvas->setBrushSolid(true, 1.f);
    _canvas->setBrushAlphaTestValue(0.f);
    addResult(_canvas);
}

void Logic_1::touchMove(const eng::Vec2& previous, const eng::Vec2& current)
{
    OperateLogic::touchMove(previous, current);
    if (_canvas) _canvas->paint(previous, current);
}

void Logic_1::clearResults()
{
    releaseResults();
    paintlogic::fadeAndReset(_canvas);
}

// Logic_11

void Logic_11::dataRefresh()
{
    OperateLogic::dataRefresh();
    _armature = getModelArmature();
    if (!_armature) {
        eng::log("%s", kNotArmature);
        return;
    }
    std::vector<std::string> names;
    if (!FrameWorkHelper::splitWithForm(_data->boneName, names)) return;
    _waiting = names;
    addScibbleNodeByName();
}

void Logic_11::addScibbleNodeByName()
{
    if (!_armature) return;
    // Walking backwards makes the erase harmless: only entries already visited shift. With a, b, c
    // waiting and canvases on a and c, index 2 goes, 1 stays, 0 goes, and b is left waiting.
    for (size_t i = _waiting.size(); i-- > 0;) {
        eng::log("bone name = %s", _waiting[i].c_str());
        ScribbleArmatureNode* canvas = paintlogic::canvasOf(_armature->getBone(_waiting[i]));
        if (!canvas) continue;
        // Two bones may show one canvas, or a later refresh may list a known bone again; a single
        // entry keeps one retain for the destructor's one release.
        if (std::find(_canvases.begin(), _canvases.end(), canvas) == _canvases.end()) {
            canvas->retain();
            _canvases.push_back(canvas);
        }
        _waiting.erase(_waiting.begin() + static_cast<long>(i));
    }
}

void Logic_11::touchDown(const eng::Vec2& point)
{
    OperateLogic::touchDown(point);
    addScibbleNodeByName();
    for (ScribbleArmatureNode* canvas : _canvases) {
        canvas->useBrush(_data->brushPath, Scribble::kBrushErase, 1.f);
        canvas->setBrushSolid(false, 1.f);
    }
    // The name sent is the whole list as the bean holds it, such as {a,b}, and it goes out even
    // when no canvas was found.
    if (_data) dispatchLogicEvent("logic_begin", _data->boneName);
}

void Logic_11::touchMove(const eng::Vec2& previous, const eng::Vec2& current)
{
    OperateLogic::touchMove(previous, current);
    for (ScribbleArmatureNode* canvas : _canvases) canvas->paint(previous, current);
}
