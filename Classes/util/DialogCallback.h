#pragma once

class Dialog;

// How a dialog's owner hears the answer; both answers do nothing unless overridden.
class DialogCallback {
public:
    virtual ~DialogCallback() = default;
    virtual void onPositiveClick(Dialog* dialog) { (void)dialog; }
    virtual void onNegativeClick(Dialog* dialog) { (void)dialog; }
};
