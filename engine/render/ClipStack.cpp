/*
 * Keeps a stack of scissor boxes, stencil clips and target markers, and turns the part above the
 * innermost marker into GL state. The push and pop calls first flush the renderer, so quads
 * already queued are drawn under the old clip; then they change _entries and call apply, which
 * works the state out afresh from the stack. _scissorOn and _stencilOn remember which tests apply
 * last enabled, so code that switches either test elsewhere has to put it back.
 */
#include "engine/render/ClipStack.h"

#include "engine/base/Log.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

constexpr int kMaxStencilLayers = 8;

// Rounds to the nearest pixel edge. The clamp also keeps later sums in range: two edges differ by
// at most 2e8, which fits an int. NaN and infinities become 0.
int toPixel(float v)
{
    // Far off-screen rectangles still convert to ints safely.
    v = std::isfinite(v) ? std::clamp(v, -1e8f, 1e8f) : 0.f;
    return static_cast<int>(std::lround(v));
}

} // namespace

// Searches from the top and stops at a target marker, so clips of an outer target stay out of
// reach. Stencil entries that got no bit are passed over, which leaves the enclosing stencil clip
// in force.
const ClipStack::Entry* ClipStack::innermost(Entry::Kind kind) const
{
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        if (it->kind == Entry::TARGET) return nullptr;
        if (it->kind == kind && (kind != Entry::STENCIL || it->active)) return &*it;
    }
    return nullptr;
}

int ClipStack::stencilLayers() const
{
    const Entry* e = innermost(Entry::STENCIL);
    return e ? e->layer + 1 : 0;
}

