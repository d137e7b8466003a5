/*
 * Keeps one chosen item per cell type and marks it with a frame sprite, a tagged child of the
 * cell. setData switches the current type, addChooseFrame gives a cell its hidden frame, and
 * setChoose or defaultChoose shows the right one. An empty frame image turns the marking off.
 */
#include "kit/grid/IAPAdapter.h"

#include "engine/Engine.h"

using namespace eng;

IAPAdapter::IAPAdapter() = default;

bool IAPAdapter::init(GridView* grid) { return init(grid, ""); }

bool IAPAdapter::init(GridView* grid, const std::string& frameImage)
{
    _frameImage = frameImage;
    return Adapter::init(grid);
}

void IAPAdapter::itemDown(Node* cell) { Adapter::itemDown(cell); }

void IAPAdapter::itemUp(Node* cell) { Adapter::itemUp(cell); }

void IAPAdapter::itemCancel(Node* cell) { Adapter::itemCancel(cell); }

void IAPAdapter::itemView(Node*, int) {}

void IAPAdapter::itemRefresh(Node*, int) {}

void IAPAdapter::setData(const Cells& cells, const std::string& type)
{
    _type = type;
    setDatas(cells);
    // A type seen for the first time starts with item 1 chosen; a later setData keeps the earlier
    // choice. No frame is shown until defaultChoose or setChoose runs.
    if (!_frameImage.empty() && !_chooseMap.count(type)) _chooseMap[type] = 1;
}

void IAPAdapter::showFrameOn(int index)
{
    for (size_t i = 0; i < _datas.size(); ++i) {
        Node* frame = _datas[i]->getChildByTag(kFrameTag);
        // Index 3 shows the frame of _datas[2] and hides the others; 0 hides them all.
        if (frame) frame->setVisible(static_cast<int>(i + 1) == index);
    }
}

void IAPAdapter::addChooseFrame(Node* cell, int z)
{
    // A cell handed in again keeps its one frame.
    if (!cell || _frameImage.empty() || cell->getChildByTag(kFrameTag)) return;
    Sprite* frame = Sprite::create(_frameImage);
    if (!frame) return;
    const Size& s = cell->getContentSize();
    frame->setPosition(s.width * 0.5f, s.height * 0.5f);
    cell->addChild(frame, z, kFrameTag);
    frame->setVisible(false);
}

void IAPAdapter::setChoose(int index)
{
    if (_frameImage.empty()) return;
    showFrameOn(index);
    _chooseMap[_type] = index;
}

void IAPAdapter::defaultChoose()
{
    auto it = _chooseMap.find(_type);
    if (it == _chooseMap.end()) return;
    showFrameOn(it->second);
}

bool IAPAdapter::getChoose(const std::string& type, int& index) const
{
    auto it = _chooseMap.find(type);
    if (it == _chooseMap.end()) return false;
    index = it->second;
    return true;
}
