// The yes/no popup of "studio/popup.csb", one open at a time. It plays "in",
// ignores yes until "in" has ended, plays "out" on a tap and only then tells
// its callback the answer and removes itself.
#pragma once

#include "Classes/util/DialogCallback.h"
#include "engine/Engine.h"

#include <string>

enum DialogFuncType {
    kDialogGoBack = 101,
    kDialogMainMenu = 102,
    kDialogMap = 103,
    kDialogExitGame = 104,
    kDialogCustomText = 105,
};

class Dialog : public eng::Layer {
public:
    static constexpr int kZOrder = 200;

    // The open dialog when there is one (the arguments are then ignored),
    // else a new one on `parent`; null when the popup cannot be set up.
    static Dialog* showDialog(eng::Node* parent, DialogCallback* callback, int type, const std::string& text);
    // The open dialog, or null.
    static Dialog* getCurrentDialog();

    // Null when the layout does not load or lacks one of its buttons: such a
    // popup would block every touch and could never close.
    ENG_CREATE_FUNC(Dialog)
    bool init() override;

    void setCallback(DialogCallback* callback) { _callback = callback; }
    virtual int getFuncType() const { return _funcType; }
    virtual void setFuncType(int type) { _funcType = type; }

    // Stores the type and hands its message (the caller's for 105) to setContentText.
    void setDialogType(int type, const std::string& text);
    // The layout carries its own message, so nothing on the popup changes.
    void setContentText(const std::string& text) { _contentText = text; }
    const std::string& getContentText() const { return _contentText; }

    void onClick(eng::Ref* sender, eng::ui::Widget::TouchEventType type);
    void dialogCallback(const std::string& buttonName);

    ~Dialog() override;
    Dialog() = default;

private:
    // Plays the animation; without it the call-back runs at once.
    void playThen(const std::string& animation, const std::function<void()>& atLastFrame);

    eng::Timeline* _timeline = nullptr; // runs on the layout node
    DialogCallback* _callback = nullptr;
    int _funcType = kDialogGoBack;
    eng::ui::Button* _yes = nullptr;
    eng::ui::Button* _no = nullptr;
    std::string _contentText;
};
