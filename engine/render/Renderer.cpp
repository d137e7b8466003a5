/*
 * Drawing is queued as small commands and turned into OpenGL calls later: the add functions append
 * a Command to the queue on top of _queueStack and its payload to _quads, _points or _customs, and
 * execute() walks a queue in z order. Quads or points that share state collect in a pending batch,
 * which drawBatch() sends when the state changes, when outside code is about to run or when the
 * target switches. A group is a queue of its own, reached through a GROUP command in its parent.
 * Until initGL() has succeeded, render() draws nothing and merely empties the queues.
 */
#include "engine/render/Renderer.h"

#include "engine/base/Log.h"
#include "engine/render/Framebuffer.h"
#include "engine/render/GL.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace eng {

namespace {
// At four vertices a quad this gives 16384 * 4 = 65536, so the last quad uses vertices 65532 to
// 65535, the highest a uint16_t can name. One quad more would wrap round to vertex 0.
constexpr size_t kMaxQuadsPerBatch = 16384; // 16-bit indices
} // namespace

// The pointer is kept for needStencil(), so the framebuffer has to live as long as it is the
// screen. Its names are read here once: a twin it gains later goes unseen until the next call.
// Null stands for framebuffer 0, without a twin.
void Renderer::setScreen(const Framebuffer* screen)
{
    _screenFramebuffer = screen;
    _screen = screen ? screen->getName() : 0;
    _screenTwin = screen && screen->hasStencilTwin() ? screen->getStencilName() : 0;
    _screenOnTwin = false;
}

void Renderer::setViewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

void Renderer::beginTarget(const Framebuffer& target)
{
    // The pending batch belongs to the target still bound and has to reach it before the binding
    // and the viewport change.
    flush();
    TargetLevel level;
    level.plain = target.getName();
    level.twin = target.hasStencilTwin() ? target.getStencilName() : 0;
    // This may be the twin of the outer target or of the screen. endTarget() goes back to exactly
    // that name, so a clip open outside keeps its stencil buffer.
    level.previous = Framebuffer::boundName();
    glGetIntegerv(GL_VIEWPORT, level.viewport);
    _targets.push_back(level);
    target.bind();
    glViewport(0, 0, target.getWidth(), target.getHeight());
    // isPixelExact() works from a cached viewport, which is now the wrong one.
    _viewportKnown = false;
    _clips->pushTarget();
}

void Renderer::endTarget()
{
    if (_targets.empty()) {
        logError("Renderer: a target ends that was not begun");
        return;
    }
    // Sent while the inner target is still bound; after the lines below these quads would land in
    // the outer one.
    flush();
    TargetLevel level = _targets.back();
    _targets.pop_back();
    glBindFramebuffer(GL_FRAMEBUFFER, level.previous);
    glViewport(level.viewport[0], level.viewport[1], level.viewport[2], level.viewport[3]);
    _viewportKnown = false;
    _clips->popTarget();
}

// Moves drawing to the framebuffer twin that has a stencil buffer, at most once per target. Inside
// a begun target only that target's own level counts, and without a twin the binding stays as it
// is.
void Renderer::needStencil()
{
    if (!_targets.empty()) {
        TargetLevel& level = _targets.back();
        if (level.twin && !level.onTwin) {
            glBindFramebuffer(GL_FRAMEBUFFER, level.twin);
            level.onTwin = true;
        }
        return;
    }
    // The screen moves only when it is really what is bound: a framebuffer bound by other code,
    // without beginTarget(), is left alone.
    if (_screenTwin && !_screenOnTwin && Framebuffer::boundName() == _screen) {
        _screenFramebuffer->holdDepthStencil();
        glBindFramebuffer(GL_FRAMEBUFFER, _screenTwin);
        _screenOnTwin = true;
    }
}

// The way back from needStencil() for the screen, which has no endTarget() to restore it. The flag
// falls in either case, but the binding changes only if the twin is still bound.
void Renderer::dropScreenStencil()
{
    if (!_screenOnTwin) return;
    _screenOnTwin = false;
    if (Framebuffer::boundName() == _screenTwin) glBindFramebuffer(GL_FRAMEBUFFER, _screen);
}

// Queue 0 is the root and has a mark of its own, so _marks and _queues share their indices. The
// first projection is a placeholder that keeps _projections.back() valid before a real one is
// pushed.
Renderer::Renderer() : _clips(std::make_unique<ClipStack>(*this))
{
    _queues.emplace_back();
    _marks.emplace_back();
    _queueStack.push_back(0);
    _projections.push_back(ortho(0, 1, 0, 1));
}

// Deleting the buffers needs the GL context they were made in to be current.
Renderer::~Renderer()
{
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_ibo) glDeleteBuffers(1, &_ibo);
}

