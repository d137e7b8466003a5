// The item adapter of the make-up studio and the wardrobe rooms: every cell gets
// a hidden selection frame behind its picture, shown on the chosen item only.
#pragma once

#include "kit/grid/IAPAdapter.h"

#include <string>

class IapRewardAdapter : public IAPAdapter {
public:
    // A new adapter bound to `grid`, framing choices with `frameImage`.
    static IapRewardAdapter* createR(GridView* grid, const std::string& frameImage);

    void itemView(eng::Node* cell, int index) override;
    void itemRefresh(eng::Node* cell, int index) override;

public:
    IapRewardAdapter();
};
