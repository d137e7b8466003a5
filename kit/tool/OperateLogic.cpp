/*
 * Runs the loop sound, particle and result list that a tool's logics share while a finger works.
 * Call setToolAndNode before setData, because the refresh inside setData hangs the particle on the
 * node. A press starts the sound and shows the particle at the tool's action point, moves drag it
 * along, and the end of the touch silences and parks it. Timers are registered with this object as
 * target, so stopUse and the destructor can cancel them together.
 */
#include "kit/tool/OperateLogic.h"

#include "engine/event/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/studio/Armature.h"
#include "kit/tool/Tool.h"
#include "kit/util/CMAudioUtil.h"

#include <algorithm>

IMPLEMENT_RUNTIME(OperateLogic)
IMPLEMENT_RUNTIME(Logic_MakeUp)

namespace {
const eng::Vec2 kParked(-100, -100);
}

OperateLogic::~OperateLogic()
{
    // Pending timers target this object and must go before it does; at shutdown the director may
    // already be gone.
    if (auto* d = eng::Director::getInstanceIfExists()) d->getScheduler()->unscheduleAllForTarget(this);
    if (_loopSoundId) CMAudioUtil::stopEffect(_loopSoundId);
    if (_particle) {
        // The content layer may already be gone (its children then have no parent).
        _particle->removeFromParent();
        // Balances the retain in dataRefresh.
        _particle->release();
    }
    releaseResults();
}

// Gives up the references only; the nodes stay under their parents.
void OperateLogic::releaseResults()
{
    for (eng::Node* node : _results) node->release();
    _results.clear();
}

void OperateLogic::setToolAndNode(Tool* tool, eng::Node* node)
{
    _tool = tool;
    _node = node;
}

void OperateLogic::setData(ToolBean* bean)
{
    _data = bean;
    dataRefresh();
}

// Null without data or when the model is not an armature.
eng::Armature* OperateLogic::getModelArmature() const { return _data ? dynamic_cast<eng::Armature*>(_data->model) : nullptr; }

void OperateLogic::dataRefresh()
{
    if (!_data || _data->particle.empty()) return;
    if (_particle) {
        _particle->removeFromParent();
        _particle->release();
        _particle = nullptr;
    }
    _particle = eng::ParticleSystem::create(_data->particle);
    if (!_particle) return;
    // Our own reference keeps the particle alive even if its parent node goes first.
    _particle->retain();
    _particle->setVisible(false);
    _particle->setPosition(kParked);
    if (_node) _node->addChild(_particle, 50);
}

void OperateLogic::stopLoopSound()
{
    // Zero means no loop is playing, so a second stop does nothing.
    if (_loopSoundId) CMAudioUtil::stopEffect(_loopSoundId);
    _loopSoundId = 0;
}

void OperateLogic::parkParticle()
{
    if (!_particle) return;
    _particle->setVisible(false);
    _particle->setPosition(kParked);
}

void OperateLogic::touchDown(const eng::Vec2&)
{
    // A press without a preceding end would otherwise overwrite the id and leave the old loop
    // running.
    stopLoopSound();
    if (_data) _loopSoundId = CMAudioUtil::playEffect(_data->soundLoop, true);
    if (_particle && _tool) {
        // The action point is converted to the parent's space; an unattached particle takes it as
        // it is.
        _particle->setPosition(_particle->getParent() ? _particle->getParent()->convertToNodeSpace(_tool->getActionPos())
                                                      : _tool->getActionPos());
        _particle->setVisible(true);
        _particle->resetSystem();
    }
}

void OperateLogic::touchMove(const eng::Vec2&, const eng::Vec2&)
{
    if (_particle && _tool)
        _particle->setPosition(_particle->getParent() ? _particle->getParent()->convertToNodeSpace(_tool->getActionPos())
                                                      : _tool->getActionPos());
}

void OperateLogic::touchEnd(const eng::Vec2&)
{
    stopLoopSound();
    parkParticle();
}

void OperateLogic::touchClick(const eng::Vec2&)
{
    if (_data) CMAudioUtil::playEffect(_data->soundClick, false);
}

void OperateLogic::addResult(eng::Node* node)
{
    // Logics may add the same canvas on every press: three presses still leave one entry and one
    // retain.
    if (!node || std::find(_results.begin(), _results.end(), node) != _results.end()) return;
    node->retain();
    _results.push_back(node);
}

void OperateLogic::clearResults() {}

void OperateLogic::stopUse()
{
    stopLoopSound();
    parkParticle();
    if (auto* d = eng::Director::getInstanceIfExists()) d->getScheduler()->unscheduleAllForTarget(this);
}

void OperateLogic::scheduleTimer(const std::function<void(float)>& callback, float interval, const std::string& key)
{
    eng::Director::getInstance()->getScheduler()->schedule(callback, this, interval, false, key);
}

void OperateLogic::unscheduleTimer(const std::string& key)
{
    if (auto* d = eng::Director::getInstanceIfExists()) d->getScheduler()->unschedule(key, this);
}

bool OperateLogic::isTimerScheduled(const std::string& key) const
{
    auto* d = eng::Director::getInstanceIfExists();
    return d && d->getScheduler()->isScheduled(key, const_cast<OperateLogic*>(this));
}

void OperateLogic::dispatchLogicEvent(const std::string& event, const std::string& name)
{
    // The data lives on this stack frame, so listeners must copy what they want to keep.
    LogicData data{_tool, name};
    eng::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(event, &data);
}
