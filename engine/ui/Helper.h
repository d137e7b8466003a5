#pragma once

#include <string>

namespace eng {
class Node;
}

namespace eng::ui {

class Helper {
public:
    // The first node named `name` under `root`: the root itself first, then
    // depth-first through the children in their drawing order. Null when none.
    static Node* findNodeByName(Node* root, const std::string& name);
    // Places every docked widget under `root` by its layout parameter, parents
    // before their children (after the root was resized, for one).
    static void doLayout(Node* root);
};

} // namespace eng::ui