// Does its work once. After a failure _ready stays false, so a later call tries again. A missing
// _texturedWhite is no failure, since addTextureQuad() checks for it and does without.
bool Renderer::initGL()
{
    if (_ready) return true;
    GLProgramCache::getInstance()->loadDefaultGLPrograms();
    _textured = GLProgramCache::getInstance()->getGLProgram(GLProgram::POSITION_TEXTURE_COLOR);
    _colored = GLProgramCache::getInstance()->getGLProgram(GLProgram::POSITION_COLOR);
    _texturedWhite = GLProgramCache::getInstance()->getGLProgram(GLProgram::POSITION_TEXTURE);
    if (!_textured || !_colored) {
        logError("Renderer: default programs are missing");
        return false;
    }
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_ibo);
    // The index pattern is the same for each batch, so it is uploaded once and a batch sends
    // vertices only. Quad 1 has base 4 and gets 4, 5, 6 and 7, 6, 5: two triangles sharing the
    // edge between its second and third vertices.
    std::vector<uint16_t> indices(kMaxQuadsPerBatch * 6);
    for (size_t i = 0; i < kMaxQuadsPerBatch; ++i) {
        auto base = static_cast<uint16_t>(i * 4);
        uint16_t* idx = &indices[i * 6];
        idx[0] = base;
        idx[1] = static_cast<uint16_t>(base + 1);
        idx[2] = static_cast<uint16_t>(base + 2);
        idx[3] = static_cast<uint16_t>(base + 3);
        idx[4] = static_cast<uint16_t>(base + 2);
        idx[5] = static_cast<uint16_t>(base + 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    glEnable(GL_BLEND);
    // With no depth test, what covers what is decided by draw order alone, which execute() takes
    // from z.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
#if defined(__GLIBC__)
    // Mesa's software GL takes fresh memory for every texture switch in a frame
    // and frees it all when the frame is drawn. glibc would give that heap top
    // back to the kernel each frame and fault it in again on the next, which
    // makes a texture switch cost five times what the GL itself needs.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    _ready = true;
    return true;
}

void Renderer::giveBackFreedMemory()
{
#if defined(__GLIBC__)
    // Hands free heap memory back at once, which the raised trim threshold set in initGL()
    // otherwise puts off.
    malloc_trim(0);
#endif
}

Mat4 Renderer::ortho(float l, float r, float b, float t)
{
    Mat4 m{};
    m[0] = 2.f / (r - l);
    m[5] = 2.f / (t - b);
    m[10] = -1.f;
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[15] = 1.f;
    return m;
}

// The projection on top when a batch is drawn is the one that applies, not the one on top when its
// quads were queued.
void Renderer::pushProjection(const Mat4& m) { _projections.push_back(m); }

void Renderer::popProjection()
{
    // The bottom entry stays, because the drawing code reads back() without a check.
    if (_projections.size() > 1) _projections.pop_back();
}

// Takes effect when a quad is queued, not when it is drawn. A null program leaves quads of that
// kind with their own. While an override is in force, addTextureQuad() takes none of its shortcuts
// and addPointSprite() queues quads.
void Renderer::pushProgramOverride(GLProgram* textured, GLProgram* colored)
{
    _overrides.push_back({textured, colored});
}

void Renderer::popProgramOverride()
{
    if (!_overrides.empty()) _overrides.pop_back();
}

// Numbers the uniform values a program has right now, so that a change made later does not reach
// quads already queued. Numbers count from 1, as 0 means no uniforms: the first set is number 1
// and sits at _uniformSets[0].
uint32_t Renderer::uniformSetFor(GLProgram* program)
{
    if (!program || program->getUniformValues().empty()) return 0;
    auto it = _lastUniformSet.find(program);
    // An unchanged stamp means unchanged values, so quads queued in a row share one set and can
    // share a batch.
    if (it != _lastUniformSet.end() && it->second.stamp == program->getUniformStamp()) return it->second.set;
    _uniformSets.push_back(program->getUniformValues());
    auto set = static_cast<uint32_t>(_uniformSets.size());
    _lastUniformSet[program] = {program->getUniformStamp(), set};
    return set;
}

void Renderer::addQuad(const Quad& q, unsigned textureName, GLProgram* program, const BlendFunc& blend, float globalZ)
{
    // The kind of quad picks the override: texture name 0 means a coloured quad.
    if (!_overrides.empty()) {
        GLProgram* o = textureName ? _overrides.back().textured : _overrides.back().colored;
        if (o) program = o;
    }
    if (!program) program = textureName ? _textured : _colored;
    Command c;
    c.kind = Command::QUAD;
    c.z = globalZ;
    // Commands carry an index rather than the quad, so sorting moves little data and the reference
    // stays good while _quads grows.
    c.index = static_cast<uint32_t>(_quads.size());
    c.texture = textureName;
    c.program = program;
    c.stamp = program ? program->getUniformStamp() : 0;
    c.uniforms = uniformSetFor(program);
    c.blend = blend;
    _quads.push_back(q);
    _queues[static_cast<size_t>(_queueStack.back())].push_back(c);
}

// Transforms the four corners one by one, so a turned or skewed rectangle keeps its shape. The
// colour goes in as given, without the multiplication by alpha that addTextureQuad() may do.
void Renderer::addColorQuad(const AffineTransform& t, const Rect& local, const Color4B& color, const BlendFunc& blend,
                            float globalZ)
{
    Quad q;
    Vec2 bl = t.apply({local.getMinX(), local.getMinY()});
    Vec2 br = t.apply({local.getMaxX(), local.getMinY()});
    Vec2 tl = t.apply({local.getMinX(), local.getMaxY()});
    Vec2 tr = t.apply({local.getMaxX(), local.getMaxY()});
    q.bl = {bl.x, bl.y, color.r, color.g, color.b, color.a, 0, 0};
    q.br = {br.x, br.y, color.r, color.g, color.b, color.a, 0, 0};
    q.tl = {tl.x, tl.y, color.r, color.g, color.b, color.a, 0, 0};
    q.tr = {tr.x, tr.y, color.r, color.g, color.b, color.a, 0, 0};
    addQuad(q, 0, nullptr, blend, globalZ);
}

namespace {

// Whether a fully transparent (all zero, premultiplied) source pixel leaves the
// target as it was under this blend.
bool clearSourceKeepsTarget(const BlendFunc& b)
{
    bool srcScalesToZero = b.src == GL_ONE || b.src == GL_SRC_ALPHA || b.src == GL_ZERO;
    // For a source of all zeros the first term is 0, and target * (1 - 0) or target * 1 is the
    // target again. A destination factor of GL_ZERO would wipe the pixel instead, so margins drawn
    // that way have to stay.
    return srcScalesToZero && (b.dst == GL_ONE_MINUS_SRC_ALPHA || b.dst == GL_ONE);
}

} // namespace

// Cuts texRect down to the visible part and local by the same fractions. With 0..100 of the
// picture on a node 200 wide and visible pixels at 20..60, texRect becomes 19..61 and local
// 38..122. False means nothing shows and the quad can be dropped; true may also mean that nothing
// was changed.
bool Renderer::trimToVisible(const Texture2D* texture, bool flipX, bool flipY, Rect& local, Rect& texRect)
{
    float tw = static_cast<float>(texture->getPixelsWide());
    float th = static_cast<float>(texture->getPixelsHigh());
    if (texRect.size.width <= 0 || texRect.size.height <= 0 || texRect.getMinX() < 0 || texRect.getMinY() < 0 ||
        texRect.getMaxX() > tw || texRect.getMaxY() > th)
        return true; // wrapping or empty: left as it is
    const Rect& v = texture->getVisibleRect();
    // One pixel of margin: a linear sample beyond it reads transparent pixels only.
    float x0 = std::max(texRect.getMinX(), v.getMinX() - 1), x1 = std::min(texRect.getMaxX(), v.getMaxX() + 1);
    float y0 = std::max(texRect.getMinY(), v.getMinY() - 1), y1 = std::min(texRect.getMaxY(), v.getMaxY() + 1);
    if (v.size.width <= 0 || v.size.height <= 0 || x1 <= x0 || y1 <= y0) return false;
    if (x0 == texRect.getMinX() && x1 == texRect.getMaxX() && y0 == texRect.getMinY() && y1 == texRect.getMaxY())
        return true;
    // Fractions of the picture's width from its left and of its height from its top.
    float fx0 = (x0 - texRect.getMinX()) / texRect.size.width, fx1 = (x1 - texRect.getMinX()) / texRect.size.width;
    float fy0 = (y0 - texRect.getMinY()) / texRect.size.height, fy1 = (y1 - texRect.getMinY()) / texRect.size.height;
    if (flipX) {
        // Mirrors the fractions: 0.19..0.61 becomes 0.39..0.81. Swapping first keeps fx0 the
        // smaller one, so the width below stays positive.
        std::swap(fx0, fx1);
        fx0 = 1 - fx0;
        fx1 = 1 - fx1;
    }
    // The picture's top is the node's top unless flipped.
    if (!flipY) {
        // Local y runs upwards and picture rows downwards, so rows 0.1 to 0.4 from the top lie 0.6
        // to 0.9 from the bottom.
        std::swap(fy0, fy1);
        fy0 = 1 - fy0;
        fy1 = 1 - fy1;
    }
    float lw = local.size.width, lh = local.size.height;
    local = Rect(local.getMinX() + fx0 * lw, local.getMinY() + fy0 * lh, (fx1 - fx0) * lw, (fy1 - fy0) * lh);
    texRect = Rect(x0, y0, x1 - x0, y1 - y0);
    return true;
}

// Looks for the cheapest way to the same pixels: trim the empty margins, then draw an opaque
// picture unblended, or split a partly opaque one into an unblended inside and a blended rim, or
// else queue one blended quad.
void Renderer::addTextureQuad(const AffineTransform& t, const Rect& visibleLocal, const Texture2D* texture,
                              const Rect& visibleTexRect, bool flipX, bool flipY, const Color4B& color,
                              const BlendFunc& blend, GLProgram* program, float globalZ)
{
    if (!texture) return;
    Rect local = visibleLocal, texRect = visibleTexRect;
    // The shortcuts below reason about what the standard textured program outputs. Another program
    // could give a transparent texel a colour or an opaque one some transparency, so it gets the
    // plain path.
    bool plain = _overrides.empty() && (!program || program == _textured);
    // The fully transparent margins of a picture change no pixel: only the part
    // that shows is drawn (the software GL pays for every blended pixel).
    if (plain && !texture->hasMipmaps() && clearSourceKeepsTarget(blend) &&
        !trimToVisible(texture, flipX, flipY, local, texRect))
        return;
    Color4B c = color;
    if (texture->hasPremultipliedAlpha()) {
        // Integer arithmetic that rounds down: 200 at alpha 128 gives 25600 / 255 = 100. Alpha
        // itself is left alone, so all three channels are scaled by the same value.
        c.r = static_cast<uint8_t>(c.r * c.a / 255);
        c.g = static_cast<uint8_t>(c.g * c.a / 255);
        c.b = static_cast<uint8_t>(c.b * c.a / 255);
    }
    // Untinted and unfaded, the colour would only multiply by one: the program
    // without it gives the same pixels for less work a pixel.
    if (plain && c == Color4B(255, 255, 255, 255) && _texturedWhite) program = _texturedWhite;
    TexturePiece piece{t, local, texRect, flipX, flipY, c, texture->getName(), program, globalZ,
                       static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh())};
    // An opaque picture drawn opaque replaces what is under it: no blending
    // needed (same pixels, colour and alpha), and the software GL fills much faster.
    bool overBlend = blend == BlendFunc::ALPHA_PREMULTIPLIED || blend == BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Only the alpha of the colour matters here, not its tint: a tinted opaque picture still hides
    // what is under it.
    bool drawnOpaque = color.a == 255 && plain && overBlend;
    if (drawnOpaque && texture->isOpaque()) {
        addTexturePiece(piece, texRect, BlendFunc::DISABLE);
        return;
    }
    // A large opaque inside of a picture drawn upright goes unblended too, its
    // rim blended around it; upright, the pieces' shared edges are exact.
    Rect inside = texture->getOpaqueRect();
    constexpr float kFlat = 1e-6f, kLeastPixels = 128 * 128;
    if (drawnOpaque && !texture->hasMipmaps() && inside.size.width > 2 && std::fabs(t.b) <= kFlat &&
        std::fabs(t.c) <= kFlat) {
        // One pixel in from its edges a linear sample reads opaque pixels only.
        float x0 = std::max(texRect.getMinX(), inside.getMinX() + 1), x1 = std::min(texRect.getMaxX(), inside.getMaxX() - 1);
        float y0 = std::max(texRect.getMinY(), inside.getMinY() + 1), y1 = std::min(texRect.getMaxY(), inside.getMaxY() - 1);
        // The area of the inside once drawn: picture pixels scaled to node size, then by the
        // transform. An inside of 198 by 198 at a scale of 0.5 counts 198 * 198 * 0.25 = 9801,
        // below the 16384 asked for, so that picture stays one blended quad.
        float pixels = std::fabs(t.a * t.d) * (x1 - x0) * (y1 - y0) * (local.size.width / texRect.size.width) *
                       (local.size.height / texRect.size.height);
        if (x1 > x0 && y1 > y0 && pixels >= kLeastPixels) {
            // These lines cut the picture into three columns and three rows, with the inside in
            // the middle cell. Where the inside reaches an edge of texRect two lines coincide, and
            // rim() skips the empty strip.
            const float xs[4] = {texRect.getMinX(), x0, x1, texRect.getMaxX()};
            const float ys[4] = {texRect.getMinY(), y0, y1, texRect.getMaxY()};
            auto rim = [&](int i0, int i1, int j0, int j1) {
                if (xs[i1] > xs[i0] && ys[j1] > ys[j0])
                    addTexturePiece(piece, Rect(xs[i0], ys[j0], xs[i1] - xs[i0], ys[j1] - ys[j0]), blend);
            };
            // The top and bottom strips take the full width and the side strips only the middle
            // rows, so no pixel is blended twice. The strips share one blend and come in a row, so
            // the inside costs a single change of state.
            rim(0, 3, 0, 1); // above the inside (in picture rows)
            rim(0, 1, 1, 2);
            rim(2, 3, 1, 2);
            rim(0, 3, 2, 3);
            addTexturePiece(piece, Rect(x0, y0, x1 - x0, y1 - y0), BlendFunc::DISABLE);
            return;
        }
    }
    addTexturePiece(piece, texRect, blend);
}

