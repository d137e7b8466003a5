// The kit's painting logics: a canvas (ScribbleArmatureNode) shown on a bone of
// the make-up armature reveals a picture wherever the brush tip passes.
//
//   Logic_10  paints "makeup/<targetPath>/<index>.png" on the bone's canvas,
//             made at refresh (sized from that picture) or shared with whatever
//             logic put a canvas on the bone first
//   Logic_1   paints the picture <targetPath> itself; its canvas is found or made
//             at the first touch-down
//   Logic_11  erases on the canvases of the braced bone list "{a,b}"; bones that
//             get their canvas later are picked up at the next touch-down
//
// A logic whose model is not an armature, whose bone or picture is missing, has
// no canvas and only plays its sounds and particle.
// clearResults (Logic_10, Logic_1) fades the canvas out and to black over 0.3 s,
// then resets it; a canvas off the stage is reset at once.
#pragma once

#include "kit/scribble/ScribbleArmatureNode.h"
#include "kit/tool/OperateLogic.h"

#include <string>
#include <vector>

namespace eng {
class Bone;
}

namespace paintlogic {
// The canvas a bone shows now, or null.
ScribbleArmatureNode* canvasOf(eng::Bone* bone);
// A canvas of the size, bound to the bone, made the bone's display 0 and shown,
// given the armature's transform, touch off, anti-aliased. Null when it cannot be made.
ScribbleArmatureNode* putCanvas(eng::Armature* armature, eng::Bone* bone, const eng::Size& size);
// The size of a picture, or (0, 0) when it does not load.
eng::Size pictureSize(const std::string& file);
// The fade to black and reset of clearResults.
void fadeAndReset(ScribbleArmatureNode* canvas);
// A logic retains its canvas, which a skin change may take off its bone.
void hold(ScribbleArmatureNode*& slot, ScribbleArmatureNode* canvas);
} // namespace paintlogic

class Logic_10 : public Logic_MakeUp {
    DECLARE_RUNTIME(Logic_10)
public:
    ~Logic_10() override;
    void dataRefresh() override;
    // Stores the index; the canvas takes the new picture at the next touch-down.
    void updateIndex(long index) override;
    void touchDown(const eng::Vec2& point) override;
    void touchMove(const eng::Vec2& previous, const eng::Vec2& current) override;
    void clearResults() override;

    ScribbleArmatureNode* getCanvas() const { return _canvas; }
    const std::string& getTargetPath() const { return _targetPath; }

protected:
    // "makeup/<targetPath>/<index>.png".
    std::string makeTargetPath() const;
    eng::Armature* _armature = nullptr;
    ScribbleArmatureNode* _canvas = nullptr; // a display of the bone; retained
    std::string _targetPath;
};

class Logic_1 : public OperateLogic {
    DECLARE_RUNTIME(Logic_1)
public:
    ~Logic_1() override;
    void dataRefresh() override;
    void touchDown(const eng::Vec2& point) override;
    void touchMove(const eng::Vec2& previous, const eng::Vec2& current) override;
    void clearResults() override;

    ScribbleArmatureNode* getCanvas() const { return _canvas; }

protected:
    eng::Armature* _armature = nullptr;
    ScribbleArmatureNode* _canvas = nullptr;
};

class Logic_11 : public OperateLogic {
    DECLARE_RUNTIME(Logic_11)
public:
    ~Logic_11() override;
    void dataRefresh() override;
    void touchDown(const eng::Vec2& point) override;
    void touchMove(const eng::Vec2& previous, const eng::Vec2& current) override;
    // Each waiting bone that shows a canvas now joins the erase list.
    void addScibbleNodeByName();

    const std::vector<ScribbleArmatureNode*>& getCanvases() const { return _canvases; }
    const std::vector<std::string>& getWaitingNames() const { return _waiting; }

protected:
    eng::Armature* _armature = nullptr;
    std::vector<ScribbleArmatureNode*> _canvases; // retained
    std::vector<std::string> _waiting;
};
