// Many moving sprites of one texture, drawn three ways on the same headless GL:
// our renderer (scene graph, director, batching), SDL2's own GL ES 2 renderer,
// and a hand-written loop that draws every quad in one glDrawElements, the fill
// limit of this GL. Each path clears a 640x960 frame, moves every sprite, draws
// and waits for the GL with glFinish, so the time is the whole frame's.
//
// 4x4 sprites are bound by the work per draw (like particles), 32x32 by fill.
#include "bench/BenchEnv.h"
#include "bench/SpriteTargets.h"

#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <SDL2/SDL.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::kFrameDt;
using bench::kFrameHeight;
using bench::kFrameWidth;

// ---------------------------------------------------------------------------
// Our renderer

// The same squares queued as a particle system queues its unturned
// particles: one point sprite each, from one node.
class PointField : public eng::Node {
public:
    // Borrowed from the EnginePath that made this node, so that path has to keep the field alive
    // as long as the node can draw. Positions are read from it at draw time, so stepping the field
    // is enough to move the points.
    const bench::SpriteField* field = nullptr;
    unsigned texture = 0;
    float size = 0;
    int count = 0;
    // The transform is ignored: field positions go out as they are, so moving or scaling this node
    // would not move its points.
    void draw(eng::Renderer& r, const eng::AffineTransform&, uint32_t) override
    {
        const eng::Color4B white(255, 255, 255, 255);
        for (int i = 0; i < count; ++i)
            r.addPointSprite(eng::Vec2(field->x(i), field->y(i)), size, white, texture,
                             eng::BlendFunc::ALPHA_PREMULTIPLIED, _globalZOrder);
    }
};

// Runs the sprites through the scene graph and director, either as one Sprite node each or, with
// asParticles, as a single PointField. start may be called again on the same object: it builds a
// new field and scene and puts that scene in place of the running one.
class EnginePath {
public:
    explicit EnginePath(bool asParticles = false) : _asParticles(asParticles) {}

    bool start(int size, int count)
    {
        if (!bench::useEngineContext()) return false;
        eng::Director* d = eng::Director::getInstance();
        eng::Texture2D* tex = bench::makeTexture(size);
        _field = std::make_unique<bench::SpriteField>(count, size);
        eng::Scene* scene = eng::Scene::create();
        if (_asParticles) {
            auto* points = eng::createWith<PointField>();
            points->field = _field.get();
            points->texture = tex->getName();
            points->size = static_cast<float>(size);
            points->count = count;
            scene->addChild(points);
            // Clears only the local count, after the field and the PointField have taken the real
            // one. The sprite loop below then does nothing and _sprites stays empty, so frame
            // moves no nodes either.
            count = 0; // no sprites
        }
        _sprites.clear();
        _sprites.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            eng::Sprite* s = eng::Sprite::createWithTexture(tex);
            s->setPosition(_field->x(i), _field->y(i));
            scene->addChild(s);
            _sprites.push_back(s);
        }
        // runWithScene is for a director with no scene yet; later starts, as in the interleaved
        // benchmark, replace the one left running.
        if (d->getRunningScene()) d->replaceScene(scene);
        else d->runWithScene(scene);
        // A first frame with no time step brings the new scene up and is waited for. The
        // statistics are reset only afterwards, so its draws stay out of draws_per_frame.
        d->mainLoop(0);
        glFinish();
        d->getRenderer()->resetStats();
        return true;
    }

    bool activate() { return bench::useEngineContext(); }

    void frame()
    {
        _field->step(kFrameDt);
        // The sprites keep their own positions, so each is copied over from the field after the
        // step. In particle mode this loop is empty.
        for (size_t i = 0; i < _sprites.size(); ++i) _sprites[i]->setPosition(_field->x(static_cast<int>(i)), _field->y(static_cast<int>(i)));
        // The bench clock and the director get the same step, so both kinds of time move together
        // whatever the frame really took.
        bench::clock().advance(kFrameDt);
        eng::Director::getInstance()->mainLoop(kFrameDt);
        glFinish();
    }

    unsigned drawCalls() const { return eng::Director::getInstance()->getRenderer()->getDrawCalls(); }

    // Drops the borrowed sprite pointers before purgeAll lets go of the scene that holds them. The
    // engine's context must be current for the purge, hence the early return.
    void stop()
    {
        if (!activate()) return;
        _sprites.clear();
        eng::Director::getInstance()->purgeAll();
    }

