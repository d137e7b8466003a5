/*
 * Dresses a tool's normal, select and use sprites for the phase it is in and starts the hops,
 * glides and fades that go with it. The default effects lay the sprites out and end with
 * saveOriginPos(); later effects bring the brush back to getOriginUse(), so a default effect has
 * to run first. The eye-mask effects share two child sprites found by tag and keep a half's state
 * in its opacity. UsingShadow makes the tool active in the ToolManager, and both AfterShadow
 * effects leave an active tool alone.
 */
#include "Classes/myeffect/MyEffect.h"

#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/event/Touch.h"
#include "engine/scene/Sprite.h"
#include "kit/tool/Tool.h"
#include "kit/tool/ToolManager.h"

using namespace eng;

IMPLEMENT_RUNTIME(DefaultShadow_8)
IMPLEMENT_RUNTIME(DefaultShadow_8_action)
IMPLEMENT_RUNTIME(DefaultEyeMask)
IMPLEMENT_RUNTIME(UsingEyeMask)
IMPLEMENT_RUNTIME(AfterEyeMask)
IMPLEMENT_RUNTIME(ClickEyeMask)
IMPLEMENT_RUNTIME(DefaultNext_Scale)
IMPLEMENT_RUNTIME(AfterShadow)
IMPLEMENT_RUNTIME(AfterShadow_delay)
IMPLEMENT_RUNTIME(UsingShadow)
IMPLEMENT_RUNTIME(ClickShadow)
IMPLEMENT_RUNTIME(UsingShadow_Stone)
IMPLEMENT_RUNTIME(UsingShadow_3_d)
IMPLEMENT_RUNTIME(UsingShadow_3_1)
IMPLEMENT_RUNTIME(UsingShadow_5_Lashes)

namespace {

// Shared by all tools and never reset, so a second mask tool goes on where the first stopped: 1,
// 2, 3, 4, 1.
int s_eyeMaskIndex = 1;

constexpr float kFollow = 0.15f;

ToolManager* manager() { return ToolManager::getInstance(); }

// The current touch in the tool's own space; false without one.
bool touchInTool(Tool* tool, Vec2& out)
{
    Touch* touch = tool->getCurrentTouch();
    if (!touch) return false;
    out = tool->convertToNodeSpace(touch->getLocation());
    return true;
}

// A node's position is where its anchor lands, so putting the anchor at the same fraction of the
// tool's size lines the sprite up with the tool: in a tool of 100 x 80 an anchor of (0.25, 0.5)
// goes to (25, 40), and a sprite of that same size covers the tool exactly.
void layOverTool(Tool* tool)
{
    Sprite* normal = tool->getNormalSprite();
    Sprite* select = tool->getSelectSprite();
    Sprite* use = tool->getUseSprite();
    normal->setVisible(true);
    select->setVisible(true);
    use->setVisible(true);
    const Size& size = tool->getContentSize();
    Vec2 anchor = use->getAnchorPoint();
    use->setPosition(Vec2(size.width * anchor.x, size.height * anchor.y));
    select->setAnchorPoint(anchor);
    select->setPosition(use->getPosition());
    tool->saveOriginPos();
}

void showPlainTool(Tool* tool)
{
    tool->getUseSprite()->setVisible(false);
    tool->getSelectSprite()->setVisible(false);
    tool->getNormalSprite()->setVisible(true);
}

} // namespace

int myeffect::nextEyeMaskIndex() { return s_eyeMaskIndex; }

void DefaultShadow_8::execute(Tool* tool, bool) { layOverTool(tool); }

void DefaultShadow_8_action::execute(Tool* tool, bool)
{
    layOverTool(tool);
    Sprite* use = tool->getUseSprite();
    Sprite* select = tool->getSelectSprite();
    // One action on the brush drives both sprites: TargetedAction passes the second jump to the
    // highlight, which dips by 30 while the brush rises by 30. Both jumps end at the saved
    // origins, so repeats do not drift.
    auto* hop = Spawn::create(JumpTo::create(0.5f, tool->getOriginUse(), 30, 2),
                              TargetedAction::create(select, JumpTo::create(0.5f, tool->getOriginSelect(), -30, 2)));
    // Rest comes first: the first hop starts after 7 s, and with 0.5 s of hopping the next starts
    // 7.5 s later.
    use->runAction(RepeatForever::create(Sequence::create(DelayTime::create(7.f), hop)));
}

