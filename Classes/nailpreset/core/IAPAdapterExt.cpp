/*
 * Wraps bare icons in cells for a grid and reports presses in terms of the icon. setData builds
 * the wrappers and passes them to the base adapter. When a cell is pressed, itemDown finds the
 * icon again by its tag and hands it to the delegate with its position.
 */
#include "Classes/nailpreset/core/IAPAdapterExt.h"

#include "engine/Engine.h"

#include <algorithm>

using namespace eng;

IAPAdapterExt::~IAPAdapterExt() = default;

IAPAdapterExt* IAPAdapterExt::create(GridView* grid, const std::string& framePicture)
{
    return eng::createWith<IAPAdapterExt>(grid, framePicture);
}

void IAPAdapterExt::setData(const std::vector<Sprite*>& icons, const std::string& category)
{
    Cells cells;
    cells.reserve(icons.size());
    // Null icons are dropped without leaving a gap: from {a, null, b}, b becomes the second cell.
    for (Sprite* icon : icons) {
        if (!icon) continue;
        Sprite* cell = Sprite::create();
        const Size& s = icon->getContentSize();
        cell->setContentSize(s);
        icon->retain(); // it may be its old cell's last owner
        icon->setPosition(s.width * 0.5f, s.height * 0.5f);
        icon->setLocalZOrder(10);
        icon->setTag(kIconTag);
        icon->removeFromParentAndCleanup(false);
        cell->addChild(icon, 10, kIconTag);
        icon->release();
        cells.push_back(cell);
    }
    IAPAdapter::setData(cells, category);
}

int IAPAdapterExt::getChooseIndex(const std::string& category) const
{
    int index = 1;
    return getChoose(category, index) ? index : 1;
}

void IAPAdapterExt::itemDown(Node* cell)
{
    IAPAdapter::itemDown(cell);
    if (!_itemDownDelegate || !cell) return;
    auto it = std::find(_datas.begin(), _datas.end(), cell);
    // Counts from zero, unlike getItem: the third cell reports 2. A cell that is not in the
    // current data reports -1.
    int position = it == _datas.end() ? -1 : static_cast<int>(it - _datas.begin());
    _itemDownDelegate(cell->getChildByTag<Sprite*>(kIconTag), position);
}

void IAPAdapterExt::itemView(Node* cell, int index)
{
    // Under the icon, which sits at z 10.
    if (index != 0) addChooseFrame(cell, 0);
}
