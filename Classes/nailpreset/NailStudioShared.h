// What the nail studio and its design editor share: the praise voices, the
// icon lists of their item grids (loading an icon folder, holding a list alive
// for a delayed icon hop), and the buttons down the right edge.
#pragma once

#include "engine/Engine.h"
#include "engine/ui/Button.h"

#include <functional>

#include <memory>
#include <string>
#include <vector>

class CFLayer;

namespace nailstudio {

// The seven praise voices, one of which plays at random after a pick.
const std::vector<std::string>& praiseVoices();

// Sprites of "<folder>/1.png" ... "<folder>/<n>.png", n the folder's picture
// count; pictures that do not load are skipped.
std::vector<eng::Sprite*> loadIcons(const std::string& folder);

// The same list with a reference on each icon, dropped with the last copy.
std::shared_ptr<const std::vector<eng::Sprite*>> retainIcons(const std::vector<eng::Sprite*>& icons);

// A button from the picture, named, on the UI layer of the screen with its top
// its own height plus `below` points under the top edge, 10 points from the
// right edge; null when the picture does not load.
eng::ui::Button* addRightEdgeButton(CFLayer* screen, const char* file, const char* name, float below,
                                    std::function<void(eng::Ref*, eng::ui::Widget::TouchEventType)> handler);

} // namespace nailstudio
