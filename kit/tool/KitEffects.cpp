// The kit's own hint effects, created by name from the tools table. Each
// poses or animates the tool's three sprites for one phase of the tool cycle:
// Default* when the tool is registered, Before* when a press begins, Using* when
// the tool comes into use, After* when the use ends, Click* after a tap.
// Delayed steps are actions on the tool's sprites whose call-backs hold the
// tool, never the effect (the pool frees it right after execute).
#include "kit/tool/Effect.h"

#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/event/Touch.h"
#include "engine/scene/Sprite.h"
#include "kit/tool/Tool.h"
#include "kit/tool/ToolManager.h"

#include <memory>

void linkKitEffects() {}

namespace {

using eng::Vec2;

std::shared_ptr<Tool> holdTool(Tool* tool)
{
    tool->retain();
    return std::shared_ptr<Tool>(tool, [](Tool* t) { t->release(); });
}

// The finger in the tool's space, when the tool has a touch.
bool touchPoint(Tool* tool, Vec2& out)
{
    eng::Touch* touch = tool->getCurrentTouch();
    if (!touch) return false;
    out = tool->convertToNodeSpace(touch->getLocation());
    return true;
}


// Lying in the bar: the normal sprite alone, everything upright at its place.
void rest(Tool* tool)
{
    tool->stopToolAction();
    for (eng::Sprite* s : {tool->getNormalSprite(), tool->getSelectSprite(), tool->getUseSprite()}) {
        s->setOpacity(255);
        s->setScale(1.f);
        s->setRotation(0);
    }
    tool->getNormalSprite()->setVisible(true);
    tool->getSelectSprite()->setVisible(false);
    tool->getUseSprite()->setVisible(false);
}

// The use sprite drawn over the tool with its anchor where the tool's is (a
// shadow of the brush in the bar); the select sprite copies it.
void shadowPose(Tool* tool)
{
    eng::Sprite* use = tool->getUseSprite();
    Vec2 anchor = use->getAnchorPoint();
    use->setPosition(tool->getContentSize().width * anchor.x, tool->getContentSize().height * anchor.y);
    tool->getSelectSprite()->setAnchorPoint(anchor);
    tool->getSelectSprite()->setPosition(use->getPosition());
}

// The brush under the finger (or where it is, without a touch), shown.
void useAtTouch(Tool* tool)
{
    eng::Sprite* use = tool->getUseSprite();
    Vec2 p;
    if (touchPoint(tool, p)) use->setPosition(p);
    use->setOpacity(255);
    use->setVisible(true);
}

// The brush glides to the finger over 0.15 s.
void useGlide(Tool* tool, float rotation)
{
    eng::Sprite* use = tool->getUseSprite();
    use->setVisible(true);
    use->setOpacity(255);
    Vec2 p;
    if (touchPoint(tool, p))
        use->runAction(eng::Spawn::create(eng::MoveTo::create(0.15f, p), eng::RotateTo::create(0.15f, rotation)));
    else
        use->runAction(eng::RotateTo::create(0.15f, rotation));
}

void pulse(eng::Node* node, float low, float high, float seconds)
{
    node->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::ScaleTo::create(seconds, high), eng::ScaleTo::create(seconds, low))));
}

// The use sprite goes home and the tool lies in the bar again afterwards.
void backHome(Tool* tool, eng::FiniteTimeAction* away)
{
    auto held = holdTool(tool);
    tool->getUseSprite()->runAction(eng::Sequence::create(away, eng::CallFunc::create([held] {
        Tool* t = held.get();
        t->getUseSprite()->setPosition(t->getOriginUse());
        rest(t);
    })));
}

void keepInHand(Tool* tool, bool fromActive)
{
    ToolManager* manager = ToolManager::getInstance();
    if (!manager->isActive(tool)) {
        tool->stopToolAction();
        manager->enterActive(tool);
        tool->getSelectSprite()->setVisible(true);
        useAtTouch(tool);
        tool->getNormalSprite()->setVisible(false);
    } else if (!fromActive) {
        manager->exitActive();
    }
}

} // namespace

#define KIT_EFFECT(Name)                                                                                               \
    class Name : public Effect {                                                                                       \
        DECLARE_RUNTIME(Name)                                                                                          \
    public:                                                                                                            \
        void execute(Tool* tool, bool fromActive) override                                                             \
        {                                                                                                              \
            if (tool) run(tool, fromActive);                                                                           \
        }                                                                                                              \
                                                                                                                       \
    private:                                                                                                           \
        static void run(Tool* tool, bool fromActive);                                                                  \
    };                                                                                                                 \
    IMPLEMENT_RUNTIME(Name)                                                                                            \
    void Name::run([[maybe_unused]] Tool* tool, [[maybe_unused]] bool fromActive)

// Registered: the tool's resting pose, its origins saved.

KIT_EFFECT(Default_1)
{
    rest(tool);
    tool->saveOriginPos();
}

