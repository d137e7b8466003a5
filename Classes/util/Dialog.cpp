/*
 * One file-wide pointer tracks the popup: showDialog sets it, getCurrentDialog reads it, and both
 * dialogCallback and the destructor clear it. create runs init, which loads the layout, wires the
 * two buttons and starts "in"; the callback and the message are set after that. A tap travels from
 * onClick through playThen, which waits for the last frame of "out", to dialogCallback, which
 * picks the answer by button name. The callback is held as a plain pointer, so its owner has to
 * outlive the popup.
 */
#include "Classes/util/Dialog.h"

#include "kit/util/CMAudioUtil.h"

using namespace eng;

namespace {

const char* const kLayout = "studio/popup.csb";

// The one open dialog.
Dialog* s_currentDialog = nullptr;

} // namespace

Dialog* Dialog::showDialog(Node* parent, DialogCallback* callback, int type, const std::string& text)
{
    // A second caller gets the popup of the first, which goes on answering the first caller's
    // callback.
    if (s_currentDialog) return s_currentDialog;
    if (!parent) {
        logError("==== Dialog without a parent : ERROR in Dialog::showDialog ====");
        return nullptr;
    }
    Dialog* dialog = Dialog::create();
    if (!dialog) return nullptr;
    s_currentDialog = dialog;
    parent->addChild(dialog, kZOrder);
    dialog->setCallback(callback);
    dialog->setDialogType(type, text);
    return dialog;
}

Dialog* Dialog::getCurrentDialog() { return s_currentDialog; }

Dialog::~Dialog()
{
    // Gone without an answer (its scene was left): no longer the open one.
    if (s_currentDialog == this) s_currentDialog = nullptr;
}

bool Dialog::init()
{
    if (!Layer::init()) return false;

    Node* root = LayoutReader::createNode(kLayout);
    if (!root) {
        logError("==== %s did not load : ERROR in Dialog::init ====", kLayout);
        return false;
    }
    root->setContentSize(Director::getInstance()->getVisibleSize());
    // Runs after the root has taken the visible size, so the children are laid out for this
    // screen.
    ui::Helper::doLayout(root);
    addChild(root, 10);
    _timeline = LayoutReader::createTimeline(kLayout);
    if (_timeline) root->runAction(_timeline);

    auto handler = [this](Ref* sender, ui::Widget::TouchEventType type) { onClick(sender, type); };
    _yes = dynamic_cast<ui::Button*>(ui::Helper::findNodeByName(root, "btn_yes"));
    _no = dynamic_cast<ui::Button*>(ui::Helper::findNodeByName(root, "btn_no"));
    if (!_yes || !_no) {
        logError("==== %s has no %s : ERROR in Dialog::init ====", kLayout, _yes ? "btn_no" : "btn_yes");
        return false;
    }
    _yes->addTouchEventListener(handler);
    // While "in" plays the popup can be declined but not confirmed. An early tap on no starts
    // "out" and replaces the call below, so yes then stays disabled.
    _yes->setTouchEnabled(false);
    _no->addTouchEventListener(handler);
    _no->setTouchEnabled(true);

    playThen("in", [this] {
        _yes->setTouchEnabled(true);
        _no->setTouchEnabled(true);
        if (_timeline) _timeline->clearLastFrameCallFunc();
    });

    // Nothing below the popup hears a touch while it is open.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    // The buttons sit above this layer in the scene graph and hear a touch first; what they leave
    // is claimed here.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void Dialog::playThen(const std::string& animation, const std::function<void()>& atLastFrame)
{
    if (_timeline && _timeline->isAnimationInfoExists(animation)) {
        _timeline->play(animation, false);
        _timeline->setLastFrameCallFunc(atLastFrame);
        return;
    }
    logError("==== %s has no animation %s : ERROR in Dialog::playThen ====", kLayout, animation.c_str());
    // Without the animation no last frame would come, so running the step now keeps the buttons
    // working and lets an answer close the popup.
    atLastFrame();
}

void Dialog::setDialogType(int type, const std::string& text)
{
    setFuncType(type);
    switch (type) {
    case kDialogGoBack:
        setContentText("Are you sure you want to go back? Your current progress will be lost.");
        break;
    case kDialogMainMenu:
        setContentText("Are you sure you want to return to the main menu? Your current progress will be lost.");
        break;
    case kDialogMap:
        setContentText("Are you sure you want to return to the map? Your current progress will be lost.");
        break;
    case kDialogExitGame:
        setContentText("Are you sure you want to exit this game?");
        break;
    case kDialogCustomText:
        setContentText(text);
        break;
    // An unknown type is still stored, but the message stays as it was.
    default:
        break;
    }
}

void Dialog::onClick(Ref* sender, ui::Widget::TouchEventType type)
{
    if (type != ui::Widget::TouchEventType::ENDED) return;
    auto* button = dynamic_cast<ui::Widget*>(sender);
    if (!button) return;
    // The tapped button can answer once; the other one stays enabled while "out" plays.
    button->setTouchEnabled(false);
    CMAudioUtil::playEffect("sound/slide_in.mp3");
    // A tap on the other button before "out" ends replaces the answer.
    std::string name = button->getName();
    playThen("out", [this, name] { dialogCallback(name); });
}

void Dialog::dialogCallback(const std::string& buttonName)
{
    if (buttonName == "btn_yes") {
        // The callback runs before the popup is removed, so it can still read the type and text,
        // and getCurrentDialog still returns this popup.
        if (_callback) _callback->onPositiveClick(this);
    } else if (buttonName == "btn_no") {
        if (_callback) _callback->onNegativeClick(this);
    } else {
        log("==== undefine dialog button %s ====", buttonName.c_str());
        return;
    }
    // This may free the popup, in which case the destructor has cleared the pointer; the next line
    // compares addresses and reads no member.
    removeFromParent();
    if (s_currentDialog == this) s_currentDialog = nullptr;
}
