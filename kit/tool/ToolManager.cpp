/*
 * Turns a finger's press, movement and release into calls on one tool's logic, its named effects
 * and the call-backs. toolTouchBegin picks the tool and records it with its touch; the later
 * handlers and the hold timer work from that pair until forgetCurrent drops it. Three flags steer
 * a press: _mayUse says whether use was allowed, _used whether it has begun, _mayMove whether
 * moves and releases still count. Effects, logics and call-backs may re-enter the manager, so the
 * handlers guard the tool with Hold. registerManager must come before registerTool, which refuses
 * tools while there is no parent.
 */
#include "kit/tool/ToolManager.h"

#include "engine/base/Log.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"
#include "engine/event/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scheduler/Scheduler.h"
#include "kit/tool/Effect.h"
#include "kit/tool/OperateLogic.h"
#include "kit/tool/RuntimeFactory.h"
#include "kit/tool/Tool.h"

#include <algorithm>

namespace {
const char* const kHoldKey = "executeMoveEffect";

// Keeps a tool alive across a call-back that may clear the manager.
struct Hold {
    explicit Hold(eng::Ref* r) : ref(r) { eng::safeRetain(ref); }
    ~Hold() { eng::safeRelease(ref); }
    eng::Ref* ref;
};
} // namespace

ToolManager* ToolManager::getInstance()
{
    static ToolManager* instance = [] {
        auto* manager = new ToolManager();
        manager->init();
        return manager; // our reference, kept for the run
    }();
    return instance;
}

bool ToolManager::init()
{
    if (!Node::init()) return false;
    setContentSize(eng::Director::getInstance()->getWinSize());
    return true;
}

ToolManager::~ToolManager() { clear(true); }