// Queues the share of p.local that shows `part` of p.texRect. With texRect x 10..110 on a node
// 0..50, the part 60..110 lands on 25..50, or on 0..25 when flipped. `part` has to lie within
// p.texRect, which must not be empty.
void Renderer::addTexturePiece(const TexturePiece& p, const Rect& part, const BlendFunc& blend)
{
    // Node x and y of a picture x and y, the same number for every piece's shared edge.
    auto nodeX = [&p](float x) {
        float f = (x - p.texRect.getMinX()) / p.texRect.size.width;
        return p.local.getMinX() + (p.flipX ? 1 - f : f) * p.local.size.width;
    };
    auto nodeY = [&p](float y) {
        // Picture rows run down from the node's top unless flipped.
        float f = (y - p.texRect.getMinY()) / p.texRect.size.height;
        return p.local.getMinY() + (p.flipY ? f : 1 - f) * p.local.size.height;
    };
    // A flip puts the right edge of the part on the left of the node, so the ends are exchanged
    // here to keep xl left of xr. The texture coordinates are swapped to match further down.
    float xl = nodeX(p.flipX ? part.getMaxX() : part.getMinX()), xr = nodeX(p.flipX ? part.getMinX() : part.getMaxX());
    float yb = nodeY(p.flipY ? part.getMinY() : part.getMaxY()), yt = nodeY(p.flipY ? part.getMaxY() : part.getMinY());
    // Image rows start at the top, so texture v grows downwards on screen.
    float u0 = part.getMinX() / p.texWide, u1 = part.getMaxX() / p.texWide;
    float vTop = part.getMinY() / p.texHigh, vBottom = part.getMaxY() / p.texHigh;
    if (p.flipX) std::swap(u0, u1);
    if (p.flipY) std::swap(vTop, vBottom);
    Vec2 bl = p.t.apply({xl, yb});
    Vec2 br = p.t.apply({xr, yb});
    Vec2 tl = p.t.apply({xl, yt});
    Vec2 tr = p.t.apply({xr, yt});
    const Color4B& c = p.color;
    Quad q;
    q.bl = {bl.x, bl.y, c.r, c.g, c.b, c.a, u0, vBottom};
    q.br = {br.x, br.y, c.r, c.g, c.b, c.a, u1, vBottom};
    q.tl = {tl.x, tl.y, c.r, c.g, c.b, c.a, u0, vTop};
    q.tr = {tr.x, tr.y, c.r, c.g, c.b, c.a, u1, vTop};
    addQuad(q, p.textureName, p.program, blend, p.z);
    // addQuad() has just appended to this same queue, so back() is its command. The texture size
    // is what lets batchQuad() test for a pixel-exact quad; a zero width skips that test.
    Command& added = _queues[static_cast<size_t>(_queueStack.back())].back();
    added.texWide = static_cast<uint16_t>(p.texWide);
    added.texHigh = static_cast<uint16_t>(p.texHigh);
}