private:
    bool _asParticles;
    std::unique_ptr<bench::SpriteField> _field;
    std::vector<eng::Sprite*> _sprites; // held by the running scene
};

// Times whole engine frames for one size and count. Set-up and teardown lie outside the timed
// loop.
void BM_SpritesEngine(benchmark::State& state)
{
    EnginePath path;
    if (!path.start(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
        state.SkipWithError("the engine's headless GL does not start");
        return;
    }
    for (auto _ : state) path.frame();
    auto frames = static_cast<double>(state.iterations());
    // Reported as sprites per second: 100 iterations with 1000 sprites count as 100000 items.
    state.SetItemsProcessed(state.iterations() * state.range(1));
    // The renderer's count runs on from the reset in start, so it is divided by the frames: 200
    // draws over 100 iterations give 2.
    state.counters["draws_per_frame"] = frames > 0 ? path.drawCalls() / frames : 0;
    state.counters["lit"] = bench::litFraction();
    path.stop();
}

// ---------------------------------------------------------------------------
// SDL2's renderer: its GL ES 2 back end on the offscreen video driver (EGL)

struct SdlGL {
    // Set before the first attempt, so a failed start is remembered and not tried again by later
    // benchmarks.
    bool tried = false;
    bool ok = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_GLContext context = nullptr;
    // The EGL context behind SDL's renderer, kept so that useSdlContext can ask EGL itself which
    // context is current.
    EGLContext egl = EGL_NO_CONTEXT;
};

// Builds SDL's window and renderer on first use and keeps them for the rest of the process. Each
// early return leaves ok false; it turns true only when both SDL and EGL report a current context.
SdlGL& sdl()
{
    static SdlGL s;
    if (s.tried) return s;
    s.tried = true;
    // The engine starts first, so every path runs in the same process state.
    bench::useEngineContext();
    bench::releaseCurrentContext();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // Linear sampling, as our textures use.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return s;
    // The context attributes only count for windows and contexts made after them, so they come
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    s.window = SDL_CreateWindow("sprites", 0, 0, kFrameWidth, kFrameHeight, SDL_WINDOW_OPENGL);
    if (!s.window) return s;
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED);
    if (!s.renderer) return s;
    SDL_RendererInfo info;
    // The driver hint is a wish, and SDL may pick another back end. Checking the name keeps the
    // benchmark from timing a different renderer under this label.
    if (SDL_GetRendererInfo(s.renderer, &info) != 0 || std::string(info.name) != "opengles2") return s;
    // Read after SDL_CreateRenderer, which makes its own context and leaves it current.
    s.context = SDL_GL_GetCurrentContext();
    s.egl = eglGetCurrentContext();
    s.ok = s.context && s.egl != EGL_NO_CONTEXT;
    return s;
}

// Makes SDL's context current and returns whether EGL agrees. SDL's own record can be out of date,
// because the other paths switch contexts through EGL without telling it.
bool useSdlContext()
{
    SdlGL& s = sdl();
    if (!s.ok) return false;
    // SDL skips a make-current it believes done; drop its context first so the
    // switch back from another path's context really happens.
    SDL_GL_MakeCurrent(s.window, nullptr);
    SDL_GL_MakeCurrent(s.window, s.context);
    return eglGetCurrentContext() == s.egl;
}

