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

#include <cstddef>
#include <string>
#include <vector>

namespace {

using bench::kFrameDt;
using bench::kFrameHeight;
using bench::kFrameWidth;

// ---------------------------------------------------------------------------
// Our renderer

void BM_SpritesEngine(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    if (!bench::useEngineContext()) {
        state.SkipWithError("the engine's headless GL does not start");
        return;
    }
    eng::Director* d = eng::Director::getInstance();
    eng::Texture2D* tex = bench::makeTexture(size);
    bench::SpriteField field(count, size);
    eng::Scene* scene = eng::Scene::create();
    std::vector<eng::Sprite*> sprites;
    sprites.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        eng::Sprite* s = eng::Sprite::createWithTexture(tex);
        s->setPosition(field.x(i), field.y(i));
        scene->addChild(s);
        sprites.push_back(s);
    }
    if (d->getRunningScene()) d->replaceScene(scene);
    else d->runWithScene(scene);
    d->mainLoop(0);
    glFinish();

    eng::Renderer* r = d->getRenderer();
    r->resetStats();
    for (auto _ : state) {
        field.step(kFrameDt);
        for (int i = 0; i < count; ++i) sprites[static_cast<size_t>(i)]->setPosition(field.x(i), field.y(i));
        bench::clock().advance(kFrameDt);
        d->mainLoop(kFrameDt);
        glFinish();
    }
    auto frames = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["draws_per_frame"] = frames > 0 ? r->getDrawCalls() / frames : 0;
    d->purgeAll();
}

// ---------------------------------------------------------------------------
// SDL2's renderer: its GL ES 2 back end on the offscreen video driver (EGL)

struct SdlGL {
    bool tried = false;
    bool ok = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_GLContext context = nullptr;
    EGLContext egl = EGL_NO_CONTEXT;
};

SdlGL& sdl()
{
    static SdlGL s;
    if (s.tried) return s;
    s.tried = true;
    bench::releaseCurrentContext();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // Linear sampling, as our textures use.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return s;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    s.window = SDL_CreateWindow("sprites", 0, 0, kFrameWidth, kFrameHeight, SDL_WINDOW_OPENGL);
    if (!s.window) return s;
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED);
    if (!s.renderer) return s;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(s.renderer, &info) != 0 || std::string(info.name) != "opengles2") return s;
    s.context = SDL_GL_GetCurrentContext();
    s.egl = eglGetCurrentContext();
    s.ok = s.context && s.egl != EGL_NO_CONTEXT;
    return s;
}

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

void BM_SpritesSDL(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    if (!useSdlContext()) {
        state.SkipWithError((std::string("SDL2's GL ES 2 renderer does not start: ") + SDL_GetError()).c_str());
        return;
    }
    SDL_Renderer* r = sdl().renderer;
    SDL_Texture* tex =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, size, size);
    if (!tex) {
        state.SkipWithError("SDL2 texture not created");
        return;
    }
    std::vector<uint8_t> px = bench::spritePixels(size);
    SDL_UpdateTexture(tex, nullptr, px.data(), size * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    bench::SpriteField field(count, size);
    const float half = size * 0.5f, side = static_cast<float>(size);

    for (auto _ : state) {
        field.step(kFrameDt);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (int i = 0; i < count; ++i) {
            // SDL's y grows downwards.
            SDL_FRect dst{field.x(i) - half, kFrameHeight - field.y(i) - half, side, side};
            SDL_RenderCopyF(r, tex, nullptr, &dst);
        }
        SDL_RenderPresent(r);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * count);
    SDL_DestroyTexture(tex);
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

constexpr int kMaxRawQuads = 16384; // 16-bit indices

// Its own context on the engine's display, so its GL state never meets ours.
struct RawGL {
    bool tried = false;
    bool ok = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint fbo = 0, color = 0, program = 0, vbo = 0, ibo = 0;
};

GLuint compile(GLenum kind, const char* src)
{
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    return ok ? s : 0;
}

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
    glBindAttribLocation(g.program, 0, "a_position");
    glBindAttribLocation(g.program, 1, "a_color");
    glBindAttribLocation(g.program, 2, "a_texCoord");
    glLinkProgram(g.program);
    GLint linked = 0;
    glGetProgramiv(g.program, GL_LINK_STATUS, &linked);
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!linked) return false;
    glUseProgram(g.program);
    eng::Mat4 mvp = eng::Renderer::ortho(0, kFrameWidth, 0, kFrameHeight);
    glUniformMatrix4fv(glGetUniformLocation(g.program, "u_MVP"), 1, GL_FALSE, mvp.data());
    glUniform1i(glGetUniformLocation(g.program, "u_texture"), 0);

    std::vector<uint16_t> indices(static_cast<size_t>(kMaxRawQuads) * 6);
    for (size_t i = 0; i < static_cast<size_t>(kMaxRawQuads); ++i) {
        auto base = static_cast<uint16_t>(i * 4);
        uint16_t* idx = &indices[i * 6];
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
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(eng::Vertex),
                          reinterpret_cast<void*>(offsetof(eng::Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(eng::Vertex),
                          reinterpret_cast<void*>(offsetof(eng::Vertex, r)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(eng::Vertex),
                          reinterpret_cast<void*>(offsetof(eng::Vertex, u)));
    // Premultiplied alpha, as our sprites draw.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, kFrameWidth, kFrameHeight);
    glClearColor(0, 0, 0, 1);
    return glGetError() == GL_NO_ERROR;
}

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

void BM_SpritesSingleDraw(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    RawGL* g = nullptr;
    if (!useRawContext(g) || count > kMaxRawQuads) {
        state.SkipWithError("the single-draw loop's GL context does not start");
        return;
    }
    std::vector<uint8_t> px = bench::spritePixels(size);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());

    bench::SpriteField field(count, size);
    std::vector<eng::Vertex> vertices(static_cast<size_t>(count) * 4);
    const float half = size * 0.5f;
    for (auto _ : state) {
        field.step(kFrameDt);
        for (int i = 0; i < count; ++i) {
            float x0 = field.x(i) - half, x1 = field.x(i) + half;
            float y0 = field.y(i) - half, y1 = field.y(i) + half;
            eng::Vertex* v = &vertices[static_cast<size_t>(i) * 4];
            v[0] = {x0, y0, 255, 255, 255, 255, 0, 1};
            v[1] = {x1, y0, 255, 255, 255, 255, 1, 1};
            v[2] = {x0, y1, 255, 255, 255, 255, 0, 0};
            v[3] = {x1, y1, 255, 255, 255, 255, 1, 0};
        }
        glBindFramebuffer(GL_FRAMEBUFFER, g->fbo);
        glClear(GL_COLOR_BUFFER_BIT);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(eng::Vertex)),
                     vertices.data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, nullptr);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * count);
    glDeleteTextures(1, &tex);
}

// Real time: the GL's own threads do part of the work.
void spriteArgs(benchmark::internal::Benchmark* b)
{
    for (const bench::SpriteCase& c : bench::kSpriteCases) b->Args({c.size, c.count});
    b->UseRealTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_SpritesEngine)->Apply(spriteArgs);
BENCHMARK(BM_SpritesSDL)->Apply(spriteArgs);
BENCHMARK(BM_SpritesSingleDraw)->Apply(spriteArgs);
