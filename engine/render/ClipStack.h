// The one stack of clips everything drawn goes through: clipping nodes,
// clipping panels and the kit's grids alike.
//
// A rectangle that stays axis-aligned on the target clips with the scissor;
// a stencil picture (or a rotated rectangle) clips with the stencil buffer,
// one bit per nested stencil clip, up to 8. A clip lets through only what
// every enclosing clip lets through, whichever kind each one is, and a pop
// gives back exactly the clip that enclosed it.
//
// The stack changes while the frame's commands run: the renderer's
// addClipRect / addClipEnd (and the clipping node's stencil commands) queue
// the calls at their place in the draw order. Drawing into a render texture
// opens a fresh level (pushTarget): clips on screen do not reach into it, and
// the outer clips come back with popTarget.
#pragma once

#include "engine/base/Types.h"

#include <vector>

namespace eng {

class Renderer;

class ClipStack {
public:
    explicit ClipStack(Renderer& renderer) : _renderer(renderer) {}

    // `world` is in the units of the projection in force (the scissor box
    // is taken through it and the viewport).
    void pushRect(const Rect& world);
    // Stencil clip: pushStencil, draw the stencil (colour writes are off; a
    // fragment that is drawn marks the clip's area, or unmarks it when
    // inverted), stencilDrawn, draw the clipped content, pop. `warned` holds
    // whether this clip already logged that it cannot clip.
    void pushStencil(bool inverted, bool& warned);
    void stencilDrawn();
    void pop();

    void pushTarget();
    void popTarget();

    // Drops every clip (a frame that ended with clips still open).
    void reset();
    bool empty() const { return _entries.empty(); }
    // Stencil bits taken on the current target.
    int stencilLayers() const;

private:
    struct Entry {
        enum Kind { SCISSOR, STENCIL, TARGET } kind;
        int box[4] = {0, 0, 0, 0}; // scissor: window pixels, already cut by the enclosing scissor
        bool active = false;       // stencil: it has a bit and clips
        bool drawn = false;        // stencil: its mask is complete
        bool inverted = false;
        int layer = 0;
    };
    const Entry* innermost(Entry::Kind kind) const;
    void apply();

    Renderer& _renderer;
    std::vector<Entry> _entries;
    bool _scissorOn = false;
    bool _stencilOn = false;
};

} // namespace eng