void DefaultEyeMask::execute(Tool* tool, bool)
{
    const Size& size = tool->getContentSize();
    Vec2 centre(size.width / 2, size.height / 2);
    char file[64];
    const char* formats[] = {"spa/eye_mask%d_s1.png", "spa/eye_mask%d_s2.png"};
    int tags[] = {myeffect::kMaskHalfLeft, myeffect::kMaskHalfRight};
    for (int i = 0; i < 2; ++i) {
        snprintf(file, sizeof file, formats[i], s_eyeMaskIndex);
        Sprite* half = Sprite::create(file);
        if (!half) continue;
        half->setTag(tags[i]);
        half->setPosition(centre);
        tool->addSlefChild(half, myeffect::kMaskHalfZ, false);
    }
    // Moves on only after the loop, since both halves must come from one picture set; 3 gives 4,
    // and 4 gives 4 % 4 + 1 = 1.
    s_eyeMaskIndex = s_eyeMaskIndex % 4 + 1;
    tool->getNormalSprite()->setVisible(true);
    tool->getSelectSprite()->setVisible(true);
    tool->saveOriginPos();
}

void UsingEyeMask::execute(Tool* tool, bool)
{
    if (tool->getChildByTag(30)) return;
    tool->getNormalSprite()->setOpacity(255);
    Vec2 at;
    if (!touchInTool(tool, at)) return;
    tool->getUseSprite()->runAction(MoveTo::create(kFollow, at));
    // Both the finger and the box in the tool's parent space: which half of the tool it is over.
    Node* parent = tool->getParent();
    Vec2 inParent = parent ? parent->convertToNodeSpace(tool->getCurrentTouch()->getLocation()) : at;
    float fromLeft = inParent.x - tool->getBoundingBox().origin.x;
    // With the box starting at x 200 and a width of 120, a finger at 250 is 50 in and picks the
    // left half; at 260 it is 60 in, no longer below 60, and picks the right.
    int tag = fromLeft < tool->getContentSize().width / 2 ? myeffect::kMaskHalfLeft : myeffect::kMaskHalfRight;
    Node* half = tool->getChildByTag(tag);
    if (!half || !half->isVisible()) return;
    // Made transparent, not hidden or removed: ClickEyeMask reads the opacity to see which halves
    // are still on, and AfterEyeMask puts it back to 255.
    half->setOpacity(0);
    tool->getNormalSprite()->setVisible(true);
    tool->getSelectSprite()->setVisible(true);
    tool->getUseSprite()->setVisible(true);
    tool->getUseSprite()->setOpacity(255);
}

void AfterEyeMask::execute(Tool* tool, bool)
{
    tool->stopToolAction();
    tool->getNormalSprite()->setOpacity(255);
    Sprite* use = tool->getUseSprite();
    use->setPosition(tool->getOriginUse());
    use->setVisible(false);
    for (int tag : {myeffect::kMaskHalfLeft, myeffect::kMaskHalfRight})
        if (Node* half = tool->getChildByTag(tag)) half->setOpacity(255);
}

void ClickEyeMask::execute(Tool* tool, bool)
{
    tool->setActionLock(true);
    tool->stopToolAction();
    bool hopping = false;
    for (int tag : {myeffect::kMaskHalfLeft, myeffect::kMaskHalfRight}) {
        Node* half = tool->getChildByTag(tag);
        // A lifted half has opacity 0 and stays put; an untouched one has 255 and hops.
        if (!half || half->getOpacity() <= 200) continue;
        hopping = true;
        // The hop runs on the tool's own child, so its end cannot outlive the tool.
        half->runAction(Sequence::create(JumpTo::create(0.5f, tool->getOriginUse(), 30, 2),
                                         CallFunc::create([tool] { tool->setActionLock(false); })));
    }
    // Without a hop no callback will open the lock taken above, so it is opened here.
    if (!hopping) tool->setActionLock(false);
}

