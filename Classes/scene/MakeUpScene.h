// The make-up studio: the "make" face in the middle, the paged tool bar of the
// tools table on its rising table, the two item panels that slide in from the
// screen edges, and the top bar. The kit's make-up base runs the tools; this
// scene answers their hooks by each tool's place in the bar (page, index, both
// from 1): panel tools open the panels, brushes and items earn praise voices
// under a cool-down, lash-style tools restyle the lash brushes, paging to the
// accessory pages zooms the face out, and the finish tool (10, 3) keeps the
// 512x512 face picture in GameData and opens the dress-up chooser.
//
// Every tool node is named "tool_<page>_<index>". On destruction the scene
// clears the tool manager's call-backs and tools and releases both adapters.
#pragma once

#include "engine/Engine.h"
#include "kit/layers/MakeUpLayer.h"

#include <functional>
#include <string>
#include <vector>

namespace eng {
class EventListener;
}
class IapRewardAdapter;
class UIButtonLayer;

class MakeUpScene : public MakeUpLayer {
public:
    static eng::Scene* scene();
    // The pictures its build loads, for decoding them ahead while the loading scene shows.
    static const std::vector<std::string>& pictures();
    static MakeUpScene* create();
    bool init() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    bool onBackKeyDown() override { return true; }
    ~MakeUpScene() override;

    // Module base hooks.
    void initModel() override;
    void replaceModel() override;
    void initSaveBoneNames(std::vector<std::string>& names) override;
    void initGridAndAdapter() override;
    void showGrid() override;
    void hideGrid() override;
    void clickCallback(eng::Ref*, eng::ui::Widget::TouchEventType) override {}
    void itemClick(GridView* grid, int index) override;
    void pageChange(int page) override;
    void toolBegin(Tool* tool) override;
    void toolMove(Tool*) override {}
    void toolEnd(Tool* tool) override;
    void toolClick(Tool* tool) override;
    void changeGridData(const std::string& type) override;
    void changeClothes(const std::string& type, int index) override;

    void initToolPage();
    void gotoDressScene();
    void showNoRewardAdDialogs();
    void enterAction() {}
    void initRemover() {}
    eng::Sprite* getScaleSkin(const std::string&, float) { return nullptr; }
    // The eye bones drawn as the face picture draws its bones.
    eng::Sprite* saveEyeShadow(float x, float y);
    // Plays the blip, then calls back.
    void beforeExitScene(const std::function<void()>& callback);

    // The tool at (page, index) is this tool; an empty place matches nothing.
    bool isTool(Tool* tool, int page, int index) const;
    // A second finger gave the tool up: its particle hides and the effects stop.
    void cancelCurrentTool(eng::EventCustom* event);
    // A praise voice, unless one is cooling down (then dropped); blocks the next for `delay` s.
    void playEffects(const std::string& file, float delay);
    void setDefaultChooseByModelID(int id);
    void changeEyeShadow(const std::string& type, int index);
    // Lash style 0..3 onto the four lash brushes (4, 6..9).
    void changeEyeLashes(Tool* tool, int style);
    bool changeRougeIndex(Tool* tool) const;
    bool changeLipRougeIndex(Tool* tool) const;

    eng::Armature* getModel() const { return _model; }
    ToolPageControl* getToolPage() const { return _toolPage; }
    Tool* getPanelTool() const { return _panelTool; }
    eng::Sprite* getTable() const { return _table; }
    eng::Sprite* getGoodPanel() const { return _goodPanel; }
    eng::Sprite* getBadPanel() const { return _badPanel; }
    GridView* getGoodGrid() const { return _gridView; }
    GridView* getBadGrid() const { return _badGrid; }
    IAPAdapter* getGoodAdapter() const { return _adapter; }
    IapRewardAdapter* getBadAdapter() const { return _badAdapter; }
    UIButtonLayer* getButtonLayer() const { return _buttonLayer; }
    bool isVoiceReady() const { return _voiceReady; }

    static constexpr int kGoodGridTag = 11101;
    static constexpr int kBadGridTag = 10101;
    static constexpr float kFaceScale = 1.1f;
    static constexpr float kFaceScaleSmall = 0.8f;
    static constexpr float kTableHeight = 240.f;

    MakeUpScene() = default;

private:
    void playPool(const std::vector<std::string>& pool, float delay);
    // The table's height as drawn.
    float tableHeight() const;
    bool isPanelTool(Tool* tool) const;
    // Item `index` of category `type` on the bone, or its single picture for piece 1.
    void putPiece(eng::Bone* bone, const std::string& file);

    bool _firstEnter = true;
    bool _hairDefaultPending = true;
    bool _eyeDefaultPending = true;
    UIButtonLayer* _buttonLayer = nullptr;
    eng::Sprite* _table = nullptr;
    eng::Sprite* _goodPanel = nullptr;
    eng::Sprite* _badPanel = nullptr;
    GridView* _badGrid = nullptr;
    IapRewardAdapter* _badAdapter = nullptr; // retained
    bool _voiceReady = true;
    eng::EventListener* _cancelToolListener = nullptr;
};
