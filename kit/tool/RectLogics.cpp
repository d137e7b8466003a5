/*
 * Makes the bones of an armature react when a brush stroke passes over their pictures. The refresh
 * stores a world rectangle for each matching bone that shows something; isInRect turns a point
 * into a bone name, and the moves look that name up in the armature to change its picture. The
 * moves test the previous point, not the current one.
 */
#include "kit/tool/RectLogics.h"

#include "engine/scene/ParticleSystem.h"
#include "engine/studio/Armature.h"
#include "engine/studio/Bone.h"
#include "kit/tool/Tool.h"

IMPLEMENT_RUNTIME(OperateLogic_rect)
IMPLEMENT_RUNTIME(Logic_6)
IMPLEMENT_RUNTIME(Logic_8)

void OperateLogic_rect::dataRefresh()
{
    OperateLogic::dataRefresh();
    _armature = getModelArmature();
    if (!_armature) return;
    _rects.clear();
    for (const auto& entry : _armature->getBoneDic()) {
        if (entry.first.find(_data->boneName) == std::string::npos) continue;
        eng::Node* display = entry.second->getDisplayRenderNode();
        if (!display) continue;
        _rects.emplace(entry.first, eng::Rect(display->convertToWorldSpace(eng::Vec2(0, 0)), display->getContentSize()));
    }
}

std::string OperateLogic_rect::isInRect(const eng::Vec2& point) const
{
    for (const auto& entry : _rects) {
        const eng::Rect& r = entry.second;
        if (point.x >= r.origin.x && point.x <= r.origin.x + r.size.width && point.y >= r.origin.y &&
            point.y <= r.origin.y + r.size.height)
            return entry.first;
    }
    return "no_rect";
}

void Logic_6::touchMove(const eng::Vec2& previous, const eng::Vec2& current)
{
    OperateLogic::touchMove(previous, current);
    std::string name = isInRect(previous);
    eng::Bone* bone = _armature && name != "no_rect" ? _armature->getBone(name) : nullptr;
    if (!bone) return;
    if (eng::Node* display = bone->getDisplayRenderNode()) display->setOpacity(0);
    // Sent on every move over the bone, even when its picture is already transparent.
    dispatchLogicEvent("logic_done", name);
}

void Logic_8::touchMove(const eng::Vec2& previous, const eng::Vec2&)
{
    std::string name = isInRect(previous);
    eng::Bone* bone = _armature && name != "no_rect" ? _armature->getBone(name) : nullptr;
    if (!bone) return;
    // One counter serves all the bones. Moves 1 to 41 see 0 to 40 and return; move 42 sees 41 and
    // goes on, and the reset starts the count again.
    if (_counter++ <= _stepAfter) return;
    _counter = 0;
    eng::Node* display = bone->getDisplayRenderNode();
    // A full picture goes 255, 204, 153, 102, 51, 0; 51 still passes this test and 0 does not, so
    // the subtraction below cannot wrap under zero.
    if (!display || display->getOpacity() <= 50) return;
    dispatchLogicEvent("logic_done", name);
    if (_data && !_data->particle.empty() && _node) {
        if (eng::ParticleSystem* burst = eng::ParticleSystem::create(_data->particle)) {
            burst->setAutoRemoveOnFinish(true);
            burst->setPosition(_node->convertToNodeSpace(previous));
            _node->addChild(burst);
        }
    }
    display->setOpacity(static_cast<uint8_t>(display->getOpacity() - 51));
}
