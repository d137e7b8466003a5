// The top bar of every activity: home, map, rate, more games, the fold/unfold
// toggle "btn_Unfold" (selected = unfolded) and the all-audio switch
// "btn_music" (selected = all audio off), from a layout with "in" (unfold)
// and "out" (fold) animations.
#pragma once

#include "kit/layers/StudioLayer.h"

#include <functional>
#include <string>
#include <vector>

class UIButtonLayer : public StudioLayer {
public:
    using Delegate = std::function<bool(eng::Ref* sender, eng::ui::Widget::TouchEventType type)>;

    // The flag changes nothing. Null only when the layer itself cannot be made.
    static UIButtonLayer* create(const std::string& layoutFile, bool flag);
    // A scene's own pictures followed by the bar's.
    static std::vector<std::string> withPictures(std::vector<std::string> scenePictures);
    using StudioLayer::init;
    virtual bool init(const std::string& layoutFile, bool flag);

    // Unfolds now and folds again 0.6 s later.
    void playEnterAction();
    void playUIAction(const std::string& name, bool loop);
    // Whether "btn_Unfold" is selected; false (logged) without it.
    bool isOpenNow();
    bool isSettingOpen() const { return _open; }
    void setWidgetVisible(const std::string& name, bool visible);
    void setDelegate(const Delegate& delegate) { _delegate = delegate; }
    void addAdsAndDelegate(float value) { (void)value; }
    void closeSetting() {}

    bool onBackKeyDown() override { return false; }
    void onButtonClick(eng::Ref* sender, eng::ui::Widget::TouchEventType type) override;
    void onCheckBoxClick(eng::Ref* sender, eng::ui::CheckBox::EventType type) override;
    void onExit() override;

    UIButtonLayer() = default;

private:
    void setUnfoldSelected(bool selected);

    bool _open = false;
    Delegate _delegate;
};
