// Helpers for the game's screen tests: widgets tapped where they are drawn,
// screens to put them on, and scene changes waited for.
#pragma once

#include "tests/game/GameTestEnv.h"

#include <string>

namespace gametest {

// A whole touch at the centre of the node as drawn.
void tapNode(eng::Node* node);

// The first node of that name under the running scene, or null.
eng::Node* findInScene(const std::string& name);
template <typename T> T* findInScene(const std::string& name) { return dynamic_cast<T*>(findInScene(name)); }

// A running scene holding one plain layer; returns the layer.
eng::Layer* runEmptyLayer();

// The name of the layer the loading scene led to, once the change is done; "" when none.
std::string finishSceneChange(double limit = 8.0);

} // namespace gametest
