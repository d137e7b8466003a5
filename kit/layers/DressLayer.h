// The dress-up module base of the wardrobe rooms: loads the room's layout,
// then calls the room's hooks initModel, replaceModel and initGridAndAdapter,
// in this order, when the layout step answered true. It owns the model, the
// item grid and adapter, the open category and the icon cache.
#pragma once

#include "kit/layers/IconCache.h"
#include "kit/layers/StudioLayer.h"

#include <string>

namespace eng {
class Armature;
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
    virtual void changeClothes(const std::string& type, int index, bool flag) {}
    // "dress/<key>/icon/<index>.png".
    virtual std::string getIconName(const std::string& key, int index);

    DressLayer() = default;

protected:
    eng::Armature* _model = nullptr;   // a child of the content layer
    GridView* _gridView = nullptr;     // a child of the screen's panel
    IAPAdapter* _adapter = nullptr;    // held by the grid; a room keeps its own reference
    std::string _currentType;
    IconCache _iconCache;
};
