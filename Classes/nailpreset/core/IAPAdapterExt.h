// The nail grids' adapter: it is given bare icons and wraps each in a cell of
// its own (the icon a child with tag 30 at z 10); a cell shown for the first
// time gets the hidden chosen-item frame (tag 10, z 0, under the icon). The
// chosen item is remembered per category, 1 for a category without one.
#pragma once

#include "kit/grid/IAPAdapter.h"

#include <functional>
#include <string>
#include <vector>

namespace eng {
class Sprite;
}

class IAPAdapterExt : public IAPAdapter {
public:
    static constexpr int kIconTag = 30;
    using ItemDownDelegate = std::function<void(eng::Sprite*, int)>;

    // Autoreleased; bound to `grid`, which retains it.
    static IAPAdapterExt* create(GridView* grid, const std::string& framePicture);

    // The icons are moved into new cells, which replace the grid's.
    virtual void setData(const std::vector<eng::Sprite*>& icons, const std::string& category);
    int getChooseIndex(const std::string& category) const;

    void itemDown(eng::Node* cell) override;
    void itemView(eng::Node* cell, int index) override;

    void setItemDownDelegate(const ItemDownDelegate& delegate) { _itemDownDelegate = delegate; }
    // The cell at a 1-based index, or null.
    eng::Node* getItem(int index) const { return getData(index); }

    ~IAPAdapterExt() override;

public:
    IAPAdapterExt() = default;

protected:
    ItemDownDelegate _itemDownDelegate;
};