KIT_EFFECT(Default_2)
{
    rest(tool);
    shadowPose(tool);
    tool->saveOriginPos();
}

KIT_EFFECT(Default_3)
{
    rest(tool);
    tool->getNormalSprite()->setScale(0.9f);
    tool->saveOriginPos();
}

KIT_EFFECT(Default_4)
{
    rest(tool);
    tool->getNormalSprite()->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::RotateTo::create(1.f, 5.f), eng::RotateTo::create(1.f, -5.f))));
    tool->saveOriginPos();
}

KIT_EFFECT(DefaultShadow_1)
{
    rest(tool);
    shadowPose(tool);
    tool->getUseSprite()->setVisible(true);
    tool->saveOriginPos();
}

KIT_EFFECT(DefaultShadow_3)
{
    rest(tool);
    shadowPose(tool);
    tool->getUseSprite()->setVisible(true);
    tool->getUseSprite()->setOpacity(120);
    tool->saveOriginPos();
}

KIT_EFFECT(DefaultShadow_4)
{
    rest(tool);
    shadowPose(tool);
    tool->getSelectSprite()->setVisible(true);
    tool->saveOriginPos();
}

KIT_EFFECT(DefaultShadow_6)
{
    rest(tool);
    shadowPose(tool);
    tool->getUseSprite()->setVisible(true);
    tool->getNormalSprite()->setVisible(false);
    tool->saveOriginPos();
}

KIT_EFFECT(DefaultShadow_7)
{
    rest(tool);
    shadowPose(tool);
    tool->getUseSprite()->setVisible(true);
    tool->getUseSprite()->setRotation(-45.f);
    tool->saveOriginPos();
}

KIT_EFFECT(DefaultNext)
{
    rest(tool);
    tool->saveOriginPos();
    pulse(tool->getNormalSprite(), 1.f, 1.1f, 0.8f);
}

// A press begins.

KIT_EFFECT(Before_1)
{
    tool->getSelectSprite()->setVisible(true);
    tool->getNormalSprite()->setVisible(false);
}

KIT_EFFECT(Before_2) { tool->getNormalSprite()->runAction(eng::ScaleTo::create(0.1f, 1.1f)); }

KIT_EFFECT(Before_3) { tool->getNormalSprite()->runAction(eng::FadeTo::create(0.1f, 160)); }

KIT_EFFECT(BeforeEffect_3)
{
    tool->getNormalSprite()->runAction(eng::JumpTo::create(0.3f, tool->getOriginDefault(), 10.f, 1));
}

// A plain press: whatever the tool was doing in the bar stops.
KIT_EFFECT(BeforeEffect_None) { tool->stopToolAction(); }

KIT_EFFECT(BeforeNext)
{
    tool->getNormalSprite()->stopAllActions();
    tool->getNormalSprite()->setScale(1.f);
}

// In use: the brush in the hand.

KIT_EFFECT(Using_1)
{
    tool->stopToolAction();
    tool->getNormalSprite()->setVisible(false);
    useAtTouch(tool);
}

KIT_EFFECT(Using_2)
{
    tool->stopToolAction();
    useAtTouch(tool);
}

KIT_EFFECT(Using_3)
{
    tool->stopToolAction();
    useGlide(tool, 0.f);
}

KIT_EFFECT(Using_4)
{
    tool->stopToolAction();
    useAtTouch(tool);
    tool->getUseSprite()->setScale(1.2f);
}

KIT_EFFECT(Using_5)
{
    tool->stopToolAction();
    useGlide(tool, -30.f);
}

KIT_EFFECT(Using_6)
{
    tool->stopToolAction();
    useAtTouch(tool);
    tool->getSelectSprite()->runAction(eng::FadeOut::create(0.15f));
}

KIT_EFFECT(UsingShadow_3)
{
    tool->stopToolAction();
    tool->getNormalSprite()->setVisible(true);
    useGlide(tool, 0.f);
}

KIT_EFFECT(UsingShadow_4)
{
    tool->stopToolAction();
    tool->getNormalSprite()->setVisible(false);
    useGlide(tool, 0.f);
}

KIT_EFFECT(UsingShadow_5)
{
    tool->stopToolAction();
    useAtTouch(tool);
    tool->getUseSprite()->setScale(1.5f);
}

// Stays in the hand after release; a press on empty space drives it.
KIT_EFFECT(UsingShadow_6) { keepInHand(tool, fromActive); }

KIT_EFFECT(UsingShadow_7)
{
    tool->stopToolAction();
    useAtTouch(tool);
    tool->getSelectSprite()->setVisible(false);
    tool->getNormalSprite()->setOpacity(120);
}

KIT_EFFECT(UsingShadow_8)
{
    tool->stopToolAction();
    useGlide(tool, 20.f);
}

KIT_EFFECT(UsingShadow_9)
{
    tool->stopToolAction();
    useAtTouch(tool);
    tool->getUseSprite()->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::RotateTo::create(0.2f, 8.f), eng::RotateTo::create(0.2f, -8.f))));
}

