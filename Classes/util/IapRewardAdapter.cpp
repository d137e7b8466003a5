#include "util/IapRewardAdapter.h"

#include "engine/Engine.h"

using namespace eng;

IapRewardAdapter::IapRewardAdapter() = default;

IapRewardAdapter* IapRewardAdapter::createR(GridView* grid, const std::string& frameImage)
{
    return eng::createWith<IapRewardAdapter>(grid, frameImage);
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
