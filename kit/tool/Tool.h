// A make-up tool in the tool bar: three sprites and the points that say where
// the finger holds its brush and where the brush tip is.
//
//   normal sprite  z 10  what lies in the bar
//   select sprite  z 20  the tool lifted (hidden at start)
//   use sprite     z 30  the brush that follows the finger (hidden at start);
//                        its anchor is the drag point, the point under the finger
//
// All three sit at the tool's centre; the tool is as big as its normal sprite.
// The points are fractions of the use sprite's size:
//   drag point      the use sprite's anchor
//   response point  the brush tip (getReponsePos gives it in world space)
//   action point    where the particle shows (getActionPos)
//
// The tool refers to its five effects and its logic by index into the
// ToolManager's name tables; the manager runs them. The tool retains its logic.
#pragma once

#include "kit/tool/ToolBean.h"
#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace eng {
class Sprite;
class Touch;
} // namespace eng
class OperateLogic;

class Tool : public eng::Node {
public:
    // Null, logging "normal image shold not be nullptr!", for an empty default image.
    static Tool* create(const std::string& defaultImg, const std::string& selectImg, const std::string& useImg);
    bool initWithImages(const std::string& defaultImg, const std::string& selectImg, const std::string& useImg);

    // An empty tag stores "tag".
    void setToolTag(const std::string& tag);
    const std::string& getToolTag() const { return _toolTag; }
    void setDragPoint(const eng::Vec2& point);
    const eng::Vec2& getDragPoint() const { return _dragPoint; }
    void setResponsePoint(const eng::Vec2& point);
    const eng::Vec2& getResponsePoint() const { return _responsePoint; }
    void setActionPoint(const eng::Vec2& point) { _actionPoint = point; }
    const eng::Vec2& getActionPoint() const { return _actionPoint; }
    // (response point - drag point) x use sprite size, in points.
    const eng::Vec2& getUseOffset() const { return _useOffset; }

    // Indices into the manager's effect and logic name tables.
    void setDefaultState(int index) { _defaultState = index; }
    int getDefaultState() const { return _defaultState; }
    void setBeforeState(int index) { _beforeState = index; }
    int getBeforeState() const { return _beforeState; }
    void setUsingState(int index) { _usingState = index; }
    int getUsingState() const { return _usingState; }
    void setAfterState(int index) { _afterState = index; }
    int getAfterState() const { return _afterState; }
    void setClickState(int index) { _clickState = index; }
    int getClickState() const { return _clickState; }
    void setLogicCode(int code) { _logicCode = code; }
    int getLogicCode() const { return _logicCode; }

    // Copies the bean; a tool with a logic hands it the copy again (dataRefresh runs).
    void setLogicData(const ToolBean& bean);
    ToolBean& getToolBean() { return _bean; }
    const ToolBean& getToolBean() const { return _bean; }
    OperateLogic* getLogic() const { return _logic; }
    // A new logic from the manager's table; the old one stays when none comes back.
    void refreshLogic(int code);

    eng::Sprite* getNormalSprite() const { return _normal; }
    eng::Sprite* getSelectSprite() const { return _select; }
    eng::Sprite* getUseSprite() const { return _use; }
    // The three sprites' current positions become their origins.
    void saveOriginPos();
    const eng::Vec2& getOriginDefault() const { return _originDefault; }
    const eng::Vec2& getOriginSelect() const { return _originSelect; }
    const eng::Vec2& getOriginUse() const { return _originUse; }
    // Stops the actions of the tool and of its three sprites.
    void stopToolAction();
    // Stops its actions and shows the select and use sprites in place of the normal one.
    void showPressed();
    // Adds a child (at its own local z); with hitTest it also takes part in the hit test.
    void addSlefChild(eng::Node* node, bool hitTest);
    void addSlefChild(eng::Node* node, int localZOrder, bool hitTest);

    // A locked tool takes no touch and runs no effect.
    void setActionLock(bool lock) { _actionLock = lock; }
    bool isActionLock() const { return _actionLock; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    // The touch of the tool's press (retained), or null.
    eng::Touch* getCurrentTouch() const { return _currentTouch; }
    void setCurrentTouch(eng::Touch* touch);
    eng::Node* getHitNode() const { return _hitNode; }

    void updateSelectImg(const std::string& file);
    void updateUseImg(const std::string& file);

    // World position of the brush tip / the action point on the use sprite.
    eng::Vec2 getReponsePos() const;
    eng::Vec2 getActionPos() const;
    // Puts the use sprite's drag point under a world point.
    void moveUseTo(const eng::Vec2& worldPoint);

    // The hit test. A locked, disabled or hidden tool takes nothing; a hit records
    // the node hit and keeps the touch, a miss forgets the current touch.
    bool toolTouchBegin(eng::Touch* touch);

    ~Tool() override;

public:
    Tool() = default;

private:
    static bool hits(eng::Node* node, const eng::Vec2& world);

    eng::Sprite* _normal = nullptr;
    eng::Sprite* _select = nullptr;
    eng::Sprite* _use = nullptr;
    eng::Vec2 _originDefault, _originSelect, _originUse;
    std::vector<eng::Node*> _hitChildren; // retained; tested only while still children
    eng::Node* _hitNode = nullptr;
    eng::Touch* _currentTouch = nullptr;
    bool _enabled = true;
    bool _actionLock = false;
    eng::Vec2 _dragPoint{0.5f, 0.5f};
    eng::Vec2 _responsePoint;
    eng::Vec2 _actionPoint;
    eng::Vec2 _useOffset;
    std::string _toolTag = "tag";
    int _defaultState = 0, _beforeState = 0, _usingState = 0, _afterState = 0, _clickState = 0;
    int _logicCode = 0;
    OperateLogic* _logic = nullptr;
    ToolBean _bean;
};