KIT_EFFECT(UsingShadow_10)
{
    tool->stopToolAction();
    useGlide(tool, 0.f);
    tool->getUseSprite()->runAction(eng::ScaleTo::create(0.15f, 1.2f));
}

KIT_EFFECT(UsingShadow_11)
{
    tool->stopToolAction();
    useAtTouch(tool);
    tool->getUseSprite()->setOpacity(0);
    tool->getUseSprite()->runAction(eng::FadeIn::create(0.15f));
}

// The use ends: the brush goes back.

KIT_EFFECT(After_1)
{
    rest(tool);
    tool->getUseSprite()->setPosition(tool->getOriginUse());
}

KIT_EFFECT(After_2)
{
    tool->stopToolAction();
    backHome(tool, eng::MoveTo::create(0.2f, tool->getOriginUse()));
}

KIT_EFFECT(After_3)
{
    tool->stopToolAction();
    backHome(tool, eng::FadeOut::create(0.2f));
}

KIT_EFFECT(After_4)
{
    rest(tool);
    tool->getUseSprite()->setPosition(tool->getOriginUse());
    tool->getNormalSprite()->setPosition(tool->getOriginDefault());
}

KIT_EFFECT(After_5)
{
    tool->stopToolAction();
    backHome(tool, eng::ScaleTo::create(0.2f, 0.1f));
}

KIT_EFFECT(After_6)
{
    rest(tool);
    tool->getUseSprite()->setPosition(tool->getOriginUse());
    tool->getNormalSprite()->runAction(eng::JumpTo::create(0.3f, tool->getOriginDefault(), 12.f, 1));
}

// The shadow's way back: the brush lies over the tool again. An active tool stays in the hand.
KIT_EFFECT(AfterShadow_1)
{
    if (ToolManager::getInstance()->isActive(tool)) return;
    rest(tool);
    tool->getUseSprite()->setPosition(tool->getOriginUse());
    tool->getUseSprite()->setVisible(true);
}

KIT_EFFECT(AfterShadow_2)
{
    if (ToolManager::getInstance()->isActive(tool)) return;
    tool->stopToolAction();
    tool->getSelectSprite()->setVisible(false);
    tool->getNormalSprite()->setVisible(true);
    tool->getUseSprite()->runAction(
        eng::Spawn::create(eng::MoveTo::create(0.3f, tool->getOriginUse()), eng::RotateTo::create(0.3f, 0.f)));
}

KIT_EFFECT(AfterShadow_4)
{
    if (ToolManager::getInstance()->isActive(tool)) return;
    tool->stopToolAction();
    tool->getSelectSprite()->setVisible(false);
    tool->getNormalSprite()->setVisible(true);
    tool->getUseSprite()->runAction(
        eng::Spawn::create(eng::MoveTo::create(0.3f, tool->getOriginUse()), eng::RotateTo::create(0.3f, -45.f)));
}

KIT_EFFECT(AfterNext)
{
    rest(tool);
    tool->getUseSprite()->setPosition(tool->getOriginUse());
    pulse(tool->getNormalSprite(), 1.f, 1.1f, 0.8f);
}

// A tap.

KIT_EFFECT(Click_1)
{
    tool->getNormalSprite()->runAction(eng::JumpTo::create(0.3f, tool->getOriginDefault(), 15.f, 1));
}

KIT_EFFECT(Click_2)
{
    tool->getNormalSprite()->runAction(
        eng::Sequence::create(eng::ScaleTo::create(0.1f, 1.2f), eng::ScaleTo::create(0.1f, 1.f)));
}

KIT_EFFECT(Click_3)
{
    tool->getNormalSprite()->runAction(eng::Sequence::create(eng::RotateTo::create(0.08f, 10.f),
                                                             eng::RotateTo::create(0.16f, -10.f),
                                                             eng::RotateTo::create(0.08f, 0.f)));
}

KIT_EFFECT(Click_4)
{
    tool->getNormalSprite()->runAction(
        eng::Sequence::create(eng::FadeTo::create(0.1f, 100), eng::FadeTo::create(0.1f, 255)));
}

KIT_EFFECT(ClickShadow_1)
{
    tool->showPressed();
}

// The brush hops home; the tool takes no touch until it lands.
KIT_EFFECT(ClickShadow_2)
{
    tool->setActionLock(true);
    tool->getUseSprite()->setVisible(true);
    auto held = holdTool(tool);
    tool->getUseSprite()->runAction(eng::Sequence::create(eng::JumpTo::create(0.5f, tool->getOriginUse(), 30.f, 2),
                                                          eng::CallFunc::create([held] { held->setActionLock(false); })));
}

KIT_EFFECT(ClickShadow_3)
{
    tool->getSelectSprite()->setVisible(true);
    auto held = holdTool(tool);
    tool->getSelectSprite()->runAction(eng::Sequence::create(
        eng::DelayTime::create(0.5f), eng::CallFunc::create([held] { held->getSelectSprite()->setVisible(false); })));
}
