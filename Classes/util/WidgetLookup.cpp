/*
 * Attaches one touch handler to matching widgets below a root, depth first; the root itself gets
 * none.
 */
#include "Classes/util/WidgetLookup.h"

#include "engine/ui/Button.h"

namespace widgetlookup {

void setHandlers(eng::Node* root, const eng::ui::Widget::TouchCallback& handler, bool buttonsOnly)
{
    if (!root) return;
    for (eng::Node* child : root->getChildren()) {
        // With buttonsOnly a plain widget yields null here, so its children are still searched.
        auto* widget = buttonsOnly ? dynamic_cast<eng::ui::Widget*>(dynamic_cast<eng::ui::Button*>(child))
                                   : dynamic_cast<eng::ui::Widget*>(child);
        if (widget) widget->addTouchEventListener(handler);
        else setHandlers(child, handler, buttonsOnly);
    }
}

} // namespace widgetlookup
