/*
 * Draws live nodes into a texture by moving them for a moment: their placement is saved, changed
 * for the drawing and then put back.
 */
#include "Classes/util/Capture.h"

#include <algorithm>

using namespace eng;

namespace capture {

namespace {
struct SavedPlacement {
    Node* node;
    float scale;
    bool ignoreAnchor;
    Vec2 position;
    Vec2 anchor;
};
} // namespace

float fitRatio(const Size& size)
{
    Size v = Director::getInstance()->getVisibleSize();
    // The larger ratio makes visible-size content cover the target: 320 x 240 from 640 x 960 gives
    // max(0.5, 0.25) = 0.5.
    return std::max(size.width / v.width, size.height / v.height);
}

RenderTexture* drawNodes(const std::vector<Node*>& nodes, const Size& size, float ratio, const Vec2& anchor,
                         const Vec2& offset, bool depthStencil, bool clear)
{
    std::vector<SavedPlacement> saved;
    // Everything is saved before anything is changed, so a node listed twice still gets its
    // original values back. Null entries are skipped.
    for (Node* n : nodes)
        if (n) saved.push_back({n, n->getScale(), n->isIgnoreAnchorPointForPosition(), n->getPosition(), n->getAnchorPoint()});
    for (auto& s : saved) {
        s.node->setIgnoreAnchorPointForPosition(false);
        s.node->setScale(ratio);
        s.node->setAnchorPoint(anchor);
        s.node->setPosition(Vec2(size.width / 2, size.height / 2) + offset);
    }
    RenderTexture* rt = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height), depthStencil);
    if (rt) {
        if (clear) rt->beginWithClear(0, 0, 0, 0);
        else rt->begin();
        // Drawn in list order, so later nodes cover earlier ones.
        for (auto& s : saved) rt->drawNode(s.node);
        rt->end();
    }
    // Runs even when no texture could be created; the caller then gets null and unchanged nodes.
    for (auto& s : saved) {
        s.node->setScale(s.scale);
        s.node->setIgnoreAnchorPointForPosition(s.ignoreAnchor);
        s.node->setPosition(s.position);
        s.node->setAnchorPoint(s.anchor);
    }
    return rt;
}

} // namespace capture
