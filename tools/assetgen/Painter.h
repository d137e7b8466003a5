// Draws an image entry of a manifest with cairo and encodes it as PNG, or as JPEG for a ".jpg" path.
#pragma once

#include "tools/assetgen/Manifest.h"

#include <cstdint>
#include <vector>

namespace assetgen {

// Throws ManifestError on a bad layer.
std::vector<uint8_t> paintImage(const Job& job);

} // namespace assetgen
