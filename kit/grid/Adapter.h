// The grid's adapter: owns the list of cell nodes a GridView shows and turns
// press feedback and (re)display into virtual hooks a screen can override.
//
// Item indices are 1-based everywhere. An adapter is created on a grid, which
// retains it; the adapter refers back to the grid without retaining it, and the
// grid clears that pointer when it goes, so an adapter kept by a screen may
// outlive its grid safely.
#pragma once

#include "engine/base/Ref.h"

#include <cstdint>
#include <vector>

namespace eng {
class Node;
}

class GridView;

class Adapter : public eng::Ref {
public:
    using Cells = std::vector<eng::Node*>;

    // A cell list from any list of node pointers (sprites, layers, ...).
    template <typename T>
    static Cells cellsOf(const std::vector<T*>& nodes)
    {
        return Cells(nodes.begin(), nodes.end());
    }

    // Binds the adapter to the grid (the grid retains it). A null grid is logged.
    virtual bool init(GridView* grid);

    // Replaces the grid's cells by these: each is shown through itemView(cell, i), i from 1.
    virtual void setDatas(const Cells& cells);
    // Appends cells after the current ones.
    virtual void addDatas(const Cells& cells);
    virtual void addData(eng::Node* cell);
    // itemRefresh(cell, i) for every cell, i from 1.
    virtual void refresh();
    virtual int getCount() const;
    virtual bool isEmpty() const;
    // Press feedback: dimmed while pressed, restored on release or cancel.
    virtual void itemDown(eng::Node* cell);
    virtual void itemUp(eng::Node* cell);
    virtual void itemCancel(eng::Node* cell);
    // Called once per cell each time it is handed to the grid, and on refresh().
    virtual void itemView(eng::Node* cell, int index);
    virtual void itemRefresh(eng::Node* cell, int index);

    const Cells& getDatas() const { return _datas; }
    // The cell at a 1-based index, or null.
    eng::Node* getData(int index) const;
    GridView* getGridView() const { return _grid; }

    ~Adapter() override;

    static constexpr uint8_t kPressedOpacity = 150;

public:
    Adapter();

protected:
    friend class GridView;
    // Retains the new cells before dropping the old ones, so a list handed in again stays alive.
    void replaceCells(const Cells& cells);
    void showCells(size_t from);

    GridView* _grid = nullptr; // not retained
    Cells _datas;              // retained
};

