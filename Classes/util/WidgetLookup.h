#pragma once

#include "engine/ui/Helper.h"
#include "engine/ui/Widget.h"

#include <string>

// Widget lookups by name shared by the helper singletons: the casts come in the
// order of the utility singleton, so a widget of another type still gets the handler.
namespace widgetlookup {

inline eng::ui::Widget* findWidget(eng::Node* root, const std::string& name,
                                   const eng::ui::Widget::TouchCallback& handler)
{
    if (!root) return nullptr;
    auto* widget = dynamic_cast<eng::ui::Widget*>(eng::ui::Helper::findNodeByName(root, name));
    if (widget && handler) widget->addTouchEventListener(handler);
    return widget;
}

template <typename T>
T* findAs(eng::Node* root, const std::string& name, const eng::ui::Widget::TouchCallback& handler)
{
    return dynamic_cast<T*>(findWidget(root, name, handler));
}

// Gives the handler to every widget below root (the first widget met on a branch ends it);
// with buttonsOnly, only buttons take it.
void setHandlers(eng::Node* root, const eng::ui::Widget::TouchCallback& handler, bool buttonsOnly);

} // namespace widgetlookup
