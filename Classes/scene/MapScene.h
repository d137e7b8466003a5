#pragma once

#include "engine/Engine.h"
#include "engine/ui/Widget.h"
#include "kit/layers/StudioLayer.h"

#include <functional>
#include <string>
#include <vector>

namespace eng {
class EventListener;
class SkeletonNode;
}
class CycleScrollView;
class UIButtonLayer;

// One building of the map.
struct _ModelInfo {
    eng::Vec2 position;    // design position in the strip
    eng::Vec2 secondPoint; // not read by the map
    int zOrder = 0;        // in the strip's container
    float scale = 1;
    bool flag = false;      // not read by the map
    std::string skeleton;   // read from animation/map/<skeleton>.json and .atlas
    std::string screenName; // the activity's analytics name; not read by the map
    std::string sound;      // played on a tap; "" none
    std::function<void()> enter;
};

// One glow of the map.
struct _LightsShineInfo {
    std::string json;
    std::string atlas;
    eng::Vec2 position;
    int zOrder = 0;
    float scaleX = 1;
};

// Built when the library loads; the index is the building's number.
extern const std::vector<_ModelInfo> kMapModelInfos;
extern const std::vector<_LightsShineInfo> kMapShineInfos;

// The hub between the activities: a street that scrolls sideways with five
// buildings and two glows. A tap on a building zooms into it and 0.2 s later
// opens its activity (the dress building opens the dress-up chooser). The
// scroll position is kept between visits; the first visit of a run pans over
// the street with a guide voice while the screen is locked.
class MapScene : public StudioLayer {
public:
    static eng::Scene* scene();
    // The pictures its build loads, for decoding them ahead while the loading scene shows.
    static const std::vector<std::string>& pictures();
    static MapScene* create();
    bool init() override;

    // Opens the building that is the sender (its name is its table index), on the ended phase.
    void modelClick(eng::Ref* sender, eng::ui::Widget::TouchEventType phase);
    // Zooms into the building and opens its activity.
    void _enterScene(int index);
    // The building's hit box in the container's space: its drawn region corners.
    eng::Rect getSkeletonBoundingBox(eng::SkeletonNode* skeleton) const;
    // The dress-up chooser popup.
    void showNoRewardAdDialog();
    bool onBackKeyDown() override { return false; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    ~MapScene() override;

    // Per run: the intro has not played yet; the offset to restore on the next visit.
    static bool _isFirst;
    static eng::Vec2 _vScrollOffset;

    CycleScrollView* getStrip() const { return _scrollView; }
    const std::vector<eng::SkeletonNode*>& getBuildings() const { return _models; }
    eng::LayerColor* getTouchLayer() const { return _touchLayer; }
    UIButtonLayer* getButtonLayer() const { return _buttonLayer; }
    const eng::Vec2& getZoomShift() const { return _zoomShift; }
    // A building tap is on its way: zooming in, the chooser pending or open, or zooming back.
    bool isZooming() const { return _zooming; }

    MapScene() = default;

private:
    void initScrollView();
    void initModels();
    void initParts();
    void addEventListener();
    void initTopBar();
    void restoreSigns();
    void openBuilding(int index);
    void zoomBack();

    bool _busy = false;
    bool _moved = false;
    CycleScrollView* _scrollView = nullptr; // child of the background layer
    UIButtonLayer* _buttonLayer = nullptr;  // child of the UI layer
    bool _firstEnter = true;
    std::vector<eng::SkeletonNode*> _models; // children of the container; null where one did not load
    eng::Sprite* _patternLeft = nullptr;
    eng::Sprite* _patternLeftPressed = nullptr;
    eng::Sprite* _patternRight = nullptr;
    eng::Sprite* _patternRightPressed = nullptr;
    eng::LayerColor* _container = nullptr; // the strip's container, at the last zoom
    eng::Vec2 _zoomShift;

    bool _zooming = false;
    bool _chooserOpen = false;
    eng::LayerColor* _touchLayer = nullptr;       // child of the UI layer
    eng::EventListener* _closeListener = nullptr; // while on the stage
    std::vector<std::string> _introCalls;         // keys of the intro's delayed calls
};