void Renderer::addPointSprite(const Vec2& centre, float size, const Color4B& color, unsigned textureName,
                              const BlendFunc& blend, float globalZ)
{
    // Written as !(size > 0) so that a NaN is caught along with zero and negative sizes, none of
    // which draws anything.
    if (!_overrides.empty() || !(size > 0)) {
        // A stencil pass draws through its own programs: an ordinary quad.
        Point p{centre.x, centre.y, color.r, color.g, color.b, color.a, size, 0};
        if (size > 0) addQuad(quadOf(p), textureName, nullptr, blend, globalZ);
        return;
    }
    Command c;
    c.kind = Command::POINT;
    c.z = globalZ;
    c.index = static_cast<uint32_t>(_points.size());
    c.texture = textureName;
    // Points carry no program: drawPoints() chooses one at draw time, and may turn the points back
    // into quads.
    c.program = nullptr;
    c.stamp = 0;
    c.uniforms = 0;
    c.blend = blend;
    _points.push_back({centre.x, centre.y, color.r, color.g, color.b, color.a, size, 0});
    _queues[static_cast<size_t>(_queueStack.back())].push_back(c);
}

// The square around the point's centre: size 8 at (10, 10) spans 6 to 14 both ways. v is 0 at the
// top, as gl_PointCoord has it, so a point and its quad show the picture the same way up.
Quad Renderer::quadOf(const Point& p)
{
    float h = p.size / 2;
    Quad q;
    q.bl = {p.x - h, p.y - h, p.r, p.g, p.b, p.a, 0, 1};
    q.br = {p.x + h, p.y - h, p.r, p.g, p.b, p.a, 1, 1};
    q.tl = {p.x - h, p.y + h, p.r, p.g, p.b, p.a, 0, 0};
    q.tr = {p.x + h, p.y + h, p.r, p.g, p.b, p.a, 1, 0};
    return q;
}

// The function runs later, at its place in z order, so whatever it refers to has to live until
// then. If the renderer is not ready, the queues are emptied without running it.
void Renderer::addCustom(float globalZ, std::function<void()> fn)
{
    Command c{};
    c.kind = Command::CUSTOM;
    c.z = globalZ;
    c.index = static_cast<uint32_t>(_customs.size());
    _customs.push_back(std::move(fn));
    _queues[static_cast<size_t>(_queueStack.back())].push_back(c);
}

// Opens a queue that the parent draws as one step at globalZ; z values inside order the commands
// only within the group. The mark keeps the list lengths of this moment, to which
// popGroupAndRender() can cut back.
void Renderer::pushGroup(float globalZ)
{
    Command c{};
    c.kind = Command::GROUP;
    c.z = globalZ;
    // Read before _queues grows, so it is the number the new queue is about to get.
    c.index = static_cast<uint32_t>(_queues.size());
    _queues[static_cast<size_t>(_queueStack.back())].push_back(c);
    _queues.emplace_back();
    _marks.push_back({_quads.size(), _customs.size(), _uniformSets.size(), _points.size()});
    _queueStack.push_back(static_cast<int>(c.index));
}

void Renderer::popGroup()
{
    // The root queue is never popped, so the add functions always have a queue to write to.
    if (_queueStack.size() > 1) _queueStack.pop_back();
}

