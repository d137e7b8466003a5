// The ".atlas" text file that goes with a skeleton: where each named region
// lies in which page image. docs/formats-animation.md gives the layout:
//
//   page: buildings.png
//   region: roof
//     xy: 0, 0
//     size: 120, 60
#pragma once

#include "engine/base/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {

struct AtlasPage {
    std::string image;        // as written
    std::string resolvedPath; // next to the atlas file or through the search paths; "" when found nowhere
};

struct AtlasRegion {
    std::string name;
    size_t page = 0;
    Rect rect; // in page pixels, origin at the top left
};

struct SkeletonAtlas {
    std::string file;
    std::vector<AtlasPage> pages;
    std::vector<AtlasRegion> regions;

    const AtlasRegion* findRegion(const std::string& name) const;
};

// Null (logged with fileName) when the text holds no usable region; bad lines are logged and skipped.
std::shared_ptr<SkeletonAtlas> parseSkeletonAtlas(const std::string& text, const std::string& fileName);

} // namespace eng
