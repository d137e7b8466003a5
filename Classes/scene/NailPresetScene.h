#pragma once

#include "Classes/nailpreset/core/FingerLayer.h"
#include "Classes/nailpreset/core/StageHelper.h"
#include "engine/Engine.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/Widget.h"
#include "kit/layers/StudioLayer.h"

#include <functional>
#include <string>
#include <vector>

namespace eng {
class Armature;
}
class GridView;
class IAPAdapterExt;
class UIButtonLayer;

// The nail studio: a hand whose five nails open the design editor, three tabs
// (background, hand colour, nail shape) that refill a sliding item panel, a
// camera button that saves the hand and background to the album, and next
// straight into the photo booth. The five finger layers belong to
// NailController for the whole visit; the hand shows their rendered nails.
class NailPresetScene : public StudioLayer {
public:
    static constexpr int kEditorZ = 120;
    static constexpr int kTabZ = 110;
    static constexpr int kTopBarZ = 101;
    static constexpr int kRingZ = 65534;

    static eng::Scene* scene();
    // The pictures its build loads, for decoding them ahead while the loading scene shows.
    static const std::vector<std::string>& pictures();
    static NailPresetScene* create();
    bool init() override;

    // Set-up steps, in this order.
    void addUiButton();
    void initItemPopup();
    void initGridView();
    void initArmature();
    void initPageControl();

    // Piece `index` of `name` onto the bones name_1, name_2, ... up to the first missing one.
    void changeClothes(eng::Armature* armature, const std::string& name, long index, bool hideMissing);
    std::string getRootPath() const { return "content/nailpreset"; }
    void initSceneCallBack() {}
    void removeCallBack() {}
    void enterAction();
    bool onBackKeyDown() override { return false; }
    void beforeExitScene(std::function<void()> /*callback*/) {}
    // An older widget handler; no widget is bound to it.
    void uiClick(eng::Ref* /*sender*/, eng::ui::Widget::TouchEventType /*phase*/) {}

    // Tabs and item panel
    void toolTouchCallBack(eng::Ref* sender, eng::ui::Widget::TouchEventType phase);
    void setMenusState(bool selected);
    void showItemPanel(const std::string& tab);
    void hideItemPanel();
    void prepareItemData(const std::string& tab);
    void playIconAnimation(const std::vector<eng::Sprite*>& icons);
    void itemClick(GridView* grid, long index);
    void changeBackGround();
    void changeNailFormsAndHandColor();

    // Nails, the editor's hand-back, the camera and next
    void nailClick(StageHelper::_EventParams params);
    void nailDesignCallBack(FingerLayer::FingerType type, eng::RenderTexture* texture, bool applyAll);
    void buttonClick(eng::Ref* sender, eng::ui::Widget::TouchEventType phase);
    void takePicture();

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    ~NailPresetScene() override;

    // Accessors for tests and plays.
    eng::Armature* getArmature() const { return _armature; }
    eng::Sprite* getItemPopup() const { return _itemPopup; }
    GridView* getGridView() const { return _gridView; }
    IAPAdapterExt* getAdapter() const { return _adapter; }
    const std::vector<eng::ui::CheckBox*>& getTabs() const { return _tabs; }
    UIButtonLayer* getButtonLayer() const { return _buttonLayer; }
    bool isPanelBusy() const { return _panelBusy; }
    int getBgIndex() const { return _bgIndex; }
    int getColorIndex() const { return _colorIndex; }
    int getShapeIndex() const { return _shapeIndex; }
    // The background sprite of the last pick; null before one.
    eng::Sprite* getPickedBackground() const { return _pickedBackground; }
    // Where the panel rests, in the UI layer's space.
    eng::Vec2 panelRestPosition() const;

    // True while a picture is being saved.
    static bool _pictureBusy;

    NailPresetScene() = default;

private:
    eng::Node* findMarker() const;

    bool _firstEnter = true;
    bool _tabReady = true;
    bool _voiceReady = true;
    UIButtonLayer* _buttonLayer = nullptr; // child of the UI layer
    eng::Sprite* _itemPopup = nullptr;     // child of the UI layer
    std::vector<eng::ui::CheckBox*> _tabs; // children of the UI layer
    std::vector<std::string> _praiseSounds;
    GridView* _gridView = nullptr;    // child of the panel
    IAPAdapterExt* _adapter = nullptr; // retained by the grid
    eng::Armature* _armature = nullptr; // child of the content layer
    int _colorIndex = 1;
    int _bgIndex = 0;
    int _shapeIndex = 1;
    bool _panelBusy = false;
    eng::Sprite* _pickedBackground = nullptr; // child of the background layer
    eng::Vec2 _markerFallback;               // the panel's place when the layout has no marker
};