// Draws the field with one SDL_RenderCopyF per sprite. The window and renderer are shared through
// sdl(); only the texture and the field belong to this object.
class SdlPath {
public:
    bool start(int size, int count)
    {
        if (!useSdlContext()) return false;
        _count = count;
        SDL_Renderer* r = sdl().renderer;
        // On a little-endian machine this format is R, G, B, A in memory, the byte order the
        // single-draw path uploads as GL_RGBA.
        _texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, size, size);
        if (!_texture) return false;
        std::vector<uint8_t> px = bench::spritePixels(size);
        // The pitch is the length of a row in bytes: a 32 pixel wide sprite has 32 * 4 = 128.
        SDL_UpdateTexture(_texture, nullptr, px.data(), size * 4);
        SDL_SetTextureBlendMode(_texture, SDL_BLENDMODE_BLEND);
        _field = std::make_unique<bench::SpriteField>(count, size);
        return true;
    }

    bool activate() { return useSdlContext(); }

    void frame()
    {
        SDL_Renderer* r = sdl().renderer;
        _field->step(kFrameDt);
        // The field gives centres while SDL wants the top left corner, hence the half side. In a
        // frame 960 high, a 32 pixel sprite centred at y = 100 gets dst.y = 960 - 100 - 16 = 844.
        const float side = static_cast<float>(_field->spriteSize()), half = side * 0.5f;
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (int i = 0; i < _count; ++i) {
            // SDL's y grows downwards.
            SDL_FRect dst{_field->x(i) - half, kFrameHeight - _field->y(i) - half, side, side};
            SDL_RenderCopyF(r, _texture, nullptr, &dst);
        }
        // SDL batches its copies, so presenting is what submits the last of them; glFinish then
        // waits for the work.
        SDL_RenderPresent(r);
        glFinish();
    }

    // Leaves the engine's context current for the benchmarks that follow.
    void stop()
    {
        // The texture belongs to SDL's context, which must be current to destroy it. After a
        // failed start there is no texture and only the switch back to the engine remains.
        if (_texture && activate()) SDL_DestroyTexture(_texture);
        _texture = nullptr;
        bench::useEngineContext();
    }

private:
    int _count = 0;
    SDL_Texture* _texture = nullptr;
    std::unique_ptr<bench::SpriteField> _field;
};