// Draws the open group at once instead of leaving it to the next render(), then removes its traces
// from the queues. The commands queued before it in the parent stay there, still undrawn.
void Renderer::popGroupAndRender()
{
    if (_queueStack.size() <= 1) {
        logError("Renderer::popGroupAndRender: no group is open");
        return;
    }
    int group = _queueStack.back();
    _queueStack.pop_back();
    if (_ready) {
        // While this is above zero, a render() called from a command of the group only sends the
        // batch and leaves the queues alone.
        ++_executing;
        drawBatch();
        _viewportKnown = false;
        execute(group);
        flush();
        --_executing;
    }
    // Everything queued since the group opened is the group's own (groups nest
    // strictly), so it is the tail of every list and the parent's last command.
    std::vector<Command>& parent = _queues[static_cast<size_t>(_queueStack.back())];
    // Without this the parent would still point to a queue that is dropped below.
    if (!parent.empty() && parent.back().kind == Command::GROUP && parent.back().index == static_cast<uint32_t>(group))
        parent.pop_back();
    // Cuts the lists back to their lengths at pushGroup(): with 40 quads then and 10 added since,
    // _quads returns to 40. Quads that drawPoints() appended meanwhile go the same way.
    Mark m = _marks[static_cast<size_t>(group)];
    _queues.resize(static_cast<size_t>(group));
    _marks.resize(static_cast<size_t>(group));
    _quads.resize(m.quads);
    _points.resize(m.points);
    _customs.resize(m.customs);
    if (_uniformSets.size() > m.uniformSets) {
        _uniformSets.resize(m.uniformSets);
        // Remembered numbers may now point past the end of _uniformSets. If the group added no set
        // they are all still good, and the cache stays.
        _lastUniformSet.clear();
    }
}

// Leaves only the root open, so groups not yet popped are closed too. _uniformSets and
// _lastUniformSet have to go together, since the second holds numbers into the first.
void Renderer::clearQueues()
{
    // The root queue keeps its storage: the next frame queues about as much.
    _queues.resize(1);
    _queues[0].clear();
    _marks.assign(1, {});
    _queueStack.assign(1, 0);
    _quads.clear();
    _points.clear();
    _customs.clear();
    _uniformSets.clear();
    _lastUniformSet.clear();
}

// Draws the root queue and then empties everything, also when GL is not ready, so that commands do
// not pile up from frame to frame.
void Renderer::render()
{
    if (_executing) {
        // Game code may ask for a render right after a render texture ended, even
        // from inside a custom command; the queues being drawn are not touched.
        drawBatch();
        return;
    }
    if (_ready) {
        ++_executing;
        // setViewport() and outside code change the viewport without touching the cached copy, so
        // it is read afresh.
        _viewportKnown = false;
        execute(0);
        flush();
        --_executing;
        if (!_clips->empty()) {
            logError("Renderer: a frame ended with clips still open; they are dropped");
            _clips->reset();
        }
    }
    clearQueues();
}

// An upright rectangle becomes a plain clip rectangle. A turned one takes three commands: open the
// stencil, draw the rectangle, declare it drawn. They share one z and rely on the stable sort in
// execute() to stay in that order.
void Renderer::addClipRect(float globalZ, const AffineTransform& model, const Rect& local)
{
    constexpr float kFlat = 1e-6f;
    if (std::fabs(model.b) <= kFlat && std::fabs(model.c) <= kFlat) {
        Rect world = model.applyToRect(local);
        // The rectangle is captured by value, because the command runs long after this function
        // has returned.
        addCustom(globalZ, [this, world] { _clips->pushRect(world); });
        return;
    }
    // Turned: the rectangle itself is the stencil.
    addCustom(globalZ, [this] {
        bool warned = false;
        _clips->pushStencil(false, warned);
    });
    addColorQuad(model, local, Color4B(255, 255, 255, 255), BlendFunc::DISABLE, globalZ);
    addCustom(globalZ, [this] { _clips->stencilDrawn(); });
}

// Needs a z no lower than that of the clipped content and has to be queued after it; otherwise
// sorting would end the clip too early.
void Renderer::addClipEnd(float globalZ)
{
    addCustom(globalZ, [this] { _clips->pop(); });
}

// Draws immediately rather than queueing, so its place in the frame is wherever it is called, for
// instance in a custom command. xyuv holds four floats a vertex and `first` counts vertices: first
// = 3 skips 12 floats.
void Renderer::drawTriangles(GLProgram* program, const std::array<unsigned, 3>& textures, const BlendFunc& blend,
                             const float* xyuv, size_t first, size_t count)
{
    if (!_ready || !program || !xyuv || count == 0) return;
    // Quads batched earlier have to land underneath these triangles.
    drawBatch();
    program->use();
    program->setProjection(_projections.back().data());
    program->applyUniforms();
    // Counts down so that unit 0 comes last. A texture name of 0 leaves the unit with what it
    // already had.
    for (int unit = 2; unit >= 0; --unit) {
        if (!textures[static_cast<size_t>(unit)]) continue;
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, textures[static_cast<size_t>(unit)]);
    }
    glActiveTexture(GL_TEXTURE0);
    applyBlend(blend);
    // With no buffer bound the pointers below are addresses in client memory; with _vbo still
    // bound, GL would take them for offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // These vertices carry no colour, and an enabled array would still read through the pointer
    // set by an earlier batch. The batch functions enable it again.
    glDisableVertexAttribArray(GLProgram::COLOR);
    glEnableVertexAttribArray(GLProgram::POSITION);
    glEnableVertexAttribArray(GLProgram::TEX_COORD);
    const GLsizei stride = 4 * sizeof(float);
    glVertexAttribPointer(GLProgram::POSITION, 2, GL_FLOAT, GL_FALSE, stride, xyuv);
    glVertexAttribPointer(GLProgram::TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride, xyuv + 2);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    ++_drawCalls;
}

