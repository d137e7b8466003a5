/*
 * Maps points of a fixed design area to the visible area, whose size is read from the director on
 * each call. setupVisibleRect stores the design size and gives the view its resolution; the
 * placement methods then work from the difference between the two sizes. Run it before placing
 * nodes, since positions already set are not recomputed. The setters are thin wrappers that log
 * and ignore a null node.
 */
#include "kit/util/CMVisibleRect.h"

#include "engine/base/Log.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

using eng::Node;
using eng::Rect;
using eng::Size;
using eng::Vec2;

namespace {

Size s_design(640, 960);

// How many times the centring offset applies on one axis. Edges are compared as whole values, not
// as bits, so a combination such as left|right (6) falls through to 1, like no edge.
float edgeFactor(int edge, int nearEdge, int farEdge)
{
    if (edge == nearEdge) return 0.f;
    if (edge == farEdge) return 2.f;
    return 1.f;
}

} // namespace

void CMVisibleRect::setupVisibleRect(float designWidth, float designHeight)
{
    if (designWidth <= 0 || designHeight <= 0) {
        eng::logError("CMVisibleRect::setupVisibleRect: bad design size %.1f x %.1f", designWidth, designHeight);
        return;
    }
    // Stored before the view is checked, so offsets use the new size even when a return below is
    // taken.
    s_design = Size(designWidth, designHeight);
    eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
    if (!view) {
        eng::logError("CMVisibleRect::setupVisibleRect: no GL view; the design size is taken as the screen");
        return;
    }
    Size frame = view->getFrameSize();
    if (frame.width <= 0 || frame.height <= 0) {
        eng::logError("CMVisibleRect::setupVisibleRect: the GL view has no frame size");
        return;
    }
    // The smaller ratio lets the whole design fit. For a 640x960 design on a 1280x2400 frame,
    // min(2, 2.5) = 2 gives a resolution of 640x1200. It has the frame's own shape, so the
    // no-border policy has nothing to crop.
    float scale = std::min(frame.width / designWidth, frame.height / designHeight);
    view->setDesignResolutionSize(frame.width / scale, frame.height / scale, eng::ResolutionPolicy::NO_BORDER);
}

Size CMVisibleRect::getDesignSize() { return s_design; }

Size CMVisibleRect::getVisibleSize() { return eng::Director::getInstance()->getVisibleSize(); }

Rect CMVisibleRect::getVisibleRect()
{
    return Rect(eng::Director::getInstance()->getVisibleOrigin(), getVisibleSize());
}

Vec2 CMVisibleRect::getDesignOffset()
{
    Size v = getVisibleSize();
    return Vec2((v.width - s_design.width) / 2, (v.height - s_design.height) / 2);
}

Vec2 CMVisibleRect::getDesignCenter()
{
    return Vec2(s_design.width / 2, s_design.height / 2) + getDesignOffset();
}

Vec2 CMVisibleRect::getPosition(const Node* node, float x, float y, int edgeX, int edgeY)
{
    Rect visible = getVisibleRect();
    Vec2 offset = getDesignOffset();
    Size size;
    Vec2 anchor;
    if (node) {
        // The absolute scale keeps the size positive for a node flipped by a negative scale.
        size = Size(node->getContentSize().width * std::fabs(node->getScaleX()),
                    node->getContentSize().height * std::fabs(node->getScaleY()));
        anchor = node->getAnchorPoint();
    }
    Vec2 out;
    // The anchor share turns a side's position into the node's position. With the visible right
    // edge at 640, x 10, a drawn width of 50 and anchor 0.5, the result is 640 - 10 - 25 = 605,
    // which puts the right side at 630.
    if (edgeX == kBorderRight)
        out.x = visible.getMaxX() - x - size.width * (1 - anchor.x);
    else if (edgeX == kBorderLeft)
        out.x = visible.getMinX() + x + size.width * anchor.x;
    else
        out.x = x + offset.x;
    if (edgeY == kBorderTop)
        out.y = visible.getMaxY() - y - size.height * (1 - anchor.y);
    else if (edgeY == kBorderBottom)
        out.y = visible.getMinY() + y + size.height * anchor.y;
    else
        out.y = y + offset.y;
    return out;
}

void CMVisibleRect::setPosition(Node* node, float x, float y, int edgeX, int edgeY)
{
    if (!node) {
        eng::logError("CMVisibleRect::setPosition: node is null");
        return;
    }
    node->setPosition(getPosition(node, x, y, edgeX, edgeY));
}

void CMVisibleRect::setPosition(Node* node, const Vec2& p, int edgeX, int edgeY)
{
    setPosition(node, p.x, p.y, edgeX, edgeY);
}

// Unlike getPosition, this ignores node size. With a 960 high design, a visible height of 1200 and
// so an offset of 120, y 50 becomes 50 at the bottom, 170 without an edge and 290 at the top,
// which is still 910 below the top edge.
Vec2 CMVisibleRect::getPositionAdapted(float x, float y, int edgeX, int edgeY)
{
    Vec2 offset = getDesignOffset();
    return Vec2(x + offset.x * edgeFactor(edgeX, kBorderLeft, kBorderRight),
                y + offset.y * edgeFactor(edgeY, kBorderBottom, kBorderTop));
}

void CMVisibleRect::setPositionAdapted(Node* node, float x, float y, int edgeX, int edgeY)
{
    if (!node) {
        eng::logError("CMVisibleRect::setPositionAdapted: node is null");
        return;
    }
    node->setPosition(getPositionAdapted(x, y, edgeX, edgeY));
}

void CMVisibleRect::setPositionAdapted(Node* node, const Vec2& p, int edgeX, int edgeY)
{
    setPositionAdapted(node, p.x, p.y, edgeX, edgeY);
}
