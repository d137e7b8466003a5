/*
 * itemView adds the frame to the cell it is given and itemRefresh does nothing, so refreshing a
 * cell adds no second frame.
 */
#include "Classes/util/IapRewardAdapter.h"

#include "engine/Engine.h"

using namespace eng;

IapRewardAdapter::IapRewardAdapter() = default;

IapRewardAdapter* IapRewardAdapter::createR(GridView* grid, const std::string& frameImage)
{
    return eng::createWith<IapRewardAdapter>(grid, frameImage);
}

void IapRewardAdapter::itemView(Node* cell, int)
{
    // Behind the cell's own picture.
    addChooseFrame(cell, -1);
}

void IapRewardAdapter::itemRefresh(Node*, int) {}
