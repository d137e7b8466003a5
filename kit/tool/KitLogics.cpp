// The kit's further logics, created by name from the tools table: variants of
// the painting, foam, wipe and rectangle bases.
#include "kit/tool/BubbleLogics.h"
#include "kit/tool/PaintLogics.h"
#include "kit/tool/RectLogics.h"

#include "engine/studio/Armature.h"
#include "engine/studio/Bone.h"

void linkKitLogics() {}

// A colour that builds up lightly, stroke over stroke.
class Logic_5 : public Logic_10 {
    DECLARE_RUNTIME(Logic_5)
public:
    void touchDown(const eng::Vec2& point) override
    {
        OperateLogic::touchDown(point);
        if (!_canvas || !_data) return;
        _canvas->useTarget(_targetPath);
        _canvas->useBrush(_data->brushPath, Scribble::kBrushBlend, 1.f);
        _canvas->setTargetSolid(true, 0.05f);
        addResult(_canvas);
    }
};
IMPLEMENT_RUNTIME(Logic_5)

// A colour mixed in, never more opaque than the picture.
class Logic_7 : public Logic_10 {
    DECLARE_RUNTIME(Logic_7)
public:
    void touchDown(const eng::Vec2& point) override
    {
        OperateLogic::touchDown(point);
        if (!_canvas || !_data) return;
        _canvas->useTarget(_targetPath);
        _canvas->useBrush(_data->brushPath, Scribble::kBrushAlphaBlend, 1.f);
        _canvas->setTargetSolid(true, 0.3f);
        addResult(_canvas);
    }
};
IMPLEMENT_RUNTIME(Logic_7)

// Brings the touched bones' pictures back (the undo of Logic_6).
class Logic_9 : public OperateLogic_rect {
    DECLARE_RUNTIME(Logic_9)
public:
    void touchMove(const eng::Vec2& previous, const eng::Vec2& current) override
    {
        OperateLogic::touchMove(previous, current);
        std::string name = isInRect(previous);
        eng::Bone* bone = _armature && name != "no_rect" ? _armature->getBone(name) : nullptr;
        eng::Node* display = bone ? bone->getDisplayRenderNode() : nullptr;
        if (!display || display->getOpacity() == 255) return;
        display->setOpacity(255);
        dispatchLogicEvent("logic_done", name);
    }
};
IMPLEMENT_RUNTIME(Logic_9)

// A rinse: each stroke fades away once the finger lifts.
class Logic_12 : public Logic_1 {
    DECLARE_RUNTIME(Logic_12)
public:
    void touchEnd(const eng::Vec2& point) override
    {
        Logic_1::touchEnd(point);
        clearResults();
    }
};
IMPLEMENT_RUNTIME(Logic_12)

// Foam sized by the bone's own scale, at most 151 bubbles, under the face's layers.
class Logic_1_ext : public Logic_3 {
    DECLARE_RUNTIME(Logic_1_ext)
public:
    void dataRefresh() override { readBonePicture(true); }
    void createBubbles(const eng::Vec2& point) override
    {
        if (_bubbleFlag && _results.size() <= 150) makeBubble(point, -1);
    }
};
IMPLEMENT_RUNTIME(Logic_1_ext)

// Foam that goes when the finger lifts.
class Logic_5_ext : public Logic_3 {
    DECLARE_RUNTIME(Logic_5_ext)
public:
    void touchEnd(const eng::Vec2& point) override
    {
        Logic_3::touchEnd(point);
        clearResults();
    }
};
IMPLEMENT_RUNTIME(Logic_5_ext)

// A wider wipe.
class Logic_2_ext : public Logic_2 {
    DECLARE_RUNTIME(Logic_2_ext)
public:
    void touchDown(const eng::Vec2& point) override
    {
        Logic_2::touchDown(point);
        if (_canvas) _canvas->getScribble().setBrushScale(1.5f);
    }
};
IMPLEMENT_RUNTIME(Logic_2_ext)
