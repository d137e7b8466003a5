// The renderer: nodes queue draw commands while the tree is visited; render()
// sorts them by global z-order (stable) and draws them, joining consecutive
// quads that share texture, program, uniforms and blend into one draw call.
//
// Groups are nested queues sorted on their own (render textures and clipping
// use them); custom commands run GL code at their place in the order.
//
// A quad keeps the uniform values its program had when it was queued, so two
// nodes may share a program with different uniforms in one frame.
#pragma once

#include "engine/base/Types.h"
#include "engine/render/ClipStack.h"
#include "engine/render/GLProgram.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace eng {

class Framebuffer;
class Texture2D;

struct Vertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};

// Corners: bottom-left, bottom-right, top-left, top-right.
struct Quad {
    Vertex bl, br, tl, tr;
};

using Mat4 = std::array<float, 16>;

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool initGL();
    // Gives the heap's free pages back to the system. The frames keep freed
    // memory for the next frame (see initGL); a scene change, when a whole
    // scene's memory has just been freed, is where it is worth returning.
    static void giveBackFreedMemory();
    bool isReady() const { return _ready; }

    // textureName 0 draws with the colour-only program unless one is given.
    void addQuad(const Quad& q, unsigned textureName, GLProgram* program, const BlendFunc& blend, float globalZ);
    void addColorQuad(const AffineTransform& t, const Rect& local, const Color4B& color, const BlendFunc& blend,
                      float globalZ);
    // texRect is in texture pixels; color is applied premultiplied when the texture is.
    void addTextureQuad(const AffineTransform& t, const Rect& local, const Texture2D* texture, const Rect& texRect,
                        bool flipX, bool flipY, const Color4B& color, const BlendFunc& blend, GLProgram* program,
                        float globalZ);
    // A square of `size` points centred on `centre` (already in world space),
    // showing the whole texture upright in one colour: what a small unrotated
    // particle is. Drawn as a GL point sprite (one vertex instead of four) when
    // the target shows it square and the size fits the GL's points; as a quad
    // otherwise. Same pixels either way.
    void addPointSprite(const Vec2& centre, float size, const Color4B& color, unsigned textureName,
                        const BlendFunc& blend, float globalZ);
    void addCustom(float globalZ, std::function<void()> fn);
    void pushGroup(float globalZ);
    void popGroup();
    // Closes the group opened last and draws it at once, then forgets its commands.
    // Render textures end with it: their pixels must be there when end() returns,
    // whether they are drawn from game code between frames or while a frame is built.
    void popGroupAndRender();
    bool isInGroup() const { return _queueStack.size() > 1; }

    // While set, queued quads draw with these programs instead of their own
    // (a clipping stencil draws through the alpha test).
    void pushProgramOverride(GLProgram* textured, GLProgram* colored);
    void popProgramOverride();

    // Draws everything queued, then empties the queues. Called while a draw is
    // already running (from a custom command) it only flushes the pending batch.
    void render();
    // Forgets everything queued without drawing it.
    void discard() { clearQueues(); }
    // Draws the pending batch now (custom commands call this before touching GL state).
    void flush();

    void pushProjection(const Mat4& m);
    void popProjection();
    const Mat4& getProjection() const { return _projections.back(); }
    static Mat4 ortho(float left, float right, float bottom, float top);

    void clear(const Color4F& c, bool depthStencil);

    // A whole frame onto the current target: clears the colour (only: clips clear
    // the stencil bits they take, and nothing tests depth), then render(). When
    // the queued frame starts with an opaque plain-colour quad covering the whole
    // target and `foldFirstQuad` holds (the viewport covers the target), that
    // quad becomes the clear colour instead of being drawn: same pixels, one
    // full-screen fill less.
    void renderFrame(const Color4F& clearColor, bool foldFirstQuad);
    // The same for the group opened last, whose first command is the custom
    // command that binds and clears its target (a render texture): when the
    // group's first draw is an opaque plain quad covering `target` (in the
    // group's own units), `clearColor` becomes its colour and the quad is not
    // drawn. True when it folded.
    bool foldIntoGroupClear(const Rect& target, Color4F& clearColor);

    // Queues a clip to `local` seen through `model` (scissor while the transform
    // keeps it axis-aligned, stencil otherwise), and the end of the clip opened
    // last. Both take their place in the draw order at globalZ.
    void addClipRect(float globalZ, const AffineTransform& model, const Rect& local);
    void addClipEnd(float globalZ);
    // The clips in force while the commands run (custom commands may push their own).
    ClipStack& clips() { return *_clips; }

    // A draw of one's own, from a custom command: triangles of interleaved
    // (x, y, u, v) floats, `first` and `count` in vertices, with `program`
    // (its uniforms as set now, the projection in force), `textures` bound to
    // units 0, 1, 2 (0: unit left alone) and `blend`.
    void drawTriangles(GLProgram* program, const std::array<unsigned, 3>& textures, const BlendFunc& blend,
                       const float* xyuv, size_t first, size_t count);

    // Where the screen's frames go: the headless view's framebuffer, or null
    // for the window's own.
    void setScreen(const Framebuffer* screen);
    static void setViewport(int x, int y, int width, int height);
    // Draws go into `target` until endTarget, with a viewport of its size and
    // a fresh level of clips (see ClipStack::pushTarget); endTarget puts back
    // the framebuffer, viewport and clips that were there. They pair up and nest.
    void beginTarget(const Framebuffer& target);
    void endTarget();
    bool isInTarget() const { return !_targets.empty(); }
    // A stencil clip is about to be drawn into the bound framebuffer: one
    // with a stencil twin switches to it, a target until it ends, the screen
    // until the frame ends.
    void needStencil();

    // Quads wholly outside the target are never drawn; they count as culled.
    unsigned getDrawCalls() const { return _drawCalls; }
    unsigned getDrawnQuads() const { return _drawnQuads; }
    unsigned getCulledQuads() const { return _culledQuads; }
    unsigned getFoldedQuads() const { return _foldedQuads; }
    // Of the drawn quads, those drawn as point sprites.
    unsigned getPointSprites() const { return _pointSprites; }
    // Of the drawn quads, those sampled nearest (one texture pixel to one target pixel).
    unsigned getNearestQuads() const { return _nearestQuads; }
    void resetStats() { _drawCalls = _drawnQuads = _culledQuads = _foldedQuads = _pointSprites = _nearestQuads = 0; }

