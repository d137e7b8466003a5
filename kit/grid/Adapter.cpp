/*
 * Keeps an ordered list of cells and feeds them to a grid. setDatas replaces the list and addDatas
 * extends it; both then go through showCells, which calls itemView on each new cell before adding
 * it to the grid. Each listed cell holds one reference taken here. Indexes given to the hooks and
 * to getData start at 1.
 */
#include "kit/grid/Adapter.h"

#include "kit/grid/GridView.h"

#include "engine/Engine.h"

#include <algorithm>

using namespace eng;

Adapter::Adapter() = default;

Adapter::~Adapter()
{
    // The grid may be gone already at scene teardown: only the cells are ours to drop.
    for (Node* c : _datas) c->release();
}

bool Adapter::init(GridView* grid)
{
    if (!grid) {
        logWarn("Adapter: created without a grid; cells are kept but shown nowhere");
        return true;
    }
    grid->setAdapter(this);
    return true;
}

Node* Adapter::getData(int index) const
{
    // Index 1 is _datas[0]; 0 or anything past the end gives null.
    if (index < 1 || index > static_cast<int>(_datas.size())) return nullptr;
    return _datas[static_cast<size_t>(index - 1)];
}

void Adapter::replaceCells(const Cells& cells)
{
    Cells fresh;
    fresh.reserve(cells.size());
    for (Node* c : cells) {
        if (!c) {
            logWarn("Adapter: null cell skipped");
            continue;
        }
        if (std::find(fresh.begin(), fresh.end(), c) != fresh.end()) {
            logWarn("Adapter: cell listed twice, second one skipped");
            continue;
        }
        // New cells are retained before the old ones are released below, so a cell in both lists
        // survives the exchange.
        c->retain();
        fresh.push_back(c);
    }
    // The grid lets go of its cells while the adapter's references still keep them alive.
    if (_grid) _grid->removeAllCells();
    for (Node* c : _datas) c->release();
    _datas = std::move(fresh);
}

void Adapter::showCells(size_t from)
{
    // Copy: itemView may do anything, including handing the adapter new data.
    Cells cells(_datas.begin() + static_cast<std::ptrdiff_t>(from), _datas.end());
    // Keeps the copied cells alive even if itemView empties the list.
    for (Node* c : cells) c->retain();
    int index = static_cast<int>(from);
    for (Node* c : cells) {
        // Raised before use: with from at 3, the first new cell gets index 4.
        ++index;
        itemView(c, index);
        if (_grid) _grid->addCell(c);
    }
    for (Node* c : cells) c->release();
}

void Adapter::setDatas(const Cells& cells)
{
    replaceCells(cells);
    showCells(0);
}

void Adapter::addDatas(const Cells& cells)
{
    // Remembered before appending, so that only the added cells are shown.
    size_t from = _datas.size();
    for (Node* c : cells) {
        if (!c) {
            logWarn("Adapter: null cell skipped");
            continue;
        }
        if (std::find(_datas.begin(), _datas.end(), c) != _datas.end()) {
            logWarn("Adapter: cell already listed, skipped");
            continue;
        }
        c->retain();
        _datas.push_back(c);
    }
    showCells(from);
}

void Adapter::addData(Node* cell) { addDatas(Cells{cell}); }

void Adapter::refresh()
{
    // Works on a retained copy, so itemRefresh may change the list during the loop.
    Cells cells = _datas;
    for (Node* c : cells) c->retain();
    for (size_t i = 0; i < cells.size(); ++i) itemRefresh(cells[i], static_cast<int>(i + 1));
    for (Node* c : cells) c->release();
}

int Adapter::getCount() const { return static_cast<int>(_datas.size()); }

bool Adapter::isEmpty() const { return _datas.empty(); }

void Adapter::itemDown(Node* cell)
{
    if (cell) cell->setOpacity(kPressedOpacity);
}

void Adapter::itemUp(Node* cell)
{
    if (cell) cell->setOpacity(255);
}

void Adapter::itemCancel(Node* cell)
{
    if (cell) cell->setOpacity(255);
}

void Adapter::itemView(Node*, int) {}

void Adapter::itemRefresh(Node*, int) {}