void BM_SpritesSDL(benchmark::State& state)
{
    SdlPath path;
    if (!path.start(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
        state.SkipWithError((std::string("SDL2's GL ES 2 renderer does not start: ") + SDL_GetError()).c_str());
        // A start that failed halfway may have left SDL's context current, so stop runs here too.
        // The error text is read before it, as later SDL calls could change it.
        path.stop();
        return;
    }
    for (auto _ : state) path.frame();
    state.SetItemsProcessed(state.iterations() * state.range(1));
    state.counters["lit"] = bench::litFraction();
    path.stop();
}

// ---------------------------------------------------------------------------
// The single-draw loop: one VBO rebuilt per frame, one glDrawElements

const char* const kVertexShader = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVP;
varying vec4 v_color;
varying vec2 v_texCoord;
void main()
{
    gl_Position = u_MVP * vec4(a_position, 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* const kFragmentShader = R"(
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main()
{
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

// Each quad has four vertices, so 16384 quads use 65536. The last one starts at 16383 * 4 = 65532
// and ends at 65535, the highest value a uint16_t holds.
constexpr int kMaxRawQuads = 16384; // 16-bit indices

// Its own context on the engine's display, so its GL state never meets ours.
struct RawGL {
    // As in SdlGL, one attempt per process: useRawContext sets this before it calls startRaw.
    bool tried = false;
    bool ok = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    // The names are valid only in this context. It has no surface, so fbo with its color
    // renderbuffer is the frame drawn to.
    GLuint fbo = 0, color = 0, program = 0, vbo = 0, ibo = 0;
};

// Returns 0 when the shader does not compile, which startRaw takes as failure.
GLuint compile(GLenum kind, const char* src)
{
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    return ok ? s : 0;
}

// Sets up everything that stays the same between frames: program, uniforms, index buffer,
// attribute layout, blending and viewport. GL keeps this state with the context, so
// SingleDrawPath::frame relies on it without setting it again. The engine's context must come up
// first, since its display is borrowed.
bool startRaw(RawGL& g)
{
    if (!bench::useEngineContext()) return false;
    g.display = eglGetCurrentDisplay();
    const EGLint configAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                  EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint n = 0;
    // A surfaceless display may offer no config; the context then needs none.
    if (!eglChooseConfig(g.display, configAttrs, &config, 1, &n) || n < 1) config = EGL_NO_CONFIG_KHR;
    const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // No share context is given, so textures and buffers of the engine cannot be used here and
    // this path uploads its own.
    g.context = eglCreateContext(g.display, config, EGL_NO_CONTEXT, contextAttrs);
    if (g.context == EGL_NO_CONTEXT) return false;
    if (!eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context)) return false;

    glGenFramebuffers(1, &g.fbo);
    glGenRenderbuffers(1, &g.color);
    glBindRenderbuffer(GL_RENDERBUFFER, g.color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kFrameWidth, kFrameHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.color);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;

    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader), fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) return false;
    g.program = glCreateProgram();
    glAttachShader(g.program, vs);
    glAttachShader(g.program, fs);
    // Attribute locations take effect at link time, so they are bound before glLinkProgram; the
    // pointers below use the same 0, 1 and 2.
    glBindAttribLocation(g.program, 0, "a_position");
    glBindAttribLocation(g.program, 1, "a_color");
    glBindAttribLocation(g.program, 2, "a_texCoord");
    glLinkProgram(g.program);
    GLint linked = 0;
    glGetProgramiv(g.program, GL_LINK_STATUS, &linked);
    // The shaders are still attached, so this only marks them; GL frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!linked) return false;
    glUseProgram(g.program);
    // Maps frame units to clip space with y upwards, as the field counts it: in a frame 640 wide,
    // x = 320 lands on 0 and x = 640 on 1.
    eng::Mat4 mvp = eng::Renderer::ortho(0, kFrameWidth, 0, kFrameHeight);
    glUniformMatrix4fv(glGetUniformLocation(g.program, "u_MVP"), 1, GL_FALSE, mvp.data());
    glUniform1i(glGetUniformLocation(g.program, "u_texture"), 0);

    // The index pattern never changes, so it is built once for the largest count and a frame uses
    // just the front of it.
    std::vector<uint16_t> indices(static_cast<size_t>(kMaxRawQuads) * 6);
    for (size_t i = 0; i < static_cast<size_t>(kMaxRawQuads); ++i) {
        auto base = static_cast<uint16_t>(i * 4);
        uint16_t* idx = &indices[i * 6];
        // Two triangles share the diagonal between vertices 1 and 2. Quad 2 has base 8 and gives
        // 8, 9, 10 and 11, 10, 9.
        idx[0] = base;
        idx[1] = static_cast<uint16_t>(base + 1);
        idx[2] = static_cast<uint16_t>(base + 2);
        idx[3] = static_cast<uint16_t>(base + 3);
        idx[4] = static_cast<uint16_t>(base + 2);
        idx[5] = static_cast<uint16_t>(base + 1);
    }
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    // glVertexAttribPointer records the buffer bound at that moment, so the VBO is bound before
    // the three calls. It stays bound for the glBufferData in frame.
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(eng::Vertex),
                          reinterpret_cast<void*>(offsetof(eng::Vertex, x)));
    glEnableVertexAttribArray(1);
    // GL_TRUE scales the color bytes to 0 to 1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(eng::Vertex),
                          reinterpret_cast<void*>(offsetof(eng::Vertex, r)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(eng::Vertex),
                          reinterpret_cast<void*>(offsetof(eng::Vertex, u)));
    // Premultiplied alpha, as our sprites draw.
    glEnable(GL_BLEND);
    // The color already contains its alpha, so the source factor is one; multiplying by alpha
    // again would darken soft edges.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, kFrameWidth, kFrameHeight);
    glClearColor(0, 0, 0, 1);
    // Errors are sticky until read, so this one check also catches a failed call further up.
    return glGetError() == GL_NO_ERROR;
}

