/*
 * Holds the single platform pointer that the bridges look up.
 */
#include "kit/bridges/PlatformLayer.h"

namespace {
PlatformLayer* s_platform = nullptr;
}

PlatformLayer* PlatformLayer::get() { return s_platform; }

void PlatformLayer::install(PlatformLayer* platform) { s_platform = platform; }
