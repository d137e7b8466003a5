// The sprite cases and the speed each must reach against its reference path.
#pragma once

namespace bench {

enum class Reference { SDL, SingleDraw };

struct SpriteCase {
    int size;  // sprite side in pixels
    int count; // sprites per frame
    Reference reference;
    double minRatio; // our sprites per second over the reference's
    double minParticlesVsSdl; // particles (point sprites) per second over SDL2's sprites; 0: no target
};

inline constexpr SpriteCase kSpriteCases[] = {
    {4, 10000, Reference::SingleDraw, 0.9, 2.0}, // bound by the work per draw, like particles
    {32, 10000, Reference::SingleDraw, 0.9, 0},  // bound by fill
};

} // namespace bench
