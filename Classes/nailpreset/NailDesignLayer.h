#pragma once

#include "Classes/nailpreset/core/FingerLayer.h"
#include "engine/Engine.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/Widget.h"
#include "kit/layers/StudioLayer.h"

#include <functional>
#include <string>
#include <vector>

class GridView;
class IAPAdapterExt;
class PageViewer;
class UIButtonLayer;

// The editor for one nail, opened over the nail studio. It borrows the
// finger's layer from NailController and shows it large, with a box of six
// category boxes on a paged strip at the bottom and above it a popup row of
// the open category's items: polish patterns, stickers, gems, decorations.
// Done or apply-all renders the nail, hands the picture to the delegate, gives
// the finger layer back (detached, its state kept) and removes the editor.
//
// The editor is autoreleased; its parent is its only owner. It keeps no
// pointer to its opener.
class NailDesignLayer : public StudioLayer {
public:
    using Delegate = std::function<void(FingerLayer::FingerType type, eng::RenderTexture* texture, bool applyAll)>;

    // One category of the strip.
    struct Category {
        const char* name;     // the check box's name
        const char* prefix;   // of its pictures "content/naildesign/ui/<prefix>s.png" and "...d.png"
        int page;             // 1-based page of the strip
        const char* itemsKey; // the item folder and the grid's category
        const char* brush;    // the polish brush; null: painting off
    };
    static const std::vector<Category>& categories();

    static NailDesignLayer* create(FingerLayer::FingerType type);
    bool initWithFingerType(FingerLayer::FingerType type);
    void setDelegate(Delegate delegate) { _delegate = std::move(delegate); }

    void initPageControl();
    void initWidgets() {}
    void initItemPopup();
    void initGridView();
    void initFingerLayer();

    void setMenusState(bool selected);
    void menuClick(eng::Ref* sender, int page, int item);
    void showItemPanel(const std::string& category);
    void hideItemPanel();
    void prepareItemData(const std::string& itemsKey);
    void playIconAnimation(std::vector<eng::Sprite*>& icons);

    void itemClick(GridView* grid, long index);
    void uiClick(eng::Ref* sender, eng::ui::Widget::TouchEventType phase);
    // A second handler for done and apply-all that no widget is bound to.
    void buttonClick(eng::Ref* sender, eng::ui::Widget::TouchEventType phase);
    void startRender(bool applyAll);

    void onEnter() override;
    // The notice is not passed on to the children.
    void onEnterTransitionDidFinish() override {}
    void onExit() override;
    bool onBackKeyDown() override { return false; }
    ~NailDesignLayer() override;

    // Accessors for tests and plays.
    FingerLayer::FingerType getFingerType() const { return _fingerType; }
    const std::vector<eng::ui::CheckBox*>& getMenus() const { return _menus; }
    PageViewer* getPageViewer() const { return _pageViewer; }
    eng::Sprite* getItemPopup() const { return _itemPopup; }
    eng::Sprite* getMenuBox() const { return _menuBox; }
    GridView* getGridView() const { return _gridView; }
    IAPAdapterExt* getAdapter() const { return _adapter; }
    UIButtonLayer* getButtonLayer() const { return _buttonLayer; }

    NailDesignLayer() = default;

private:
    const Category* findCategory(const std::string& name) const;
    eng::Vec2 popupBasePosition() const;
    // Renders, hands the picture over, gives the fingers back and removes the editor.
    void close(bool applyAll);

    bool _voiceReady = true;
    bool _firstEnter = true;
    bool _tipsReady = true;
    UIButtonLayer* _buttonLayer = nullptr;  // child of the UI layer
    eng::Sprite* _itemPopup = nullptr;      // child of the UI layer
    std::vector<eng::ui::CheckBox*> _menus; // children of the strip
    GridView* _gridView = nullptr;          // child of the popup
    IAPAdapterExt* _adapter = nullptr;      // retained by the grid
    FingerLayer::FingerType _fingerType = FingerLayer::kFingerNone;
    Delegate _delegate;
    eng::Sprite* _menuBox = nullptr;    // child of the UI layer
    PageViewer* _pageViewer = nullptr;  // child of the box
};
