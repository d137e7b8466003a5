// The dress-up module base of the wardrobe rooms: loads the room's layout,
// then calls the room's hooks initModel, replaceModel and initGridAndAdapter,
// in this order, when the layout step answered true. It owns the model, the
// item grid and adapter, the open category and the icon cache.
#pragma once

#include "kit/layers/IconCache.h"
#include "kit/layers/StudioLayer.h"

#include <map>
#include <string>

namespace eng {
class Armature;
class Bone;
class Sprite;
}
class GridView;
class IAPAdapter;

class DressLayer : public StudioLayer {
public:
    using IconList = IconCache::IconList;

    bool initWithCSBFile(const std::string& path) override;

    // Hooks, in slot order.
    virtual void initModel() {}
    virtual void replaceModel() {}
    virtual void initGridAndAdapter() {}
    virtual void showGrid() {}
    virtual void hideGrid() {}
    virtual void itemClick(GridView* grid, int index) {}
    virtual void changeGridData(const std::string& key) {}
    virtual std::string getDressRootPath() { return "content/dress"; }
    // The cached cells of a category, or loadIconData's.
    virtual IconList getIconData(const std::string& key);
    // One sprite per icon file "<icon path>/<n>.png", n from 1 to the folder's
    // image count (missing ones skipped), cached under the key.
    virtual IconList loadIconData(const std::string& key);
    // getDressRootPath() + "/" + key + "/icon".
    virtual std::string getIconPath(const std::string& key);
    // The cached cells; empty when the key has none.
    virtual IconList getIconDataInMap(const std::string& key);
    virtual bool isIconLoaded(const std::string& key);
    // Shows item `index` of each key (0: none) on the model's bone "<base key>_1",
    // the picture drawn at `scale`; the base key drops a "_b" suffix.
    virtual void changeMakeUps(const std::map<std::string, long>& items, float scale);
    // Piece j of the item ("<root>/<type>/<index>_<j>.png", for j = 1 also
    // "<index>.png") goes on bone "<type>_<j>", j from 1 to the first missing
    // bone; with `flag`, a bone without a piece is hidden. Then the textures no
    // longer in use are dropped.
    virtual void changeClothes(const std::string& type, int index, bool flag);
    // "dress/<key>/icon/<index>.png".
    virtual std::string getIconName(const std::string& key, int index);

    // The key without a "_b" second-set suffix.
    static std::string baseKey(const std::string& key);

    eng::Armature* getModel() const { return _model; }
    GridView* getGridView() const { return _gridView; }
    IAPAdapter* getAdapter() const { return _adapter; }
    const std::string& getCurrentType() const { return _currentType; }

    DressLayer() = default;

protected:
    eng::Armature* _model = nullptr;   // a child of the content layer
    GridView* _gridView = nullptr;     // a child of the screen's panel
    IAPAdapter* _adapter = nullptr;    // held by the grid; a room keeps its own reference
    std::string _currentType;
    IconCache _iconCache;
};