// Puts one queue into z order and feeds it to the batches, calling itself for groups. The last
// batch stays pending on return, so the caller has to flush or carry on adding to it.
void Renderer::execute(int queueIndex)
{
    const std::vector<Command>& source = _queues[static_cast<size_t>(queueIndex)];
    bool sorted = true, quadsOnly = true;
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i].kind != Command::QUAD) quadsOnly = false;
        if (i > 0 && source[i].z < source[i - 1].z) sorted = false;
    }
    if (sorted && quadsOnly) {
        // Nothing here runs outside code, so nothing can queue meanwhile: no copy needed.
        for (const Command& c : source) batchQuad(c);
        return;
    }
    // Sort a copy: commands executed below may queue more (a render texture drawn mid-frame).
    // The copies reuse one vector per nesting level across frames.
    if (_sortScratch.size() <= _executeDepth) _sortScratch.emplace_back();
    std::vector<Command>& queue = _sortScratch[_executeDepth];
    queue.assign(source.begin(), source.end());
    // Counts the level for as long as this call runs, so a nested execute() takes the next scratch
    // vector instead of overwriting the one being walked. The destructor counts down on every way
    // out.
    struct Depth {
        size_t& depth;
        explicit Depth(size_t& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } nested(_executeDepth);
    // Stable, so commands of equal z keep the order they were queued in: z values 0, 1, 0 run as
    // first, third, second.
    if (!sorted)
        std::stable_sort(queue.begin(), queue.end(), [](const Command& a, const Command& b) { return a.z < b.z; });
    for (const Command& c : queue) {
        switch (c.kind) {
        case Command::QUAD:
            batchQuad(c);
            break;
        case Command::POINT:
            batchPoint(c);
            break;
        case Command::CUSTOM:
            // Outside code may draw or change the target, so everything before it in order has to
            // be on the target first.
            drawBatch();
            _viewportKnown = false; // the command may bind another target
            _customs[c.index]();
            _viewportKnown = false;
            // Makes the cached blend differ from the ones in use, so the next applyBlend() sets GL
            // again instead of trusting its memory.
            _currentBlend = BlendFunc{0, 0}; // the command may have changed GL state
            break;
        case Command::GROUP:
            drawBatch();
            execute(static_cast<int>(c.index));
            break;
        }
    }
}

// Whether the texels fall one to one on target pixels. A linear sample would then read exactly one
// texel, so the cheaper nearest filter gives the same picture.
bool Renderer::isPixelExact(const Quad& q, const Command& c)
{
    const Mat4& m = _projections.back();
    if (m[1] != 0.f || m[4] != 0.f) return false;
    if (q.bl.x != q.tl.x || q.br.x != q.tr.x || q.bl.y != q.br.y || q.tl.y != q.tr.y) return false;
    if (!_viewportKnown) {
        glGetIntegerv(GL_VIEWPORT, _viewport);
        _viewportKnown = true;
    }
    // Scale and offset from quad coordinates to window pixels. With a projection of 0..800 on a
    // viewport 800 wide, sx is 0.0025 * 800 / 2 = 1 and ox is 0: a picture 64 wide at x = 100
    // covers 100..164 and passes, while at 100.5 it does not.
    float sx = m[0] * static_cast<float>(_viewport[2]) / 2, sy = m[5] * static_cast<float>(_viewport[3]) / 2;
    float ox = (m[12] + 1) * static_cast<float>(_viewport[2]) / 2 + static_cast<float>(_viewport[0]);
    float oy = (m[13] + 1) * static_cast<float>(_viewport[3]) / 2 + static_cast<float>(_viewport[1]);
    constexpr float kNear = 1e-3f;
    auto whole = [](float v) { return std::fabs(v - std::round(v)) <= kNear; };
    float x0 = sx * q.bl.x + ox, x1 = sx * q.br.x + ox, y0 = sy * q.bl.y + oy, y1 = sy * q.tl.y + oy;
    float w = static_cast<float>(c.texWide), h = static_cast<float>(c.texHigh);
    float u0 = q.bl.u * w, u1 = q.br.u * w, v0 = q.bl.v * h, v1 = q.tl.v * h;
    return whole(x0) && whole(x1) && whole(y0) && whole(y1) && whole(u0) && whole(u1) && whole(v0) && whole(v1) &&
           std::fabs(std::fabs(x1 - x0) - std::fabs(u1 - u0)) <= kNear &&
           std::fabs(std::fabs(y1 - y0) - std::fabs(v1 - v0)) <= kNear;
}

bool Renderer::isOffTarget(const Quad& q) const
{
    const Mat4& m = _projections.back();
    // Starting at 2 and -2 is enough, as only the edges at -1 and 1 matter. With all corners at x
    // = 5, minX stays 2 and is above 1; with all at -5, maxX stays -2 and is below -1.
    float minX = 2, maxX = -2, minY = 2, maxY = -2;
    for (const Vertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
        // There is no division by w, so the projection has to be one that leaves w at 1, as
        // ortho() does.
        float nx = m[0] * v->x + m[4] * v->y + m[12];
        float ny = m[1] * v->x + m[5] * v->y + m[13];
        minX = std::min(minX, nx);
        maxX = std::max(maxX, nx);
        minY = std::min(minY, ny);
        maxY = std::max(maxY, ny);
    }
    // Only what lies wholly beyond an edge; a quad touching the target is drawn.
    return maxX < -1.f || minX > 1.f || maxY < -1.f || minY > 1.f;
}

// Whether a clear to one colour would do the work of this quad. m is passed in because the
// projection the quad will be drawn with need not be the one on top now.
bool Renderer::coversTargetOpaque(const Command& c, const Mat4& m, Color4F& color) const
{
    if (c.kind != Command::QUAD || c.texture != 0 || c.program != _colored || c.uniforms != 0) return false;
    if (c.blend != BlendFunc::ALPHA_NON_PREMULTIPLIED && c.blend != BlendFunc::ALPHA_PREMULTIPLIED &&
        c.blend != BlendFunc::DISABLE)
        return false;
    const Quad& q = _quads[c.index];
    for (const Vertex* v : {&q.br, &q.tl, &q.tr})
        if (v->r != q.bl.r || v->g != q.bl.g || v->b != q.bl.b || v->a != q.bl.a) return false;
    // At full alpha the blends accepted above come to source * 1 + target * 0, a plain overwrite
    // just like a clear.
    if (q.bl.a != 255) return false;
    // An upright rectangle reaching past every edge of the target.
    if (q.bl.x != q.tl.x || q.br.x != q.tr.x || q.bl.y != q.br.y || q.tl.y != q.tr.y) return false;
    if (m[1] != 0.f || m[4] != 0.f) return false;
    float x0 = m[0] * q.bl.x + m[12], x1 = m[0] * q.br.x + m[12];
    float y0 = m[5] * q.bl.y + m[13], y1 = m[5] * q.tl.y + m[13];
    if (std::min(x0, x1) > -1.f || std::max(x0, x1) < 1.f || std::min(y0, y1) > -1.f || std::max(y0, y1) < 1.f)
        return false;
    // Written only on success: renderFrame() passes in its own clear colour and relies on it
    // staying as it was otherwise.
    color = Color4F(q.bl.r / 255.f, q.bl.g / 255.f, q.bl.b / 255.f, 1.f);
    return true;
}

