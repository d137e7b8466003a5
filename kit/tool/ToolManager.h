// The one manager of the make-up tools: turns touches on the tools into the
// tool cycle and runs each phase's effect, logic call and call-back.
//
//   press    a tool is hit (or an active tool is driven from empty space): it is
//            raised above the others, touchTool is asked, the before effect runs
//            and a 0.3 s hold timer starts
//   use      the timer fires, or the finger travels more than 10 points: the
//            logic's touchDown, the using effect and the begin call-back
//   move     the use sprite follows the finger; the logic's touchMove; move call-back
//   release  in use: touchEnd, after effect, end call-back; a tap (neither held
//            nor moved): touchClick, click call-back, click effect
//   cancel   as a release in use
//
// A press belongs to its touch: moves and releases of other fingers never drive
// or end the current tool. A new press while a tool is still held (a second
// finger) gives that tool up first: "cancel_current_tool" is dispatched with it,
// its logic's loop sound and timers stop (OperateLogic::stopUse), its z-order is
// restored and its after effect runs.
//
// Effects and logics are named in six tables that only grow (clear keeps them);
// a tool holds indices into them. A name registered as the wrong kind (a logic
// named as an effect or the reverse) counts as not registered.
//
// The manager is a node made on first getInstance() and kept for the run; the
// studio adds it to its content layer with registerManager and takes it out with
// clear. It retains its registered tools.
#pragma once

#include "engine/scene/Node.h"

#include <functional>
#include <string>
#include <vector>

namespace eng {
class EventListenerTouchOneByOne;
class Touch;
} // namespace eng
class OperateLogic;
class Tool;

class ToolManager : public eng::Node {
public:
    using ToolCallback = std::function<void(Tool*)>;
    using TouchToolCallback = std::function<bool(Tool*)>;

    static constexpr float kMoveThreshold = 10.f; // points of travel that start the use
    static constexpr float kHoldDelay = 0.3f;     // seconds of holding still that start it

    static ToolManager* getInstance();

    // Adds the manager to the node at z and installs its touch listener.
    // Logs "ToolManager 已注册,要重新注册请先调用clear()" when it already has a parent.
    void registerManager(eng::Node* node, int z);
    // Out of its parent, listener removed, active and current tool forgotten;
    // with alsoTools the tools too. The name tables stay.
    void clear(bool alsoTools);
    void clearToolfnCall();

    void registerTool(Tool* tool);
    const std::vector<Tool*>& getTools() const { return _tools; }

    // Each answers the name's index in its table, appending a new name.
    int addDefaultEffect(const std::string& name);
    int addBeforeEffect(const std::string& name);
    int addUsingEffect(const std::string& name);
    int addAfterEffect(const std::string& name);
    int addClickEffect(const std::string& name);
    int addLogic(const std::string& name);
    // A new logic of the table's class, or null (bad index logged; unregistered silent).
    OperateLogic* getLogic(int index);
    // Runs names[index] on the tool once; "none" runs nothing.
    void executeEffect(Tool* tool, int index, const std::vector<std::string>& names, bool fromActive);
    const std::vector<std::string>& getDefaultNames() const { return _defaultNames; }
    const std::vector<std::string>& getBeforeNames() const { return _beforeNames; }
    const std::vector<std::string>& getUsingNames() const { return _usingNames; }
    const std::vector<std::string>& getAfterNames() const { return _afterNames; }
    const std::vector<std::string>& getClickNames() const { return _clickNames; }
    const std::vector<std::string>& getLogicNames() const { return _logicNames; }

    void setToolBeginCallback(const ToolCallback& fn) { _beginFn = fn; }
    void setToolMoveCallback(const ToolCallback& fn) { _moveFn = fn; }
    void setToolEndCallback(const ToolCallback& fn) { _endFn = fn; }
    void setToolClickCallback(const ToolCallback& fn) { _clickFn = fn; }
    void setToolNotUseCallback(const ToolCallback& fn) { _notUseFn = fn; }
    void setTouchToolCallback(const TouchToolCallback& fn) { _touchToolFn = fn; }

    // The touch entry points; the tool bar calls them for presses that begin in it.
    bool toolTouchBegin(eng::Touch* touch);
    void toolTouchMove(eng::Touch* touch);
    void toolTouchEnd(eng::Touch* touch);
    void toolTouchCancel(eng::Touch* touch);
    // may-move off, z-order restored, after effect, action lock released.
    void toolExitUse();
    void toolEnterUse() { _mayMove = true; }
    void setToolInScroll(bool inScroll) { _inScroll = inScroll; }
    bool isToolInScroll() const { return _inScroll; }
    // The current press has started its tool's use.
    bool isExecuteMove() const { return _used; }
    // Cancels the hold timer; markUsed counts the tool as in use.
    void stopExecuteMoveEffect(bool markUsed);

    // The active tool stays in the hand across presses; a press on empty space drives it.
    void enterActive(Tool* tool);
    void exitActive();
    bool isActive(Tool* tool) const { return tool && tool == _activeTool; }
    Tool* getActiveTool() const { return _activeTool; }
    Tool* getCurrentTool() const { return _currentTool; }
    eng::Touch* getCurrentTouch() const { return _currentTouch; }
    bool isFromActive() const { return _fromActive; }
    float getTravel() const { return _travel; }

    ~ToolManager() override;

private:
    ToolManager() = default;
    bool init() override;
    static int addName(std::vector<std::string>& names, const std::string& name);
    void executeMoveEffect(float dt);
    void restoreZOrder(Tool* tool);
    void runAfter(Tool* tool);
    bool ownsTouch(eng::Touch* touch) const;
    void setCurrent(Tool* tool, eng::Touch* touch);
    void forgetCurrent();

    float _travel = 0;
    bool _inScroll = false;
    ToolCallback _beginFn, _moveFn, _endFn, _clickFn, _notUseFn;
    TouchToolCallback _touchToolFn;
    bool _fromActive = false;
    bool _used = false;
    bool _mayMove = true;
    bool _mayUse = true; // touchTool's answer for the current press
    std::vector<Tool*> _tools; // retained
    Tool* _activeTool = nullptr;
    Tool* _currentTool = nullptr;
    eng::Touch* _currentTouch = nullptr; // the touch the current press belongs to; retained
    std::vector<std::string> _defaultNames, _beforeNames, _usingNames, _afterNames, _clickNames, _logicNames;
    int _highestZOrder = 0;
    int _savedZOrder = 0;
    eng::EventListenerTouchOneByOne* _listener = nullptr;
};
