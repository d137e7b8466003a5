// What the nail studio and its design editor share: the praise voices, and the
// icon lists of their item grids (loading an icon folder, holding a list alive
// for a delayed icon hop).
#pragma once

#include "engine/Engine.h"

#include <memory>
#include <string>
#include <vector>

namespace nailstudio {

// The seven praise voices, one of which plays at random after a pick.
const std::vector<std::string>& praiseVoices();

// Sprites of "<folder>/1.png" ... "<folder>/<n>.png", n the folder's picture
// count; pictures that do not load are skipped.
std::vector<eng::Sprite*> loadIcons(const std::string& folder);

// The same list with a reference on each icon, dropped with the last copy.
std::shared_ptr<const std::vector<eng::Sprite*>> retainIcons(const std::vector<eng::Sprite*>& icons);

} // namespace nailstudio
