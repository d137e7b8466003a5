/*
 * Turns finger strokes into foam, sponge checks and painting on top of the kit's logic bases. Many
 * overrides call their base and add one step; the light strokes and the remover call OperateLogic
 * directly, passing over the nearer base. The painting logics keep a target path and hand it to
 * the canvas, which may not be there yet. The sponge's check runs from a timer that lives from
 * press to release.
 */
#include "Classes/myeffect/MyLogic.h"

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"
#include "kit/tool/Tool.h"

using namespace eng;

// Registration order of the game's logics.
IMPLEMENT_RUNTIME(MyLogic_1)
IMPLEMENT_RUNTIME(MyLogic_5)
IMPLEMENT_RUNTIME(MyLogic_2)
IMPLEMENT_RUNTIME(MyLogic_3)
IMPLEMENT_RUNTIME(MyLogic_4)
IMPLEMENT_RUNTIME(MyLogic_4_ex)
IMPLEMENT_RUNTIME(MyLogic_4_s)
IMPLEMENT_RUNTIME(MyLogic_4_s_alpha)
IMPLEMENT_RUNTIME(MyLogic_e1)
IMPLEMENT_RUNTIME(MyLogic_e4)
IMPLEMENT_RUNTIME(MyLogic_e6)
IMPLEMENT_RUNTIME(MyLogic_11)
IMPLEMENT_RUNTIME(Logic_8_s)
IMPLEMENT_RUNTIME(Logic_6_visiable)

namespace {
const char* const kSpongeCheckKey = "mylogic_sponge_check";
}

// Foam

void MyLogic_1::dataRefresh() { readBonePicture(true); }

void MyLogic_1::createBubbles(const Vec2& point)
{
    // Compared before the new bubble is added: at 150 results one more is let through, at 151
    // none. Anything else in the list counts too.
    if (!_bubbleFlag || _results.size() > kMaxBubbles) return;
    makeBubble(point, -1);
}

void MyLogic_5::dataRefresh() { readBonePicture(false); }

void MyLogic_5::createBubbles(const Vec2& point)
{
    if (!_bubbleFlag) return;
    makeBubble(point, 10);
    // Raised whatever makeBubble() did to it, so the next call can add a bubble at once.
    _bubbleFlag = true;
}

// Sponges

MyLogic_2::MyLogic_2()
{
    _check.interval = 0.1f;
    _check.samples = 50;
    _check.shrinkTime = 0.2f;
    _check.fadeTime = 0.1f;
}

void MyLogic_2::touchDown(const Vec2& point)
{
    Logic_2::touchDown(point);
    _checkPoint = point;
    // The timer checks at the last stored point, so a finger at rest is checked as well as a
    // moving one. Its callback holds this object; touchEnd() and stopUse() both drop it by the
    // same key.
    scheduleTimer([this](float dt) { checkBubbles(dt); }, _check.interval, kSpongeCheckKey);
}

void MyLogic_2::touchMove(const Vec2& previous, const Vec2& current)
{
    Logic_2::touchMove(previous, current);
    _checkPoint = current;
}

void MyLogic_2::touchEnd(const Vec2& point)
{
    Logic_2::touchEnd(point);
    unscheduleTimer(kSpongeCheckKey);
}

void MyLogic_2::stopUse()
{
    Logic_2::stopUse();
    unscheduleTimer(kSpongeCheckKey);
}

void MyLogic_2::checkBubbles(float dt)
{
    if (canCheckBubbles(dt)) _check.check(_results, _checkPoint);
}

void MyLogic_2::clearResults() { _check.clear(_results); }

void MyLogic_2::addNode(std::vector<Node*>& nodes)
{
    for (Node* node : nodes) addResult(node);
    nodes.clear();
}

MyLogic_e4::MyLogic_e4() { _check.interval = 0.1f; }

// Painting

void MyLogic_4::updateIndex(int index)
{
    Logic_10::updateIndex(static_cast<long>(index));
    if (_canvas) _canvas->useTarget(_targetPath);
}

void MyLogic_4_ex::updateIndex(int folder, int index)
{
    _index = index;
    // With the target path "lip", folder 2 and index 5 this gives "makeup/lip/2/5.png"; without
    // data the old path is kept.
    if (_data) _targetPath = formatString("makeup/%s/%d/%ld.png", _data->targetPath.c_str(), folder, _index);
    if (_canvas) _canvas->useTarget(_targetPath);
}

void MyLogic_4_s::prepareLightStroke(Scribble::BrushType type)
{
    if (!_canvas || !_data) return;
    _canvas->useTarget(_targetPath);
    _canvas->useBrush(_data->brushPath, type, 1.f);
    _canvas->setTargetSolid(true, 0.05f);
    addResult(_canvas);
}

void MyLogic_4_s::touchDown(const Vec2& point)
{
    OperateLogic::touchDown(point);
    prepareLightStroke(Scribble::kBrushBlend);
}

void MyLogic_4_s::updateIndex(int index)
{
    Logic_10::updateIndex(static_cast<long>(index));
    if (_canvas) _canvas->useTarget(_targetPath);
}

void MyLogic_4_s_alpha::touchDown(const Vec2& point)
{
    // Not MyLogic_4_s::touchDown(), which would first prepare a stroke with the other brush.
    OperateLogic::touchDown(point);
    prepareLightStroke(Scribble::kBrushAlphaBlend);
}

void MyLogic_e1::touchEnd(const Vec2& point)
{
    Logic_1::touchEnd(point);
    clearResults();
}

void MyLogic_11::touchEnd(const Vec2& point)
{
    OperateLogic::touchEnd(point);
    if (!_data) return;
    for (ScribbleArmatureNode* canvas : _canvases) canvas->useBrush(_data->brushPath, Scribble::kBrushErase, 1.f);
    dispatchLogicEvent("logic_done", _data->boneName);
}

// Rectangles

void Logic_6_visiable::touchMove(const Vec2& previous, const Vec2& current)
{
    // A missing tool counts like a hidden brush: the move is dropped before the base sees it.
    Sprite* use = _tool ? _tool->getUseSprite() : nullptr;
    if (!use || !use->isVisible()) return;
    Logic_6::touchMove(previous, current);
}
