// An adapter that frames the chosen item of each category.
//
// Each cell may carry a hidden frame as its child with tag 10 (a subclass's
// itemView adds it with addChooseFrame, at the depth its cells want). The
// adapter remembers one chosen 1-based index per category ("type"); a category
// met for the first time gets item 1. With an empty frame image nothing is
// framed or remembered.
#pragma once

#include "kit/grid/Adapter.h"

#include <map>
#include <string>

class IAPAdapter : public Adapter {
public:
    static constexpr int kFrameTag = 10;

    bool init(GridView* grid) override;
    virtual bool init(GridView* grid, const std::string& frameImage);

    void itemDown(eng::Node* cell) override;
    void itemUp(eng::Node* cell) override;
    void itemCancel(eng::Node* cell) override;
    void itemView(eng::Node* cell, int index) override;
    void itemRefresh(eng::Node* cell, int index) override;

    // The type becomes current, then setDatas(cells); a new type gets item 1 as its choice.
    void setData(const Cells& cells, const std::string& type);
    // Frames cell `index` only and records it for the current type. Out of range hides every frame.
    void setChoose(int index);
    // Frames the current type's recorded choice; without one nothing changes.
    void defaultChoose();
    std::string getType() const { return _type; }

    const std::string& getFrameImage() const { return _frameImage; }
    void setFrameImage(const std::string& file) { _frameImage = file; }
    // The recorded choice of a type; false when it has none.
    bool getChoose(const std::string& type, int& index) const;

public:
    IAPAdapter();

protected:
    void showFrameOn(int index);
    // Gives `cell` its hidden frame at local z `z`, centred; once per cell, and
    // nothing without a frame image.
    void addChooseFrame(eng::Node* cell, int z);

    std::string _frameImage;
    std::string _type;
    std::map<std::string, int> _chooseMap;
};

