// The cover screen: the logo, the animated play button and the more-games
// button over the background. Play leads to the map; the back key asks
// whether to leave the game.
#pragma once

#include <string>
#include <vector>

#include "Classes/util/DialogCallback.h"
#include "kit/layers/StudioLayer.h"

namespace eng {
class Armature;
}

class HomeScene : public StudioLayer, public DialogCallback {
public:
    static eng::Scene* scene();
    // The pictures its build loads, for decoding them ahead while the loading scene shows.
    static const std::vector<std::string>& pictures();
    static HomeScene* create();
    bool init() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    void onButtonClick(eng::Ref* sender, eng::ui::Widget::TouchEventType type) override;
    bool onBackKeyDown() override;
    void clickedMoreGameButton();
    void gotoNextScene();

    void onPositiveClick(Dialog* dialog) override;
    void onNegativeClick(Dialog* dialog) override;
    void btnYesCallBack();
    void btnNoCallBack();

    eng::Timeline* getLogoTimeline() const { return _logoTimeline; }
    eng::Armature* getPlayArmature() const { return _playArmature; }
    bool isClicked() const { return _clicked; }

    HomeScene() = default;

private:
    void initUI();

    bool _clicked = false;
    bool _entered = false;
    eng::Timeline* _logoTimeline = nullptr; // runs on the logo node
    eng::Armature* _playArmature = nullptr; // child of the content layer
};