void ClipStack::apply()
{
    const Entry* scissor = innermost(Entry::SCISSOR);
    if (scissor) {
        if (!_scissorOn) glEnable(GL_SCISSOR_TEST);
        glScissor(scissor->box[0], scissor->box[1], scissor->box[2], scissor->box[3]);
    } else if (_scissorOn) {
        glDisable(GL_SCISSOR_TEST);
    }
    _scissorOn = scissor != nullptr;

    // An entry's layer is its bit number. For layer 2, bit is 4 and upToHere is 4 | 3 = 7, so a
    // pixel passes when its three lowest bits are set.
    const Entry* stencil = innermost(Entry::STENCIL);
    if (stencil) {
        if (!_stencilOn) glEnable(GL_STENCIL_TEST);
        auto bit = static_cast<GLuint>(1u << stencil->layer);
        if (stencil->drawn) {
            // Pass only where this clip's bit and every enclosing clip's bit are set.
            GLuint upToHere = bit | (bit - 1);
            glStencilMask(0);
            glStencilFunc(GL_EQUAL, static_cast<GLint>(upToHere), upToHere);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        } else {
            // Every stencil fragment that is drawn flips this clip's bit.
            glStencilMask(bit);
            // GL_NEVER fails each fragment, so the first operation of glStencilOp does the
            // marking: REPLACE sets the bit, ZERO clears it. Drawing twice over a pixel changes
            // nothing more.
            glStencilFunc(GL_NEVER, static_cast<GLint>(bit), bit);
            glStencilOp(stencil->inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
        }
    } else if (_stencilOn) {
        glDisable(GL_STENCIL_TEST);
    }
    _stencilOn = stencil != nullptr;
    // A mask being drawn never shows, whether or not its clip has a stencil bit.
    bool hide = false;
    for (auto it = _entries.rbegin(); it != _entries.rend() && it->kind != Entry::TARGET; ++it)
        if (it->kind == Entry::STENCIL && !it->drawn) hide = true;
    GLboolean on = hide ? GL_FALSE : GL_TRUE;
    glColorMask(on, on, on, on);
}

void ClipStack::pushRect(const Rect& world)
{
    _renderer.flush();
    const Mat4& m = _renderer.getProjection();
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    // Takes a point through the projection to -1..1, then into the viewport. With 640 units across
    // a 1280 pixel viewport at 0, x = 100 gives nx = -0.6875 and lands at pixel 200.
    auto toWindow = [&](float x, float y) {
        float nx = m[0] * x + m[4] * y + m[12];
        float ny = m[1] * x + m[5] * y + m[13];
        return Vec2(static_cast<float>(vp[0]) + (nx + 1.f) * 0.5f * static_cast<float>(vp[2]),
                    static_cast<float>(vp[1]) + (ny + 1.f) * 0.5f * static_cast<float>(vp[3]));
    };
    Vec2 a = toWindow(world.getMinX(), world.getMinY());
    Vec2 b = toWindow(world.getMaxX(), world.getMaxY());
    // Pixels whose centres lie inside the rectangle.
    int x0 = toPixel(std::min(a.x, b.x)), x1 = toPixel(std::max(a.x, b.x));
    int y0 = toPixel(std::min(a.y, b.y)), y1 = toPixel(std::max(a.y, b.y));
    // GL has a single scissor box, so the enclosing one is cut in here. Boxes 0..10 and 20..30
    // give x0 = 20 and x1 = 10; the width is then held at 0, since glScissor refuses negative
    // sizes.
    if (const Entry* outer = innermost(Entry::SCISSOR)) {
        x0 = std::max(x0, outer->box[0]);
        y0 = std::max(y0, outer->box[1]);
        x1 = std::min(x1, outer->box[0] + outer->box[2]);
        y1 = std::min(y1, outer->box[1] + outer->box[3]);
    }
    Entry e{Entry::SCISSOR};
    e.box[0] = x0;
    e.box[1] = y0;
    e.box[2] = std::max(0, x1 - x0);
    e.box[3] = std::max(0, y1 - y0);
    _entries.push_back(e);
    apply();
}

void ClipStack::pushStencil(bool inverted, bool& warned)
{
    _renderer.flush();
    // Comes before the query below, because GL_STENCIL_BITS describes the framebuffer bound at
    // that moment.
    _renderer.needStencil();
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    int layer = stencilLayers();
    Entry e{Entry::STENCIL};
    e.inverted = inverted;
    if (bits <= 0) {
        if (!warned) logWarn("ClippingNode: the target has no stencil buffer; the children are drawn unclipped");
        warned = true;
    } else if (layer >= bits || layer >= kMaxStencilLayers) {
        if (!warned) logWarn("ClippingNode: clips nest deeper than the %d stencil bits; this one does not clip", bits);
        warned = true;
    } else {
        e.active = true;
        e.layer = layer;
    }
    // Pushed even without a bit, so that the matching stencilDrawn and pop find their entry.
    _entries.push_back(e);
    if (e.active) {
        // This clip's bit starts "outside" everywhere (inside when inverted).
        auto bit = static_cast<GLuint>(1u << layer);
        // The write mask limits the clear to this clip's bit; the bits of enclosing clips survive.
        glStencilMask(bit);
        glClearStencil(inverted ? 0xFF : 0);
        glClear(GL_STENCIL_BUFFER_BIT);
    }
    apply();
}

void ClipStack::stencilDrawn()
{
    // The mask's queued quads must reach GL while it still writes the stencil; apply then switches
    // to testing.
    _renderer.flush();
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it)
        if (it->kind == Entry::STENCIL && !it->drawn) {
            it->drawn = true;
            break;
        }
    apply();
}

void ClipStack::pop()
{
    _renderer.flush();
    // A target marker is left for popTarget to remove, so an extra pop cannot open the way to the
    // outer target's clips.
    if (_entries.empty() || _entries.back().kind == Entry::TARGET) {
        logError("ClipStack: a clip ends that was not begun on this target");
        return;
    }
    _entries.pop_back();
    apply();
}

void ClipStack::pushTarget()
{
    _renderer.flush();
    _entries.push_back(Entry{Entry::TARGET});
    apply();
}

void ClipStack::popTarget()
{
    _renderer.flush();
    // Clips left open inside the target end with it.
    while (!_entries.empty() && _entries.back().kind != Entry::TARGET) _entries.pop_back();
    if (!_entries.empty()) _entries.pop_back();
    apply();
}

void ClipStack::reset()
{
    if (_entries.empty()) return;
    _entries.clear();
    apply();
}

} // namespace eng