// Clears the bound target, draws the frame and leaves the stencil twin. When the first thing drawn
// would be an opaque full-size quad, its colour goes into the clear and the quad is skipped, which
// saves filling every pixel twice.
void Renderer::renderFrame(const Color4F& clearColor, bool foldFirstQuad)
{
    // No clear in these cases: nothing could be drawn after it, or it would wipe the frame being
    // drawn.
    if (!_ready || _executing) {
        render();
        return;
    }
    Color4F color = clearColor;
    std::vector<Command>& root = _queues[0];
    if (foldFirstQuad && !root.empty()) {
        // The first command once sorted: the lowest z, queued first among equals.
        size_t first = 0;
        // The strict comparison keeps the earliest of equal z, just as the stable sort will: z
        // values 0, -1, -1 give index 1.
        for (size_t i = 1; i < root.size(); ++i)
            if (root[i].z < root[first].z) first = i;
        if (coversTargetOpaque(root[first], _projections.back(), color)) {
            // The command stays in the queue, so indices do not shift; batchQuad() passes over it.
            root[first].folded = true;
            ++_foldedQuads;
        }
    }
    clear(color, false);
    render();
    dropScreenStencil();
}

// The same saving for an open group that begins with a custom command. On true the quad will not
// be drawn, so the caller has to clear the target to clearColor; on false clearColor is untouched.
bool Renderer::foldIntoGroupClear(const Rect& target, Color4F& clearColor)
{
    if (_queueStack.size() <= 1) return false;
    std::vector<Command>& group = _queues[static_cast<size_t>(_queueStack.back())];
    if (group.size() < 2 || group[0].kind != Command::CUSTOM) return false;
    size_t first = 1;
    for (size_t i = 2; i < group.size(); ++i)
        if (group[i].z < group[first].z) first = i;
    // Nothing but the binding command may come before the quad.
    if (group[first].z < group[0].z) return false;
    // Built from the target's own rectangle, because _projections.back() at this point need not be
    // the projection the group is drawn with.
    Mat4 m = ortho(target.getMinX(), target.getMaxX(), target.getMinY(), target.getMaxY());
    if (!coversTargetOpaque(group[first], m, clearColor)) return false;
    group[first].folded = true;
    ++_foldedQuads;
    return true;
}

// Adds the quad to the pending batch, sending the batch first if any state differs or it is full.
// Points are sent before that, so points and quads are not pending together and the draw order
// holds.
void Renderer::batchQuad(const Command& c)
{
    if (!_pointBatch.empty()) drawPoints();
    if (c.folded) return;
    if (isOffTarget(_quads[c.index])) {
        ++_culledQuads;
        return;
    }
    // The filter is set on the whole texture for a draw call, so pixel-exact and other quads of
    // one texture cannot share a batch.
    bool nearest = c.texWide && isPixelExact(_quads[c.index], c);
    bool same = _batchQuads > 0 && c.texture == _batchTexture && c.program == _batchProgram &&
                c.stamp == _batchStamp && c.uniforms == _batchUniforms && c.blend == _batchBlend &&
                nearest == _batchNearest &&
                _batchQuads < kMaxQuadsPerBatch;
    if (!same) {
        drawBatch();
        _batchTexture = c.texture;
        _batchProgram = c.program;
        _batchStamp = c.stamp;
        _batchUniforms = c.uniforms;
        _batchBlend = c.blend;
        _batchNearest = nearest;
    }
    // Quads queued one after another are drawn straight from where they were
    // queued; only a batch whose quads came apart in sorting is gathered.
    if (_batchQuads == 0) {
        _batchFirst = c.index;
    } else if (!_batchGathered && c.index != _batchFirst + _batchQuads) {
        // With quads 5 and 6 batched, quad 9 is not the expected 5 + 2 = 7: the two are copied to
        // _batch and 9 is appended. A culled or folded quad in between leaves the same kind of
        // gap.
        auto first = _quads.begin() + static_cast<long>(_batchFirst);
        _batch.assign(first, first + static_cast<long>(_batchQuads));
        _batchGathered = true;
    }
    if (_batchGathered) _batch.push_back(_quads[c.index]);
    ++_batchQuads;
}

// The counterpart of batchQuad(): pending quads go out first, and the points themselves when
// texture or blend change.
void Renderer::batchPoint(const Command& c)
{
    if (_batchQuads > 0) drawBatch();
    if (!_pointBatch.empty() && (c.texture != _pointTexture || c.blend != _pointBlend || _pointBatch.size() >= 65535))
        drawPoints();
    const Point& p = _points[c.index];
    if (isOffTarget(quadOf(p))) {
        ++_culledQuads;
        return;
    }
    _pointTexture = c.texture;
    _pointBlend = c.blend;
    _pointBatch.push_back(p);
}

void Renderer::flush() { drawBatch(); }

void Renderer::applyBlend(const BlendFunc& b)
{
    if (b == _currentBlend) return;
    _currentBlend = b;
    // Source * 1 + target * 0 is a plain overwrite, which GL does without blending.
    if (b.src == GL_ONE && b.dst == GL_ZERO) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // Straight-alpha blending would square the alpha written into a render texture;
    // the alpha channel composites "over" instead, so captures keep true coverage.
    GLenum alphaSrc = b.src == GL_SRC_ALPHA ? GL_ONE : b.src;
    // Half-covered paint (alpha 0.5) on a transparent target should leave 0.5. With GL_SRC_ALPHA
    // for the alpha channel as well it would leave 0.5 * 0.5 = 0.25.
    glBlendFuncSeparate(b.src, b.dst, alphaSrc, b.dst);
}

namespace {

const char* kPointProgramKey = "PositionPointSprite";

// The size of a point travels in the x of the texture coordinate, an attribute a point has no
// other use for.
const char* kPointVertex = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVP;
varying vec4 v_color;
void main()
{
    gl_Position = u_MVP * vec4(a_position, 0.0, 1.0);
    gl_PointSize = a_texCoord.x;
    v_color = a_color;
}
)";

const char* kPointFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_color;
uniform sampler2D u_texture;
void main()
{
    gl_FragColor = texture2D(u_texture, gl_PointCoord) * v_color;
}
)";

} // namespace

