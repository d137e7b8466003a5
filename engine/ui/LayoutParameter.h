#pragma once

#include "engine/base/Ref.h"

namespace eng::ui {

class Widget;

// Distances from the parent's edges, in points.
struct Margin {
    float left = 0, top = 0, right = 0, bottom = 0;
    constexpr Margin() = default;
    constexpr Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    bool operator==(const Margin& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const Margin& o) const { return !(*this == o); }
    static const Margin ZERO;
};

// How a widget sits in its parent: the edges it is docked to and its margins
// from them. A widget docked to an edge keeps its margin from that edge when
// the parent is laid out; docked to both opposite edges it stretches between
// them. Docked to a centre line instead (CENTER_X, CENTER_Y) it stays centred
// on the parent along that axis, as a popup on any screen shape; an edge on
// the same axis wins. Margins of an undocked widget are kept but move nothing.
class LayoutParameter : public Ref {
public:
    enum Dock : unsigned { NONE = 0, LEFT = 1, RIGHT = 2, TOP = 4, BOTTOM = 8, CENTER_X = 16, CENTER_Y = 32 };

    static LayoutParameter* create();
    static LayoutParameter* create(const Margin& margin, unsigned dock);

    // A change moves the widget the parameter belongs to at once.
    void setMargin(const Margin& margin);
    const Margin& getMargin() const { return _margin; }
    void setDock(unsigned edges);
    unsigned getDock() const { return _dock; }

    LayoutParameter() = default;

private:
    friend class Widget;
    void changed();

    Margin _margin;
    unsigned _dock = NONE;
    Widget* _owner = nullptr; // not retained; the widget clears it when it lets go
};

} // namespace eng::ui
