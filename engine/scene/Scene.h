#pragma once

#include "engine/scene/Node.h"

namespace eng {

// Root of a screen; sized to the visible area, lower-left corner at the origin.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;

public:
    Scene();

protected:
};

} // namespace eng
