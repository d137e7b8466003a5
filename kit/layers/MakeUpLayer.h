// The make-up module base of the make-up studio: loads the studio's layout,
// then calls its hooks initModel, replaceModel, initSaveBoneNames (with the
// saved-bone list) and initGridAndAdapter, in this order, when the layout
// step answered true. It owns the face model, the tool bar, the panel tool,
// the good grid and adapter, the saved-bone list, the make-up size and scale,
// and the icon cache. The back key does nothing here and counts as handled.
//
// Its tools come from a tools table (loadTools). When the layer enters the
// stage it binds the ToolManager's six call-backs to its hooks (toolBegin,
// toolMove, toolEnd, toolClick, touchTool, toolCanNotUse); when it is destroyed
// it clears them and the manager's tools, so nothing points into a gone studio
// (unless a newer studio has already registered the manager on its own layer).
#pragma once

#include "engine/base/Types.h"
#include "kit/layers/IconCache.h"
#include "kit/layers/StudioLayer.h"

#include <string>
#include <vector>

namespace eng {
class Armature;
class Sprite;
}
class GridView;
class IAPAdapter;
class Tool;
class ToolPageControl;

class MakeUpLayer : public StudioLayer {
public:
    using IconList = IconCache::IconList;

    bool initWithCSBFile(const std::string& path) override;

    // The tool bar of the table's tools: one Tool per row (images, tag, points,
    // effect and logic names, the ToolBean on the model), on the row's page,
    // registered with the ToolManager, then toolAdded. The bar's page-change
    // call-back is pageChange. The bar is returned, not added anywhere; it is
    // also kept as _toolPage and its current page as _curPageIndex. A missing
    // column or a short row reads as empty cells, with a warning naming the file.
    ToolPageControl* loadTools(const std::string& path, float barHeight, float marginBottom);
    void onEnter() override;

    // Hooks, in slot order.
    virtual void initModel() {}
    virtual void replaceModel() {}
    virtual void initSaveBoneNames(std::vector<std::string>& names) {}
    virtual void initGridAndAdapter() {}
    virtual void showGrid() {}
    virtual void hideGrid() {}
    virtual void clickCallback(eng::Ref* sender, eng::ui::Widget::TouchEventType type) {}
    virtual void itemClick(GridView* grid, int index) {}
    // A new page of the tool bar: the panel tool is let go and the grid hides.
    virtual void pageChange(int page);
    // A tool's use begins: a tool that may not be used is let go; a tool without
    // a category (targetPath) closes the panels; another tool with one becomes
    // the panel tool and opens them on its category.
    virtual void toolBegin(Tool* tool);
    virtual void toolMove(Tool* tool) {}
    virtual void toolEnd(Tool* tool) {}
    // A tap: no category closes the panels; the panel tool closes them and is let
    // go; another tool becomes the panel tool and opens them on its category.
    virtual void toolClick(Tool* tool);
    virtual void changeGridData(const std::string& type) {}
    virtual void changeClothes(const std::string& type, int index) {}
    virtual void toolAdded(Tool* tool) {}
    virtual bool touchTool(Tool* tool) { return true; }
    virtual void toolCanNotUse(Tool* tool) {}
    // getMakeUpRootPath() + "/" + category + "/icon".
    virtual std::string getIconPath(const std::string& category);
    virtual std::string getMakeUpRootPath() { return "content/makeup"; }
    // The cached icons of a category, or loadIconData's; the same sprites every time.
    virtual IconList getIconData(const std::string& category);
    virtual IconList getIconDataInMap(const std::string& category);
    virtual bool isIconLoaded(const std::string& category);
    // One sprite per icon "<icon path>/<n>.png", n from 1 to the folder's image
    // count (missing ones skipped), logged as "icon count = %d" and cached.
    virtual IconList loadIconData(const std::string& category);
    virtual void setMakeUpSizeAndScale(const eng::Size& size, float scale);

    // Shows the file on the bone's display 0: a sprite display takes the new
    // picture, a bone without one gets the picture as display 0. No model logs;
    // a missing bone or a file that does not load changes nothing more.
    void changeBoneSkin(const std::string& bone, const std::string& file);
    // The saved-bone list drawn into a picture of the make-up size (a name
    // listed twice is drawn twice), each bone's display shifted by
    // (width / 2 + x, y) from its place in the armature; mipmapped, flipped
    // upright, premultiplied blending. Autoreleased; null without a model.
    virtual eng::Sprite* saveMakeUpSprite(float x, float y);
    // The picture saveMakeUpInMap kept last, or null.
    virtual eng::Sprite* getMakeUpSprite();
    // saveMakeUpSprite(x, y), kept by the module base in place of the one kept
    // before (retained until replaced or the studio goes); returned, or null
    // (and the older picture kept) when nothing could be drawn.
    virtual eng::Sprite* saveMakeUpInMap(float x, float y);

    bool onBackKeyDown() override { return true; }

    const std::vector<std::string>& getSaveBoneNames() const { return _saveBoneNames; }
    const eng::Size& getMakeUpSize() const { return _makeUpSize; }
    float getMakeUpScale() const { return _makeUpScale; }

    MakeUpLayer() = default;
    ~MakeUpLayer() override;

protected:
    // False once a studio built after this one has made the shared manager its own.
    bool ownsToolManager() const;
    // Empties the manager of this studio's tools and call-backs, unless a newer studio owns it.
    void releaseToolManager();

    eng::Armature* _model = nullptr;       // a child of the content layer
    ToolPageControl* _toolPage = nullptr;  // the tool bar, a child of the UI layer
    Tool* _panelTool = nullptr;            // the tool whose item panel is open
    GridView* _gridView = nullptr;         // the good grid
    IAPAdapter* _adapter = nullptr;        // the good adapter; the studio keeps its own reference
    int _curPageIndex = 0;                 // the tool bar's page after loading, 1-based
    std::vector<std::string> _saveBoneNames;
    eng::Size _makeUpSize;
    float _makeUpScale = 1.f;
    IconCache _iconCache;
    eng::Sprite* _makeUpSprite = nullptr; // retained; see saveMakeUpInMap
};
