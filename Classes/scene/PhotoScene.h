#pragma once

#include "Classes/scene/RuntimePermissionDelegate.h"
#include "engine/Engine.h"
#include "kit/layers/StudioLayer.h"

#include <map>
#include <string>
#include <vector>

namespace eng {
class EventListener;
class Timeline;
namespace ui {
class Button;
}
}
class UIButtonLayer;

// The photo booth: the dressed model from the wardrobe (draggable) before one
// of three backdrops, with any of six particle effects, from a fold-out panel.
// The camera asks the runtime permission; once granted, the booth (backdrop,
// model and effects, not the interface) is captured into a framed photo over
// a grey modal mask, which can be closed or saved to the album "Quillaby 2".
//
// The model snapshot belongs to GameData: the booth borrows it as a child of
// its content layer and gives it back (removed, not released) when destroyed.
class PhotoScene : public StudioLayer, public RuntimePermissionDelegate {
public:
    static constexpr int kRequestPermissionMask = 0x800000;
    static constexpr const char* kAlbum = "Quillaby 2";

    static eng::Scene* scene();
    // The pictures its build loads, for decoding them ahead while the loading scene shows.
    static const std::vector<std::string>& pictures();
    static PhotoScene* create();
    bool init() override;

    void initModelSprite();
    void initPhotoShowWidget();
    // The panel out ("in") and back ("out").
    void showHideButton();
    void hideParticleButton();

    void onButtonClick(eng::Ref* sender, eng::ui::Widget::TouchEventType type) override;
    void onCheckBoxClick(eng::Ref* sender, eng::ui::CheckBox::EventType type) override;
    void playBgChange(const std::string& name, int number);
    // Toggles the effect of that check box; false when nothing changed (no file for the number).
    bool playParticleSystem(const std::string& name, int number);
    bool onBackKeyDown() override { return false; }

    void onPermissionGrantedResult(int requestCode, bool granted) override;
    void takePhoto();
    void saveToPhotoAlbum(eng::RenderTexture* texture);
    // Hides the photo, drops the capture and the mask; a second call changes nothing.
    void closePhotoWidget();

    // Not used by the booth's own flow.
    void initTipsHand();
    eng::Sprite* getScaleSprite(eng::Sprite* sprite, float scale);
    void setBtnTouchEnable(bool enabled);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    ~PhotoScene() override;

    // A photo is being taken / a save is running (one booth at a time).
    static bool isTakingPhoto() { return _isTakingPhoto; }
    static bool isSaving() { return _isSaving; }

    bool isPanelShown() const { return _isPanelShown; }
    eng::Sprite* getModel() const { return _model; }
    const std::vector<eng::Sprite*>& getBgSprites() const { return _bgSprites; }
    const std::map<std::string, eng::Node*>& getRunningParticles() const { return _runningParticles; }
    eng::Node* getPhotoWidget() const { return _photoWidget; }
    eng::Node* getPhotoBox() const { return _photoBox; }
    eng::RenderTexture* getCapture() const { return _capture; }
    eng::LayerColor* getMask() const { return _mask; }
    UIButtonLayer* getButtonLayer() const { return _buttonLayer; }

    PhotoScene() = default;

private:
    void checkLayoutWidgets();
    bool canTakePhoto() const;
    void showPhoto();
    void enterStandby();
    void closeAfterOut();
    void releaseCapture();
    // Runs fn after `seconds` as an action on the booth.
    void after(float seconds, const std::function<void()>& fn);

    static bool _isTakingPhoto;
    static bool _isSaving;

    bool _isPanelShown = false;
    eng::Sprite* _tipsHand = nullptr;
    std::vector<std::string> _particleFiles;
    eng::Node* _photoWidget = nullptr;      // child of the UI layer
    eng::Timeline* _photoTimeline = nullptr; // retained
    std::map<std::string, eng::Node*> _runningParticles; // children of the content layer
    bool _firstEnter = true;
    bool _bgSoundReady = true;
    bool _effectSoundReady = true;
    eng::ui::Button* _closeButton = nullptr;
    eng::ui::Button* _nextButton = nullptr;
    eng::ui::Button* _downloadButton = nullptr;
    UIButtonLayer* _buttonLayer = nullptr;
    eng::EventListener* _modelListener = nullptr;
    int _requestCode = 1;
    std::vector<std::string> _bgFiles;
    std::vector<eng::Sprite*> _bgSprites; // children of the background layer
    std::vector<std::string> _effectSounds;
    eng::RenderTexture* _capture = nullptr; // retained while the photo is held
    eng::EventListener* _maskListener = nullptr;
    eng::LayerColor* _mask = nullptr; // child of the photo widget while the photo is in standby

    eng::Sprite* _model = nullptr;    // GameData's snapshot, borrowed
    eng::Node* _photoBox = nullptr;   // the frame inside the photo widget
    bool _closing = false;            // the photo plays "out" before it closes
};
