/*
 * Keeps three things in step: the timeline, the tick on "btn_Unfold" and the flag _open. Code
 * folds the bar through playUIAction and the player through onCheckBoxClick, and both paths update
 * all three. Button taps go to onButtonClick, which does the bar's own action by name and then
 * passes the tap to the scene's delegate. Widgets are looked up by name at each use, so a layout
 * may lack some of them.
 */
#include "Classes/util/UIButtonLayer.h"

#include "Classes/manage/GameController.h"
#include "engine/Engine.h"
#include "kit/bridges/QrnInternalLibManager.h"
#include "kit/bridges/QrnMoreGameButton.h"
#include "kit/bridges/QrnMoreGameManager.h"
#include "kit/util/CMAudioUtil.h"

using namespace eng;

// The list is taken by value and extended, so the caller's own vector stays unchanged: three scene
// pictures come back as twelve, the scene's first.
std::vector<std::string> UIButtonLayer::withPictures(std::vector<std::string> scenePictures)
{
    for (const char* file : {"studio/ui/topbar/bar_bg.png", "studio/ui/topbar/btn_home.png",
                             "studio/ui/topbar/btn_map.png", "studio/ui/topbar/btn_rate.png",
                             "studio/ui/topbar/btn_more.png", "studio/ui/topbar/btn_music.png",
                             "studio/ui/topbar/btn_music_off.png", "studio/ui/topbar/btn_unfold.png",
                             "studio/ui/topbar/btn_unfold_on.png"})
        scenePictures.emplace_back(file);
    return scenePictures;
}

UIButtonLayer* UIButtonLayer::create(const std::string& layoutFile, bool flag)
{
    return eng::createWith<UIButtonLayer>(layoutFile, flag);
}

bool UIButtonLayer::init(const std::string& layoutFile, bool flag)
{
    (void)flag;
    if (!StudioLayer::initWithCSBFile(layoutFile)) return false;

    // The tick means sound off, hence the negation: with audio on the box starts unticked.
    if (auto* music = findViewByName<ui::CheckBox>(_root, "btn_music")) music->setSelected(!CMAudioUtil::getAudioState());

    if (auto* more = findViewByName<ui::Widget>(_root, "btn_more")) {
        if (QrnMoreGameButton* button = QrnMoreGameButton::create()) {
            Size s = more->getContentSize();
            // The position is in the coordinates of "btn_more": on a picture of 90 by 90 the
            // button sits at (45, 30).
            button->setPosition(s.width / 2, s.height / 3);
            button->setClickCallback([] { QrnMoreGameManager::show(2); });
            more->addChild(button);
        }
    } else if (_root) {
        logError("==== btn_more is missing, no more-games button : ERROR in UIButtonLayer::init ====");
    }
    return true;
}

void UIButtonLayer::playEnterAction()
{
    playUIAction("in", false);
    // The fold starts by the clock, not when "in" ends. It runs as an action of this layer, so
    // cleaning up the layer cancels it before the lambda can use a dead pointer.
    runAction(Sequence::create(DelayTime::create(0.6f), CallFunc::create([this] { playUIAction("out", false); }),
                               nullptr));
}

void UIButtonLayer::playUIAction(const std::string& name, bool loop)
{
    // Other animation names just play and leave the fold state alone. Without a timeline the tick
    // and the flag still change.
    if (_timeline) _timeline->play(name, loop);
    if (name == "in") {
        setUnfoldSelected(true);
        _open = true;
    } else if (name == "out") {
        setUnfoldSelected(false);
        _open = false;
    }
}

void UIButtonLayer::setUnfoldSelected(bool selected)
{
    if (auto* unfold = findViewByName<ui::CheckBox>(_root, "btn_Unfold")) unfold->setSelected(selected);
}

// Reads the tick, while isSettingOpen reads _open. They differ when the layout has no
// "btn_Unfold": this one stays false, but _open still follows the animations.
bool UIButtonLayer::isOpenNow()
{
    auto* unfold = findViewByName<ui::CheckBox>(_root, "btn_Unfold");
    if (!unfold) {
        log("_btn_Unfold is not exit : ERROR  in  UIButtonLayer::isSettingOpen");
        return false;
    }
    return unfold->isSelected();
}

void UIButtonLayer::setWidgetVisible(const std::string& name, bool visible)
{
    if (Node* widget = findViewByName<Node>(_root, name)) widget->setVisible(visible);
}

void UIButtonLayer::onButtonClick(Ref* sender, ui::Widget::TouchEventType type)
{
    if (type != ui::Widget::TouchEventType::ENDED) return;
    auto* node = dynamic_cast<Node*>(sender);
    if (!node) return;
    CMAudioUtil::playEffect("sound/button_common2.mp3");
    const std::string& name = node->getName();
    if (name == "btn_home") {
        // A scene change is requested before the delegate is told, so the delegate cannot prevent
        // it; its return value is not read.
        GameController::getInstance()->enterMainScene();
    } else if (name == "btn_map") {
        GameController::getInstance()->enterMapScene();
    } else if (name == "btn_rate") {
        QrnInternalLibManager::rateApp();
    }
    // "btn_more": the more-games button on it takes its own taps.
    if (_delegate) _delegate(sender, type);
}

void UIButtonLayer::onCheckBoxClick(Ref* sender, ui::CheckBox::EventType type)
{
    auto* node = dynamic_cast<Node*>(sender);
    if (!node) return;
    const std::string& name = node->getName();
    if (name == "btn_Unfold") {
        // The event type already gives the new state: unticked means fold.
        if (type == ui::CheckBox::EventType::UNSELECTED) {
            setUnfoldSelected(false);
            if (_timeline) _timeline->play("out", false);
            _open = false;
        } else {
            if (_timeline) _timeline->play("in", false);
            setUnfoldSelected(true);
            _open = true;
        }
        CMAudioUtil::playEffect("sound/ui/button_shop_pop.mp3");
    } else if (name == "btn_music") {
        CMAudioUtil::switchAllAudio();
        // Read after the switch, so the more-games button gets the new state: if audio was on, it
        // receives false.
        QrnMoreGameButton::enableAudioEffect(CMAudioUtil::getAudioState());
    }
}

void UIButtonLayer::onExit()
{
    // Cleared before the base class leaves, so the shared manager keeps no delegate once the bar
    // is gone.
    QrnMoreGameManager::setDelegate(nullptr);
    StudioLayer::onExit();
}
