#include "engine/ui/Helper.h"

#include "engine/scene/Node.h"
#include "engine/ui/Widget.h"

namespace eng::ui {

Node* Helper::findNodeByName(Node* root, const std::string& name)
{
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    return root->findDescendantByName(name);
}

void Helper::doLayout(Node* root)
{
    if (!root) return;
    // Copy: placing a widget may resize it, never re-parent it, but stay safe.
    auto children = root->getChildren();
    for (Node* c : children) {
        if (auto* w = dynamic_cast<Widget*>(c)) w->applyLayoutParameter();
        doLayout(c);
    }
}

} // namespace eng::ui