// Starts the shared context on first use and makes it current on each call. The pointer is filled
// in even on failure, so the result has to be checked before drawing.
bool useRawContext(RawGL*& out)
{
    static RawGL g;
    if (!g.tried) {
        g.tried = true;
        g.ok = startRaw(g);
    }
    out = &g;
    return g.ok && eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context);
}

// Writes all quads into one vertex array and draws them with a single call. start has to succeed
// before frame, which uses the context pointer, texture, field and vertex storage without checking
// them.
class SingleDrawPath {
public:
    bool start(int size, int count)
    {
        // The count is tested first, as the index buffer has no entries past kMaxRawQuads; such a
        // start fails without touching GL.
        if (count > kMaxRawQuads || !activate()) return false;
        _count = count;
        std::vector<uint8_t> px = bench::spritePixels(size);
        glGenTextures(1, &_texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, _texture);
        // Only level 0 is uploaded. GL's default minifying filter expects mipmaps and would leave
        // the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        _field = std::make_unique<bench::SpriteField>(count, size);
        // Sized once here and overwritten in place, so a frame allocates nothing for its vertices
        // on the CPU side.
        _vertices.resize(static_cast<size_t>(count) * 4);
        return true;
    }

    bool activate() { return useRawContext(_gl); }

    void frame()
    {
        _field->step(kFrameDt);
        const float half = _field->spriteSize() * 0.5f;
        for (int i = 0; i < _count; ++i) {
            float x0 = _field->x(i) - half, x1 = _field->x(i) + half;
            float y0 = _field->y(i) - half, y1 = _field->y(i) + half;
            eng::Vertex* v = &_vertices[static_cast<size_t>(i) * 4];
            // The order is bottom left, bottom right, top left, top right, as the index pattern
            // expects. The bottom has v = 1, so the first pixel row appears at the top.
            v[0] = {x0, y0, 255, 255, 255, 255, 0, 1};
            v[1] = {x1, y0, 255, 255, 255, 255, 1, 1};
            v[2] = {x0, y1, 255, 255, 255, 255, 0, 0};
            v[3] = {x1, y1, 255, 255, 255, 255, 1, 0};
        }
        glBindFramebuffer(GL_FRAMEBUFFER, _gl->fbo);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glClear(GL_COLOR_BUFFER_BIT);
        // Gives the same buffer a new store each frame. The attribute pointers refer to the buffer
        // by name, so they stay valid.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(eng::Vertex)),
                     _vertices.data(), GL_STREAM_DRAW);
        // With an index buffer bound, nullptr means offset 0 in it. 1000 sprites draw 6000
        // indices.
        glDrawElements(GL_TRIANGLES, _count * 6, GL_UNSIGNED_SHORT, nullptr);
        glFinish();
    }

    // Leaves the engine's context current for the benchmarks that follow.
    void stop()
    {
        // Texture names are per context: deleting with another context current could hit a texture
        // of that one with the same number.
        if (_texture && activate()) glDeleteTextures(1, &_texture);
        _texture = 0;
        bench::useEngineContext();
    }

private:
    RawGL* _gl = nullptr;
    int _count = 0;
    GLuint _texture = 0;
    std::unique_ptr<bench::SpriteField> _field;
    std::vector<eng::Vertex> _vertices;
};