private:
    struct Command {
        enum Kind : uint8_t { QUAD, CUSTOM, GROUP, POINT } kind;
        bool folded = false; // drawn by the clear
        float z;
        uint32_t index; // into _quads, _customs or _queues
        unsigned texture;
        uint16_t texWide = 0, texHigh = 0; // a picture's: its quad may sample nearest
        GLProgram* program;
        unsigned stamp;
        uint32_t uniforms; // 1 + index into _uniformSets; 0: none
        BlendFunc blend;
    };
    // Where a group's own entries start, so popGroupAndRender can drop them.
    struct Mark {
        size_t quads = 0, customs = 0, uniformSets = 0, points = 0;
    };
    struct Point {
        float x, y;
        uint8_t r, g, b, a;
        float size, unused;
    };
    struct Override {
        GLProgram* textured;
        GLProgram* colored;
    };
    struct UniformSetRef {
        unsigned stamp;
        uint32_t set;
    };

    // A picture on its way into quads: the whole of it, and how it lies.
    struct TexturePiece {
        const AffineTransform& t;
        Rect local, texRect;
        bool flipX, flipY;
        Color4B color; // premultiplied as the texture is
        unsigned textureName;
        GLProgram* program;
        float z;
        float texWide, texHigh;
    };
    // Queues the part `part` (texture pixels, inside texRect) of the picture.
    void addTexturePiece(const TexturePiece& p, const Rect& part, const BlendFunc& blend);

    void execute(int queue);
    void batchQuad(const Command& c);
    void batchPoint(const Command& c);
    void drawPoints();
    static Quad quadOf(const Point& p);
    bool isOffTarget(const Quad& q) const;
    // Upright, one texture pixel to one target pixel, on pixel edges: linear
    // sampling reads each pixel's own texel, so nearest gives the same pixels.
    bool isPixelExact(const Quad& q, const Command& c);
    // Cuts local and texRect down to the texture's visible part; false when none of it shows.
    static bool trimToVisible(const Texture2D* texture, bool flipX, bool flipY, Rect& local, Rect& texRect);
    bool coversTargetOpaque(const Command& c, const Mat4& projection, Color4F& color) const;
    void drawBatch();
    void applyBlend(const BlendFunc& b);
    uint32_t uniformSetFor(GLProgram* program);
    void clearQueues();
    void dropScreenStencil();

    // A framebuffer drawn into, and what to put back when it ends.
    struct TargetLevel {
        unsigned plain = 0, twin = 0, previous = 0;
        int viewport[4] = {0, 0, 0, 0};
        bool onTwin = false;
    };
    std::vector<TargetLevel> _targets;
    unsigned _screen = 0, _screenTwin = 0;
    const Framebuffer* _screenFramebuffer = nullptr;
    bool _screenOnTwin = false;

    std::vector<std::vector<Command>> _queues;
    // Sorted copies being executed, one per nesting level; a deque keeps outer levels in place.
    std::deque<std::vector<Command>> _sortScratch;
    size_t _executeDepth = 0;
    std::vector<Mark> _marks; // one per queue
    std::vector<int> _queueStack;
    std::vector<Quad> _quads;
    std::vector<Point> _points;
    std::vector<Point> _pointBatch;
    unsigned _pointTexture = 0;
    BlendFunc _pointBlend;
    GLProgram* _pointProgram = nullptr;
    float _maxPointSize = 1;
    bool _pointsTried = false;
    // A deque: a running custom command may queue more without moving itself.
    std::deque<std::function<void()>> _customs;
    std::vector<Mat4> _projections;
    std::vector<Override> _overrides;
    std::vector<GLProgram::UniformValues> _uniformSets;
    std::unordered_map<const GLProgram*, UniformSetRef> _lastUniformSet;

    // The pending batch: _batchQuads quads from _quads[_batchFirst] on, or gathered into _batch.
    size_t _batchFirst = 0, _batchQuads = 0;
    bool _batchGathered = false;
    std::vector<Quad> _batch;
    unsigned _batchTexture = 0;
    GLProgram* _batchProgram = nullptr;
    unsigned _batchStamp = 0;
    uint32_t _batchUniforms = 0;
    BlendFunc _batchBlend;
    bool _batchNearest = false;
    bool _viewportKnown = false;
    int _viewport[4] = {0, 0, 0, 0};
    BlendFunc _currentBlend{0, 0};

    unsigned _vbo = 0, _ibo = 0;
    bool _ready = false;
    int _executing = 0;
    std::unique_ptr<ClipStack> _clips;
    unsigned _drawCalls = 0, _drawnQuads = 0, _culledQuads = 0, _foldedQuads = 0, _pointSprites = 0, _nearestQuads = 0;
    GLProgram* _textured = nullptr;
    GLProgram* _colored = nullptr;
    GLProgram* _texturedWhite = nullptr; // textured, without the vertex colour
};

} // namespace eng
