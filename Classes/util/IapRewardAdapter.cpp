#include "Classes/util/IapRewardAdapter.h"

#include "engine/Engine.h"

using namespace eng;

IapRewardAdapter::IapRewardAdapter() = default;

IapRewardAdapter* IapRewardAdapter::createR(GridView* grid, const std::string& frameImage)
{
    auto* adapter = new (std::nothrow) IapRewardAdapter();
    if (adapter && adapter->init(grid, frameImage)) {
        adapter->autorelease();
        return adapter;
    }
    delete adapter;
    return nullptr;
}

void IapRewardAdapter::itemView(Node* cell, int)
{
    if (!cell || _frameImage.empty() || cell->getChildByTag(kFrameTag)) return;
    Sprite* frame = Sprite::create(_frameImage);
    if (!frame) return;
    const Size& s = cell->getContentSize();
    frame->setPosition(s.width / 2, s.height / 2);
    frame->setTag(kFrameTag);
    // Behind the cell's own picture.
    cell->addChild(frame, -1, kFrameTag);
    frame->setVisible(false);
}

void IapRewardAdapter::itemRefresh(Node*, int) {}