void DefaultNext_Scale::execute(Tool* tool, bool)
{
    Sprite* normal = tool->getNormalSprite();
    Sprite* select = tool->getSelectSprite();
    normal->setVisible(true);
    select->setVisible(false);
    normal->runAction(RepeatForever::create(Sequence::create(ScaleTo::create(1.5f, 1.0f), ScaleTo::create(1.5f, 0.85f))));
    const Size& size = tool->getContentSize();
    normal->setPosition(Vec2(size.width * 0.5f, size.height));
    select->setPosition(Vec2(size.width * 0.5f, size.height));
    tool->saveOriginPos();
}

void AfterShadow::execute(Tool* tool, bool)
{
    if (manager()->isActive(tool)) return;
    tool->stopToolAction();
    showPlainTool(tool);
}

void AfterShadow_delay::execute(Tool* tool, bool)
{
    if (manager()->isActive(tool)) return;
    tool->stopToolAction();
    Sprite* use = tool->getUseSprite();
    // The scale returns to 1.0 along with the place, which undoes an enlargement such as the 1.5
    // of UsingShadow_5_Lashes. Unlike showPlainTool(), this does not hide the brush at the end;
    // one found hidden is shown again 1.5 s later.
    use->runAction(Sequence::create(
        Spawn::create(MoveTo::create(0.5f, tool->getOriginUse()), ScaleTo::create(0.5f, 1.0f)), CallFunc::create([tool, use] {
            tool->getSelectSprite()->setVisible(false);
            tool->getNormalSprite()->setVisible(true);
            if (!use->isVisible())
                tool->runAction(Sequence::create(DelayTime::create(1.5f), CallFunc::create([use] { use->setVisible(true); })));
        })));
}

void UsingShadow::execute(Tool* tool, bool fromActive)
{
    ToolManager* tools = manager();
    if (!tools->isActive(tool)) {
        tool->stopToolAction();
        tools->enterActive(tool);
        tool->getSelectSprite()->setVisible(true);
        tool->getUseSprite()->setVisible(true);
        tool->getNormalSprite()->setVisible(false);
    } else if (!fromActive) {
        // Reached when the tool is already active and the call comes without fromActive; with the
        // flag set an active tool is left as it is.
        tools->exitActive();
    }
}

void ClickShadow::execute(Tool* tool, bool)
{
    tool->showPressed();
}

void UsingShadow_Stone::execute(Tool* tool, bool)
{
    tool->stopToolAction();
    Sprite* use = tool->getUseSprite();
    use->setOpacity(255);
    use->setVisible(true);
    tool->getNormalSprite()->setVisible(true);
    Vec2 at;
    if (touchInTool(tool, at)) use->setPosition(at);
}

namespace {
// The brush to the finger (when there is one) and turned to the angle; without a finger it tilts to -45.
void brushToFinger(Tool* tool, float angle)
{
    tool->getSelectSprite()->runAction(FadeOut::create(kFollow));
    Sprite* use = tool->getUseSprite();
    use->setVisible(true);
    Vec2 at;
    if (touchInTool(tool, at))
        use->runAction(Spawn::create(MoveTo::create(kFollow, at), RotateTo::create(kFollow, angle)));
    else
        use->runAction(RotateTo::create(kFollow, -45));
}
} // namespace

void UsingShadow_3_d::execute(Tool* tool, bool)
{
    tool->stopToolAction();
    tool->getNormalSprite()->setVisible(false);
    brushToFinger(tool, -45);
}

void UsingShadow_3_1::execute(Tool* tool, bool)
{
    tool->stopToolAction();
    tool->getNormalSprite()->setVisible(true);
    // The 0 applies only with a finger; without one the helper tilts the brush to -45 here too.
    brushToFinger(tool, 0);
}

void UsingShadow_5_Lashes::execute(Tool* tool, bool)
{
    tool->stopToolAction();
    Sprite* use = tool->getUseSprite();
    // An absolute scale, so running this again during a stroke does not enlarge the brush further.
    use->setScale(1.5f);
    use->setOpacity(255);
    use->setVisible(true);
    tool->getSelectSprite()->runAction(FadeOut::create(kFollow));
    tool->getNormalSprite()->setVisible(true);
    Vec2 at;
    if (touchInTool(tool, at)) use->setPosition(at);
}