// Sends the pending points as GL points, one vertex each, or as quads through batchQuad() where
// points cannot show the same thing.
void Renderer::drawPoints()
{
    if (_pointBatch.empty()) return;
    std::vector<Point> points;
    // Emptied before anything else, because the fallback calls batchQuad() and drawBatch(), which
    // both come back here when points are pending.
    points.swap(_pointBatch);
    GLProgramCache* cache = GLProgramCache::getInstance();
    _pointProgram = cache->getGLProgram(kPointProgramKey);
    if (!_pointProgram && !_pointsTried) {
        _pointProgram = GLProgram::createWithSources(kPointVertex, kPointFragment);
        if (_pointProgram) cache->addGLProgram(_pointProgram, kPointProgramKey);
        else _pointsTried = true; // quads it is, for good
        GLfloat range[2] = {1, 1};
        glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
        _maxPointSize = range[1];
    }
    // Point sizes are in window pixels: the projection and viewport must scale
    // both axes alike and leave the squares upright.
    const Mat4& m = _projections.back();
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    float sx = m[0] * static_cast<float>(vp[2]) / 2, sy = m[5] * static_cast<float>(vp[3]) / 2;
    // GL points are upright squares, so unequal scales, a turned projection or a mirrored x rule
    // them out, as does a missing texture. The scales may differ by one part in ten thousand.
    bool asPoints = _pointProgram && _pointTexture && m[1] == 0.f && m[4] == 0.f && sx > 0 &&
                    std::fabs(sx - sy) <= 1e-4f * sx;
    if (asPoints)
        for (Point& p : points) {
            // Keeps the size before scaling, in case a later point is too large. With a scale of 2
            // and a limit of 256, sizes 10 and 300 become 20 and 600; the second fails, and both
            // are drawn as quads from 10 and 300.
            p.unused = p.size;
            p.size *= sx;
            if (p.size > _maxPointSize) {
                asPoints = false;
                break;
            }
        }
    if (!asPoints) {
        for (Point& p : points) {
            // Points the loop above did not reach still have 0 here and a size that was never
            // scaled.
            if (p.unused > 0) p.size = p.unused;
            Quad q = quadOf(p);
            size_t first = _quads.size();
            // Appended to _quads because batchQuad() works by index. The new quads lie side by
            // side, so they can be drawn without gathering, and they go when the lists are next
            // cut back.
            _quads.push_back(q);
            Command c{};
            c.kind = Command::QUAD;
            c.index = static_cast<uint32_t>(first);
            c.texture = _pointTexture;
            c.program = _pointTexture ? _textured : _colored;
            c.blend = _pointBlend;
            batchQuad(c);
        }
        drawBatch();
        return;
    }
    _pointProgram->use();
    _pointProgram->setProjection(m.data());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _pointTexture);
    applyBlend(_pointBlend);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(Point)), points.data(),
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(GLProgram::POSITION);
    glVertexAttribPointer(GLProgram::POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(Point),
                          reinterpret_cast<void*>(offsetof(Point, x)));
    glEnableVertexAttribArray(GLProgram::COLOR);
    glVertexAttribPointer(GLProgram::COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Point),
                          reinterpret_cast<void*>(offsetof(Point, r)));
    glEnableVertexAttribArray(GLProgram::TEX_COORD);
    // Reads the two floats that start at size, which the vertex shader sees as a_texCoord; only
    // the first is used.
    glVertexAttribPointer(GLProgram::TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(Point),
                          reinterpret_cast<void*>(offsetof(Point, size)));
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points.size()));
    ++_drawCalls;
    _drawnQuads += static_cast<unsigned>(points.size());
    _pointSprites += static_cast<unsigned>(points.size());
    // Returns the vector's storage to the member for the next points; the contents are spent.
    _pointBatch.swap(points);
    _pointBatch.clear();
}

// Sends whatever is pending and leaves both batches empty; with nothing pending it makes no GL
// call, so it can be called freely before a change of state.
void Renderer::drawBatch()
{
    drawPoints();
    if (_batchQuads == 0) return;
    GLProgram* prog = _batchProgram ? _batchProgram : (_batchTexture ? _textured : _colored);
    prog->use();
    prog->setProjection(_projections.back().data());
    // Set numbers count from 1, with 0 for none.
    if (_batchUniforms) prog->applyUniforms(_uniformSets[_batchUniforms - 1]);
    GLint minFilter = 0, magFilter = 0;
    if (_batchTexture) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, _batchTexture);
        if (_batchNearest) {
            // The filters belong to the texture, which other draws use too, so the old values are
            // read here and put back after the draw.
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
            if (minFilter != GL_NEAREST) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            if (magFilter != GL_NEAREST) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
    }
    applyBlend(_batchBlend);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    static_assert(sizeof(Quad) == 4 * sizeof(Vertex), "quads are uploaded as vertex arrays");
    // Points straight into _quads when the batch is one unbroken run; nothing may append to that
    // list before the upload on the next line.
    const Quad* quads = _batchGathered ? _batch.data() : &_quads[_batchFirst];
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_batchQuads * sizeof(Quad)), quads, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glEnableVertexAttribArray(GLProgram::POSITION);
    glVertexAttribPointer(GLProgram::POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(GLProgram::COLOR);
    glVertexAttribPointer(GLProgram::COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, r)));
    glEnableVertexAttribArray(GLProgram::TEX_COORD);
    glVertexAttribPointer(GLProgram::TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_batchQuads * 6), GL_UNSIGNED_SHORT, nullptr);
    if (_batchTexture && _batchNearest) {
        _nearestQuads += static_cast<unsigned>(_batchQuads);
        if (minFilter != GL_NEAREST) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        if (magFilter != GL_NEAREST) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    }
    ++_drawCalls;
    _drawnQuads += static_cast<unsigned>(_batchQuads);
    // A count of zero is what marks the batch as empty: batchQuad() checks it first, so the
    // texture, program and blend left over are not compared.
    _batchQuads = 0;
    _batchGathered = false;
    _batch.clear();
}

// Acts on the framebuffer bound now. glClear obeys the scissor and the write masks, and this
// function sets neither, so the caller has to have them right.
void Renderer::clear(const Color4F& c, bool depthStencil)
{
    glClearColor(c.r, c.g, c.b, c.a);
    GLbitfield bits = GL_COLOR_BUFFER_BIT;
    if (depthStencil) {
        glClearDepthf(1.f);
        glClearStencil(0);
        bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    glClear(bits);
}

} // namespace eng
