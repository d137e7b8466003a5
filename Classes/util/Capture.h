#pragma once

#include "engine/Engine.h"

#include <vector>

// The node capture both helper singletons share.
namespace capture {

// The larger of size / visible size on either axis.
float fitRatio(const eng::Size& size);

// Draws the nodes at `ratio`, each anchored at `anchor` and placed at the texture's
// centre plus `offset`, into a new render texture (autoreleased); then every node
// gets back its scale (one uniform value), ignore-anchor flag, position and anchor.
eng::RenderTexture* drawNodes(const std::vector<eng::Node*>& nodes, const eng::Size& size, float ratio,
                              const eng::Vec2& anchor, const eng::Vec2& offset, bool depthStencil, bool clear);

} // namespace capture
