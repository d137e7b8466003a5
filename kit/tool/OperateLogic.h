// What a tool does to the face: the base of every logic.
//
// A tool makes its logic when it is registered (Tool::refreshLogic), tells it
// the tool and the node its output goes on (the tool manager's parent: the
// scene's content layer), and hands it its ToolBean (setData, which runs
// dataRefresh: the logic prepares its bone, canvas and particle then). The tool
// retains the logic for its own life; the logic keeps plain pointers to the
// tool, the node and the bean's model, so it must not outlive the studio
// (MakeUpLayer clears the manager's tools when it goes).
//
// Every point a logic is handed is the world position of the brush tip.
//
// Base behaviour:
//   dataRefresh  a particle file in the bean: a new, hidden particle system parked
//                at (-100, -100) on the node at z 50 (the old one removed)
//   touchDown    the loop sound (an old one still playing is stopped first); the
//                particle shows at the tool's action point
//   touchMove    the particle follows the action point
//   touchEnd     the loop sound stops; the particle hides and is parked
//   touchClick   the click sound, once
//   stopUse      what touchEnd stops, plus every timer the logic runs: for a press
//                given up without touchEnd (a second finger's cancel)
// Timers of a logic target the logic itself (scheduleTimer), so stopUse and the
// destructor drop them all.
#pragma once

#include "kit/tool/RuntimeFactory.h"
#include "kit/tool/ToolBean.h"
#include "engine/base/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace eng {
class Armature;
class Node;
class ParticleSystem;
} // namespace eng
class Tool;

class OperateLogic : public eng::Ref {
    DECLARE_RUNTIME(OperateLogic)
public:
    ~OperateLogic() override;
    virtual bool init() { return true; }
    virtual void dataRefresh();
    virtual void touchDown(const eng::Vec2& point);
    virtual void touchMove(const eng::Vec2& previous, const eng::Vec2& current);
    virtual void touchEnd(const eng::Vec2& point);
    virtual void touchClick(const eng::Vec2& point);
    // Appends the node (retained) unless it is listed.
    virtual void addResult(eng::Node* node);
    // The base does nothing.
    virtual void clearResults();
    virtual void stopUse();

    void setToolAndNode(Tool* tool, eng::Node* node);
    Tool* getTool() const { return _tool; }
    eng::Node* getNode() const { return _node; }
    // Stores the pointer (the tool's own bean) and runs dataRefresh.
    void setData(ToolBean* bean);
    ToolBean* getData() const { return _data; }
    eng::ParticleSystem* getParticleSystem() const { return _particle; }
    const std::vector<eng::Node*>& getResults() const { return _results; }
    unsigned getLoopSoundId() const { return _loopSoundId; }

protected:
    // The bean's model as an armature, or null (also without a bean).
    eng::Armature* getModelArmature() const;
    // Repeating timer on the engine's scheduler with this logic as its target;
    // scheduling a key again only changes its interval.
    void scheduleTimer(const std::function<void(float)>& callback, float interval, const std::string& key);
    void unscheduleTimer(const std::string& key);
    bool isTimerScheduled(const std::string& key) const;
    // "logic_begin" / "logic_done" with {tool, name}, dispatched at once.
    void dispatchLogicEvent(const std::string& event, const std::string& name);
    void stopLoopSound();
    void parkParticle();
    void releaseResults();

    ToolBean* _data = nullptr;
    std::vector<eng::Node*> _results;
    Tool* _tool = nullptr;
    eng::Node* _node = nullptr;
    unsigned _loopSoundId = 0;
    eng::ParticleSystem* _particle = nullptr; // retained; a child of the node
};

// The make-up logics: one more slot, the colour index (from 1).
class Logic_MakeUp : public OperateLogic {
    DECLARE_RUNTIME(Logic_MakeUp)
public:
    virtual void updateIndex(long index) { _index = index; }
    long getIndex() const { return _index; }

protected:
    long _index = 1;
};
