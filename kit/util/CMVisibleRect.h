// Screen fit: the game lays itself out in a 640x960 design space.
//
// setupVisibleRect() scales the design to the screen so that nothing is cut
// off: the design resolution takes the screen's shape (the visible area), and
// the 640x960 design area sits centred in it. The centring offset is what
// placement adds to design points. Placement against an edge uses the node's
// drawn size (content size times scale).
#pragma once

#include "engine/base/Types.h"

namespace eng {
class Node;
}

enum BorderType {
    kBorderNone = 1,
    kBorderLeft = 2,
    kBorderRight = 4,
    kBorderTop = 8,
    kBorderBottom = 16,
};

class CMVisibleRect {
public:
    // Fits the design size to the GL view's frame (no-border policy).
    static void setupVisibleRect(float designWidth, float designHeight);

    static eng::Size getDesignSize();
    // (visible size - design size) / 2.
    static eng::Vec2 getDesignOffset();
    static eng::Size getVisibleSize();
    static eng::Rect getVisibleRect();
    static eng::Vec2 getDesignCenter();

    // Against the visible area's edges: right / top put the node's right / top
    // side x / y points in from that edge, left / bottom its left / bottom side;
    // without an edge the design point gets the centring offset.
    static void setPosition(eng::Node* node, float x, float y, int edgeX = kBorderNone, int edgeY = kBorderNone);
    static void setPosition(eng::Node* node, const eng::Vec2& p, int edgeX = kBorderNone, int edgeY = kBorderNone);
    static eng::Vec2 getPosition(const eng::Node* node, float x, float y, int edgeX = kBorderNone,
                                 int edgeY = kBorderNone);

    // The design point plus the centring offset; a left or bottom edge drops
    // the offset on that axis, a right or top edge doubles it.
    static void setPositionAdapted(eng::Node* node, float x, float y, int edgeX = kBorderNone,
                                   int edgeY = kBorderNone);
    static void setPositionAdapted(eng::Node* node, const eng::Vec2& p, int edgeX = kBorderNone,
                                   int edgeY = kBorderNone);
    static eng::Vec2 getPositionAdapted(float x, float y, int edgeX = kBorderNone, int edgeY = kBorderNone);
};