void BM_SpritesSingleDraw(benchmark::State& state)
{
    SingleDrawPath path;
    if (!path.start(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
        state.SkipWithError("the single-draw loop's GL context does not start");
        // Needed after a failed start as well, since startRaw may have stopped with its own
        // context current.
        path.stop();
        return;
    }
    for (auto _ : state) path.frame();
    state.SetItemsProcessed(state.iterations() * state.range(1));
    state.counters["lit"] = bench::litFraction();
    path.stop();
}

// ---------------------------------------------------------------------------
// All three in turn, so a machine that gets busier or quieter meanwhile slows
// or speeds up each path alike and their ratios hold. Each turn is a few frames
// after one untimed frame: a frame right after another path's runs on caches
// that path has filled, which no game frame meets.

constexpr int kFramesPerTurn = 4;

// Returns the seconds for kFramesPerTurn frames of a path that has been started. The context
// switch and the warm-up frame come before the clock starts. Each path's frame ends in glFinish,
// so the time includes the GL's work.
template <typename Path>
double timedTurn(Path& path)
{
    path.activate();
    path.frame();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFramesPerTurn; ++i) path.frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_SpritesInterleaved(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    EnginePath ours;
    EnginePath particles(true);
    SdlPath sdl2;
    SingleDrawPath single;
    // Starts stop at the first failure, so some paths may never have begun. Their stop methods
    // cope with that: without a texture they only return to the engine's context.
    if (!ours.start(size, count) || !sdl2.start(size, count) || !single.start(size, count)) {
        state.SkipWithError("one of the three drawing paths does not start");
        sdl2.stop();
        single.stop();
        ours.stop();
        return;
    }
    double tOurs = 0, tSdl = 0, tSingle = 0, tParticles = 0;
    for (auto _ : state) {
        // Our renderer's sprites and its particle path share one context: each starts its own scene.
        ours.start(size, count);
        double a = timedTurn(ours);
        // This replaces the scene that held the sprites of ours, so ours must be started again
        // before its next frame, as the top of the loop does.
        particles.start(size, count);
        double d = timedTurn(particles);
        double b = timedTurn(sdl2), c = timedTurn(single);
        tOurs += a;
        tParticles += d;
        tSdl += b;
        tSingle += c;
        // Manual time covers only the four timed turns; building scenes and the warm-up frames are
        // left out.
        state.SetIterationTime(a + b + c + d);
    }
    // Sprites drawn by each path over the run: 10 iterations of 4 frames with 1000 sprites make
    // 40000, and a path that took 0.5 s scores 80000 a second.
    auto sprites = static_cast<double>(state.iterations()) * kFramesPerTurn * count;
    if (tOurs > 0 && tSdl > 0 && tSingle > 0) {
        state.counters["engine"] = sprites / tOurs;
        state.counters["sdl2"] = sprites / tSdl;
        state.counters["single"] = sprites / tSingle;
        // Both paths drew the same number of sprites, so the ratio of speeds is the inverse ratio
        // of times. With 0.3 s for SDL and 0.2 s for the engine it is 1.5; above 1 the engine is
        // faster.
        state.counters["engine/sdl2"] = tSdl / tOurs;
        state.counters["engine/single"] = tSingle / tOurs;
    }
    if (tParticles > 0 && tSdl > 0) {
        state.counters["particles"] = sprites / tParticles;
        state.counters["particles/sdl2"] = tSdl / tParticles;
    }
    sdl2.stop();
    single.stop();
    // Comes last because it purges the director, which the particle path shares; that path
    // therefore has no stop of its own here.
    ours.stop();
}

// The order of Args fixes what the benchmarks read: range(0) is the sprite size and range(1) the
// count.
void spriteCases(benchmark::internal::Benchmark* b)
{
    for (const bench::SpriteCase& c : bench::kSpriteCases) b->Args({c.size, c.count});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

// Real time: the GL's own threads do part of the work.
BENCHMARK(BM_SpritesEngine)->Apply(spriteCases)->UseRealTime();
BENCHMARK(BM_SpritesSDL)->Apply(spriteCases)->UseRealTime();
BENCHMARK(BM_SpritesSingleDraw)->Apply(spriteCases)->UseRealTime();
// Manual time makes the library use the value given to SetIterationTime instead of its own clock.
BENCHMARK(BM_SpritesInterleaved)->Apply(spriteCases)->UseManualTime();