void ToolManager::registerManager(eng::Node* node, int z)
{
    if (getParent()) {
        eng::log("ToolManager 已注册,要重新注册请先调用clear()");
        return;
    }
    if (!node) return;
    node->addChild(this, z);
    _listener = eng::EventListenerTouchOneByOne::create();
    _listener->setSwallowTouches(true);
    _listener->onTouchBegan = [this](eng::Touch* t, eng::Event*) { return toolTouchBegin(t); };
    _listener->onTouchMoved = [this](eng::Touch* t, eng::Event*) { toolTouchMove(t); };
    _listener->onTouchEnded = [this](eng::Touch* t, eng::Event*) { toolTouchEnd(t); };
    _listener->onTouchCancelled = [this](eng::Touch* t, eng::Event*) { toolTouchCancel(t); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(_listener, this);
}

void ToolManager::clear(bool alsoTools)
{
    if (_listener) {
        if (auto* d = eng::Director::getInstanceIfExists()) d->getEventDispatcher()->removeEventListener(_listener);
        _listener = nullptr;
    }
    if (auto* d = eng::Director::getInstanceIfExists()) d->getScheduler()->unschedule(kHoldKey, this);
    if (getParent()) removeFromParent();
    forgetCurrent();
    eng::safeRelease(_activeTool);
    _activeTool = nullptr;
    if (alsoTools) {
        std::vector<Tool*> tools;
        // Swapped out first, so code that runs while a tool is released sees an empty _tools and
        // not pointers already given up.
        tools.swap(_tools);
        for (Tool* tool : tools) tool->release();
        _highestZOrder = 0;
    }
}

void ToolManager::clearToolfnCall()
{
    _beginFn = nullptr;
    _moveFn = nullptr;
    _endFn = nullptr;
    _clickFn = nullptr;
    _notUseFn = nullptr;
    _touchToolFn = nullptr;
}

// Retains the tool until clear(true) and ignores one already listed. The z-order is read after the
// default effect has run, so a change that effect makes to it counts towards _highestZOrder.
void ToolManager::registerTool(Tool* tool)
{
    if (!getParent()) {
        eng::log("ToolManager 未注册...");
        return;
    }
    if (!tool || std::find(_tools.begin(), _tools.end(), tool) != _tools.end()) return;
    tool->retain();
    _tools.push_back(tool);
    tool->refreshLogic(tool->getLogicCode());
    executeEffect(tool, tool->getDefaultState(), _defaultNames, false);
    _highestZOrder = std::max(_highestZOrder, tool->getLocalZOrder());
}

// Indices stay stable because names are appended and not removed: adding "none", "shake", "none"
// to an empty table answers 0, 1, 0. Tools keep these indices, so reordering a table would point
// them at other names.
int ToolManager::addName(std::vector<std::string>& names, const std::string& name)
{
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return static_cast<int>(it - names.begin());
    names.push_back(name);
    return static_cast<int>(names.size()) - 1;
}

int ToolManager::addDefaultEffect(const std::string& name) { return addName(_defaultNames, name); }
int ToolManager::addBeforeEffect(const std::string& name) { return addName(_beforeNames, name); }
int ToolManager::addUsingEffect(const std::string& name) { return addName(_usingNames, name); }
int ToolManager::addAfterEffect(const std::string& name) { return addName(_afterNames, name); }
int ToolManager::addClickEffect(const std::string& name) { return addName(_clickNames, name); }
int ToolManager::addLogic(const std::string& name) { return addName(_logicNames, name); }

OperateLogic* ToolManager::getLogic(int index)
{
    if (index < 0 || index >= static_cast<int>(_logicNames.size())) {
        eng::log("无效的逻辑处理下标:%d", index);
        return nullptr;
    }
    return RuntimeFactory::getInstance()->create<OperateLogic>(_logicNames[index]);
}

// Creates an effect object by name for this one run. A bad index, "none" and an unknown name are
// logged, while a missing or action-locked tool is skipped silently.
void ToolManager::executeEffect(Tool* tool, int index, const std::vector<std::string>& names, bool fromActive)
{
    if (index < 0 || index >= static_cast<int>(names.size())) {
        eng::log("无效的效果下标:%d", index);
        return;
    }
    const std::string name = names[index]; // a copy: the effect may add names
    if (name == "none") {
        eng::log("无效果");
        return;
    }
    if (!tool || tool->isActionLock()) return;
    Effect* effect = RuntimeFactory::getInstance()->create<Effect>(name);
    if (!effect) {
        eng::log("没有找到名为%s的效果", name.c_str());
        return;
    }
    Hold hold(tool);
    effect->execute(tool, fromActive);
}

void ToolManager::setCurrent(Tool* tool, eng::Touch* touch)
{
    if (tool != _currentTool) {
        eng::safeRetain(tool);
        eng::safeRelease(_currentTool);
        _currentTool = tool;
    }
    if (touch != _currentTouch) {
        eng::safeRetain(touch);
        eng::safeRelease(_currentTouch);
        _currentTouch = touch;
    }
}

void ToolManager::forgetCurrent()
{
    if (auto* d = eng::Director::getInstanceIfExists()) d->getScheduler()->unschedule(kHoldKey, this);
    setCurrent(nullptr, nullptr);
}

bool ToolManager::ownsTouch(eng::Touch* touch) const { return !_currentTouch || touch == _currentTouch; }

void ToolManager::restoreZOrder(Tool* tool)
{
    if (tool) tool->setLocalZOrder(_savedZOrder);
}

// Passes on _fromActive as the press left it, so a caller closing an old press must run this
// before the flag is reset.
void ToolManager::runAfter(Tool* tool)
{
    if (tool) executeEffect(tool, tool->getAfterState(), _afterNames, _fromActive);
}

bool ToolManager::toolTouchBegin(eng::Touch* touch)
{
    if (_tools.empty() || !touch) return false;
    if (!getParent()) {
        eng::log("ToolManager 未注册...");
        return false;
    }
    if (_currentTool) {
        // Still held by an earlier finger: that press is given up.
        Tool* old = _currentTool;
        Hold hold(old);
        // Forgotten before the event goes out, so a listener that calls back in finds no current
        // tool and no pending hold timer. The local pointer and the guard carry the tool through
        // the remaining steps.
        forgetCurrent();
        getEventDispatcher()->dispatchCustomEvent("cancel_current_tool", old);
        if (old->getLogic()) old->getLogic()->stopUse();
        restoreZOrder(old);
        runAfter(old);
    }
    Tool* hit = nullptr;
    // The first tool in registration order that accepts the touch wins. The loop walks a copy, so
    // a change to _tools during a call cannot invalidate it.
    for (Tool* tool : std::vector<Tool*>(_tools)) {
        if (tool->toolTouchBegin(touch)) {
            hit = tool;
            break;
        }
    }
    _used = false;
    _fromActive = false;
    Hold hold(hit);
    if (hit && _activeTool && _activeTool != hit) {
        _activeTool->setCurrentTouch(touch);
        exitActive();
    }
    if (!hit && _activeTool) {
        hit = _activeTool;
        _fromActive = true;
    }
    if (!hit) return false;
    // The first guard holds null when the active tool is driven from empty space, so the tool
    // finally chosen needs its own.
    Hold holdDriven(hit);
    setCurrent(hit, touch);
    _travel = 0;
    _mayMove = true;
    // Saved before raising, for restoreZOrder. With tools registered at 2, 5 and 9, pressing the
    // one at 2 saves 2 and raises it to 10.
    _savedZOrder = hit->getLocalZOrder();
    hit->setLocalZOrder(_highestZOrder + 1);
    hit->setCurrentTouch(touch);
    _mayUse = !_touchToolFn || _touchToolFn(hit);
    if (_mayUse) {
        executeEffect(hit, hit->getBeforeState(), _beforeNames, _fromActive);
        // Scheduling again would keep the old timer's elapsed time.
        getScheduler()->unschedule(kHoldKey, this);
        getScheduler()->schedule([this](float dt) { executeMoveEffect(dt); }, this, 0.f, 0, kHoldDelay, false,
                                 kHoldKey);
    } else {
        // A refused press is still claimed through the return value, but toolExitUse clears
        // _mayMove, so its moves and release do nothing unless toolEnterUse sets the flag again.
        if (!_inScroll && _notUseFn) _notUseFn(hit);
        toolExitUse();
    }
    return true;
}

// Starts the use when the hold timer fires. _used is set before the calls go out, so isExecuteMove
// already answers true inside them.
void ToolManager::executeMoveEffect(float)
{
    Tool* tool = _currentTool;
    if (!tool) return;
    Hold hold(tool);
    _used = true;
    if (OperateLogic* logic = tool->getLogic()) logic->touchDown(tool->getReponsePos());
    executeEffect(tool, tool->getUsingState(), _usingNames, _fromActive);
    if (_beginFn) _beginFn(tool);
}

void ToolManager::toolTouchMove(eng::Touch* touch)
{
    if (!_currentTool || !_mayMove || !touch || !ownsTouch(touch)) return;
    Tool* tool = _currentTool;
    Hold hold(tool);
    if (_travel > kMoveThreshold || _used) {
        tool->moveUseTo(touch->getPreviousLocation());
        eng::Vec2 previous = tool->getReponsePos();
        tool->moveUseTo(touch->getLocation());
        eng::Vec2 current = tool->getReponsePos();
        if (OperateLogic* logic = tool->getLogic()) logic->touchMove(previous, current);
        if (_moveFn) _moveFn(tool);
        return;
    }
    // Travel is the length of the path, not the distance from the start, so jitter adds up. Steps
    // of 4 points give 4, 8, then 12: the third passes 10 and sends touchDown, and the fourth is
    // the first to send touchMove.
    _travel += touch->getDelta().length();
    if (_travel <= kMoveThreshold) return;
    if (_mayUse) {
        getScheduler()->unschedule(kHoldKey, this);
        _used = true;
        if (OperateLogic* logic = tool->getLogic()) logic->touchDown(tool->getReponsePos());
        if (_beginFn) _beginFn(tool);
        executeEffect(tool, tool->getUsingState(), _usingNames, _fromActive);
    } else {
        if (!_inScroll && _notUseFn) _notUseFn(tool);
        toolExitUse();
    }
}

// Closes the press as an ended use, a tap or a refused press. A release after toolExitUse stops at
// the _mayMove test, since that call has already restored the z-order and run the after effect.
void ToolManager::toolTouchEnd(eng::Touch* touch)
{
    if (_currentTool && touch && !ownsTouch(touch)) return; // another finger's
    _travel = 0;
    if (!_currentTool || !_mayMove) return;
    Tool* tool = _currentTool;
    Hold hold(tool);
    restoreZOrder(tool);
    tool->setCurrentTouch(touch);
    if (_used) {
        if (OperateLogic* logic = tool->getLogic()) logic->touchEnd(tool->getReponsePos());
        runAfter(tool);
        if (_endFn) _endFn(tool);
    } else if (_mayUse) {
        getScheduler()->unschedule(kHoldKey, this);
        _used = true;
        if (OperateLogic* logic = tool->getLogic()) logic->touchClick(tool->getReponsePos());
        if (_clickFn) _clickFn(tool);
        // The click call-back may have cleared the manager or ended the press, and then the click
        // effect is left out.
        if (_currentTool == tool) executeEffect(tool, tool->getClickState(), _clickNames, _fromActive);
    } else {
        if (!_inScroll && _notUseFn) _notUseFn(tool);
        toolExitUse();
    }
    if (_currentTool == tool) forgetCurrent();
}

// Takes the path of an ended use even when use had not begun, so a cancelled press is not mistaken
// for a tap.
void ToolManager::toolTouchCancel(eng::Touch* touch)
{
    if (_currentTool && touch && !ownsTouch(touch)) return;
    _travel = 0;
    if (!_currentTool || !_mayMove) return;
    Tool* tool = _currentTool;
    Hold hold(tool);
    if (OperateLogic* logic = tool->getLogic()) logic->touchEnd(tool->getReponsePos());
    restoreZOrder(tool);
    tool->setCurrentTouch(touch);
    runAfter(tool);
    if (_endFn) _endFn(tool);
    if (_currentTool == tool) forgetCurrent();
}

// Ends the tool's part in a press without forgetting the tool, so toolEnterUse can hand the same
// press back to it later. The lock is lifted last, and executeEffect skips the after effect of a
// tool that is still locked.
void ToolManager::toolExitUse()
{
    _mayMove = false;
    Tool* tool = _currentTool;
    if (!tool) return;
    Hold hold(tool);
    restoreZOrder(tool);
    runAfter(tool);
    tool->setActionLock(false);
}

void ToolManager::stopExecuteMoveEffect(bool markUsed)
{
    getScheduler()->unschedule(kHoldKey, this);
    if (markUsed) _used = true;
}

void ToolManager::enterActive(Tool* tool)
{
    if (tool == _activeTool) return;
    eng::safeRetain(tool);
    eng::safeRelease(_activeTool);
    _activeTool = tool;
}

void ToolManager::exitActive()
{
    Tool* tool = _activeTool;
    if (!tool) return;
    _activeTool = nullptr; // our reference moves to the guard
    // Releases at scope end, after the last use of the tool. As _activeTool is already null, a
    // nested exitActive returns at once and cannot release it twice.
    struct Drop {
        Tool* t;
        ~Drop() { t->release(); }
    } drop{tool};
    if (_currentTool == tool) forgetCurrent();
    if (OperateLogic* logic = tool->getLogic()) logic->touchEnd(tool->getReponsePos());
    runAfter(tool);
}
