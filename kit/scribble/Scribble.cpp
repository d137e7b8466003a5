/*
 * Paints a brush stroke into a render texture. paint turns the stroke into stamp centres with
 * stampPoints; draw turns these into quads, picks the blend passes for the brush type and queues
 * one render command between the canvas's begin and end. The setters only store state, which is
 * read anew for each stroke, and without a brush nothing is painted. In the shader the strength k
 * is the brush's alpha or a fixed rate, times the shape mask and the target rate. Target colours
 * are premultiplied, so k scales all four channels.
 */
#include "kit/scribble/Scribble.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace eng;

namespace {

const char* kProgramKey = "ScribbleStamp";

const char* kVertex = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_MVP;
varying vec2 v_brushUV;
varying vec2 v_pos;
void main()
{
    gl_Position = u_MVP * vec4(a_position, 0.0, 1.0);
    v_brushUV = a_texCoord;
    v_pos = a_position;
}
)";

// u_output 0 writes the target at the stamp strength k, 1 writes (0, 0, 0, k)
// for the blends that fade what is there. u_targetRate is 1 for the passes
// that do not reveal the target.
const char* kFragment = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec2 v_brushUV;
varying vec2 v_pos;
uniform sampler2D u_texture;
uniform sampler2D u_target;
uniform sampler2D u_shape;
uniform float u_alphaTest;
uniform float u_brushSolid;
uniform float u_brushRate;
uniform float u_targetRate;
uniform vec4 u_shapeRect;
uniform float u_targetKind;
uniform vec3 u_targetU;
uniform vec3 u_targetV;
uniform vec4 u_targetUV;
uniform vec4 u_targetTint;
uniform float u_targetStraight;
uniform float u_output;
void main()
{
    float a = texture2D(u_texture, v_brushUV).a;
    if (a <= u_alphaTest) discard;
    float k = u_brushSolid > 0.5 ? u_brushRate : a;
    if (u_shapeRect.z > 0.0) {
        vec2 n = (v_pos - u_shapeRect.xy) / u_shapeRect.zw;
        if (n.x < 0.0 || n.y < 0.0 || n.x > 1.0 || n.y > 1.0) discard;
        k *= texture2D(u_shape, vec2(n.x, 1.0 - n.y)).a;
    }
    k = clamp(k * u_targetRate, 0.0, 1.0);
    if (k <= 0.0) discard;
    if (u_output > 0.5) {
        gl_FragColor = vec4(0.0, 0.0, 0.0, k);
        return;
    }
    vec4 t = vec4(0.0);
    if (u_targetKind > 1.5) {
        t = u_targetTint;
    } else if (u_targetKind > 0.5) {
        vec3 p = vec3(v_pos, 1.0);
        vec2 n = vec2(dot(u_targetU, p), dot(u_targetV, p));
        if (n.x >= 0.0 && n.y >= 0.0 && n.x <= 1.0 && n.y <= 1.0) {
            t = texture2D(u_target, vec2(mix(u_targetUV.x, u_targetUV.y, n.x), mix(u_targetUV.z, u_targetUV.w, n.y)));
            if (u_targetStraight > 0.5) t.rgb *= t.a;
            t *= u_targetTint;
        }
    }
    gl_FragColor = t * k;
}
)";

GLProgram* stampProgram()
{
    // Looked up for each stroke and not kept in a pointer here, so an emptied cache leads to a new
    // build. A failed build is not cached and is tried again at the next stroke.
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* p = cache->getGLProgram(kProgramKey);
    if (p) return p;
    p = GLProgram::createWithSources(kVertex, kFragment);
    if (!p) {
        logError("Scribble: the brush program cannot be built");
        return nullptr;
    }
    cache->addGLProgram(p, kProgramKey);
    return p;
}

// The part of a..b inside r (Liang-Barsky); false when none is. In doubles, so
// that a far-off end point does not blur the part that is kept.
bool clipSegment(const Rect& r, Vec2& a, Vec2& b)
{
    // The kept part runs from t0 to t1 as fractions of a..b. For x limits 0 and 100 and a level
    // segment from x = -50 to 150, the left edge raises t0 to 0.25 and the right one lowers t1 to
    // 0.75, which gives 0 to 100.
    double t0 = 0, t1 = 1;
    double ax = a.x, ay = a.y;
    double dx = static_cast<double>(b.x) - ax, dy = static_cast<double>(b.y) - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - r.getMinX(), r.getMaxX() - ax, ay - r.getMinY(), r.getMaxY() - ay};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it is either wholly outside, or the edge sets no
        // limit. This also keeps the division below from dividing by 0.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        // A negative p means the segment enters across this edge, a positive one that it leaves.
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    a = Vec2(static_cast<float>(ax + t0 * dx), static_cast<float>(ay + t0 * dy));
    b = Vec2(static_cast<float>(ax + t1 * dx), static_cast<float>(ay + t1 * dy));
    return true;
}

// A NaN or infinite end point would make the length, and from it the stamp count, meaningless.
bool finite(const Vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

} // namespace

// What one draw of the stamps writes and how it blends.
struct Scribble::Pass {
    bool clearOutput; // (0, 0, 0, k) in place of the target
    bool targetRate;  // the target-solid rate counts
    BlendFunc blend;
};

Scribble::Scribble() = default;

Scribble::~Scribble()
{
    safeRelease(_brush);
    safeRelease(_target);
    safeRelease(_shape);
}

void Scribble::setBrush(Texture2D* brush, BrushType type, float scale)
{
    assignRetained(_brush, brush);
    _type = type;
    setBrushScale(scale);
}

void Scribble::setBrushScale(float scale)
{
    // A brush scaled to nothing (or to nonsense) would paint nothing anyway.
    _scale = std::isfinite(scale) && scale > 0.f ? scale : 1.f;
}

Size Scribble::getBrushSize() const
{
    if (!_brush) return Size::ZERO;
    // In canvas pixels: a brush picture 64 wide at scale 0.5 covers 32.
    return Size(_brush->getPixelsWide() * _scale, _brush->getPixelsHigh() * _scale);
}

// The shader drops brush pixels whose alpha is at or below this value, so 0 cuts out the fully
// transparent ones.
void Scribble::setAlphaTestValue(float value) { _alphaTest = std::isfinite(value) ? value : 0.f; }

void Scribble::setBrushSolid(bool solid, float rate)
{
    // The rate counts only while solid is on: it then stands in for the brush's alpha on each
    // pixel that passes the alpha test.
    _brushSolid = solid;
    _brushRate = std::isfinite(rate) ? std::clamp(rate, 0.f, 1.f) : 1.f;
}

void Scribble::setTargetSolid(bool solid, float rate)
{
    // The rate multiplies the stamp strength, and only in passes that reveal the target; the
    // erasing types ignore it.
    _targetSolid = solid;
    _targetRate = std::isfinite(rate) ? std::clamp(rate, 0.f, 1.f) : 1.f;
}

void Scribble::setTarget(Sprite* target)
{
    assignRetained(_target, target);
    // Sprite and colour exclude each other, and the one set last wins. A null sprite leaves
    // neither, and the target then reads as transparent.
    _hasTargetColor = false;
}

void Scribble::setTargetColor(const Color4F& color)
{
    safeRelease(_target);
    _target = nullptr;
    _hasTargetColor = true;
    _targetColor = Color4F(std::clamp(color.r, 0.f, 1.f), std::clamp(color.g, 0.f, 1.f), std::clamp(color.b, 0.f, 1.f),
                           std::clamp(color.a, 0.f, 1.f));
}

void Scribble::setShape(Texture2D* shape) { assignRetained(_shape, shape); }

std::vector<Vec2> Scribble::stampPoints(const Size& canvas, const Vec2& from, const Vec2& to) const
{
    std::vector<Vec2> points;
    if (!_brush || !finite(from) || !finite(to)) return points;
    Size brush = getBrushSize();
    // A stamp centred outside this rectangle cannot reach the canvas.
    Rect reach(-brush.width / 2 - 1, -brush.height / 2 - 1, canvas.width + brush.width + 2,
               canvas.height + brush.height + 2);
    // Clipping also bounds the number of stamps, however far off an end point lies. For a canvas
    // 100 wide and a brush 20 wide, centres from -11 to 111 are kept.
    Vec2 a = from, b = to;
    if (!clipSegment(reach, a, b)) return points;
    // Stamps lie at most a quarter of the brush width apart, so neighbours overlap; the floor of
    // 0.5 keeps a tiny brush from producing a flood of them.
    float step = std::max(brush.width / 4.f, 0.5f);
    float length = a.distance(b);
    // Rounded up so that the gap does not exceed the step: a length of 50 at step 16 gives 4 gaps
    // of 12.5, hence 5 points.
    int n = static_cast<int>(std::ceil(length / step));
    points.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        // With n = 0, a tap, there is one stamp at the start, and 0 / 0 is avoided.
        float t = n == 0 ? 0.f : static_cast<float>(i) / static_cast<float>(n);
        points.emplace_back(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
    return points;
}

void Scribble::paint(RenderTexture* canvas, const Vec2& from, const Vec2& to)
{
    if (!canvas || !_brush) return;
    // draw opens the canvas itself, so it must not be open already.
    if (canvas->isDrawing()) {
        logError("Scribble: the canvas is being drawn into; the stroke is dropped");
        return;
    }
    Size size(static_cast<float>(canvas->getPixelsWide()), static_cast<float>(canvas->getPixelsHigh()));
    std::vector<Vec2> stamps = stampPoints(size, from, to);
    if (stamps.empty()) return;
    draw(canvas, stamps);
}

void Scribble::draw(RenderTexture* canvas, const std::vector<Vec2>& stamps)
{
    GLProgram* program = stampProgram();
    if (!program) return;
    Renderer* renderer = Director::getInstance()->getRenderer();

    // Two triangles per stamp: position and brush texture coordinate.
    Size brush = getBrushSize();
    float hw = brush.width / 2, hh = brush.height / 2;
    std::vector<float> verts;
    verts.reserve(stamps.size() * 24);
    for (const Vec2& p : stamps) {
        // The lower edge takes v = 1 and the upper v = 0, because the image's first row lies at v
        // = 0. Six corners of four floats make the 24 reserved per stamp.
        const float quad[6][4] = {{p.x - hw, p.y - hh, 0, 1}, {p.x + hw, p.y - hh, 1, 1}, {p.x - hw, p.y + hh, 0, 0},
                                  {p.x - hw, p.y + hh, 0, 0}, {p.x + hw, p.y - hh, 1, 1}, {p.x + hw, p.y + hh, 1, 0}};
        for (const auto& v : quad) verts.insert(verts.end(), v, v + 4);
    }

    std::vector<Pass> passes;
    bool perStamp = false;
    switch (_type) {
    case kBrushPaint:
        // With blending off, a stamp replaces what lies under it, so overlapping stamps do not add
        // up. With anti-aliasing they are laid over the canvas just as kBrushBlend does.
        if (_antiAliasingBrush) passes.push_back({false, true, BlendFunc::ALPHA_PREMULTIPLIED});
        else passes.push_back({false, true, BlendFunc::DISABLE});
        break;
    case kBrushBlend: passes.push_back({false, true, BlendFunc::ALPHA_PREMULTIPLIED}); break;
    case kBrushAlphaBlend:
        // canvas * (1 - k), then + t * k: a mix towards the target, one stamp at a time.
        passes.push_back({true, true, BlendFunc::FADE});
        passes.push_back({false, true, BlendFunc::ADD_PREMULTIPLIED});
        perStamp = true;
        break;
    case kBrushErase:
    case kBrushClear: passes.push_back({true, false, BlendFunc::FADE}); break;
    }

    // Everything the draw reads, taken now: the target may move before the next stroke.
    float targetKind = 0;
    float targetU[3] = {0, 0, 0}, targetV[3] = {0, 0, 0}, targetUV[4] = {0, 1, 1, 0}, tint[4] = {0, 0, 0, 0};
    float straight = 0;
    // Without a usable target the kind stays 0 and this texture is not sampled; the brush's name
    // merely fills the slot.
    unsigned targetTex = _brush->getName();
    if (_hasTargetColor) {
        targetKind = 2;
        float a = _targetColor.a;
        // Premultiplied as the shader expects: (1, 0.5, 0) at alpha 0.5 becomes (0.5, 0.25, 0,
        // 0.5).
        tint[0] = _targetColor.r * a;
        tint[1] = _targetColor.g * a;
        tint[2] = _targetColor.b * a;
        tint[3] = a;
    } else if (_target && _target->getTexture() && _target->getContentSize().width > 0 &&
               _target->getContentSize().height > 0) {
        Texture2D* tex = _target->getTexture();
        targetKind = 1;
        targetTex = tex->getName();
        straight = tex->hasPremultipliedAlpha() ? 0.f : 1.f;
        // Takes a canvas pixel back into the sprite's own space, so the sprite's parent space is
        // read as canvas pixels. Divided by the content size, the result runs from 0 to 1 across
        // the sprite: with its left edge at 50 and a width of 200, x = 150 gives 0.5. Outside that
        // range the target is transparent.
        AffineTransform inv = _target->getNodeToParentTransform().inverse();
        Size cs = _target->getContentSize();
        targetU[0] = inv.a / cs.width;
        targetU[1] = inv.c / cs.width;
        targetU[2] = inv.tx / cs.width;
        targetV[0] = inv.b / cs.height;
        targetV[1] = inv.d / cs.height;
        targetV[2] = inv.ty / cs.height;
        const Rect& r = _target->getTextureRect();
        float tw = static_cast<float>(tex->getPixelsWide()), th = static_cast<float>(tex->getPixelsHigh());
        // The part of the texture the sprite shows, as fractions: pixels 64 to 128 of 256 become
        // 0.25 to 0.5. A flip just swaps the two ends.
        float u0 = r.getMinX() / tw, u1 = r.getMaxX() / tw;
        float vTop = r.getMinY() / th, vBottom = r.getMaxY() / th;
        if (_target->isFlippedX()) std::swap(u0, u1);
        if (_target->isFlippedY()) std::swap(vTop, vBottom);
        targetUV[0] = u0;
        targetUV[1] = u1;
        // The shader's n.y is 0 at the sprite's lower edge, so the bottom row comes first.
        targetUV[2] = vBottom;
        targetUV[3] = vTop;
        float o = _target->getDisplayedOpacity() / 255.f;
        const Color3B& c = _target->getDisplayedColor();
        // The texel is premultiplied by then, so the opacity must scale the colour channels along
        // with alpha.
        tint[0] = c.r / 255.f * o;
        tint[1] = c.g / 255.f * o;
        tint[2] = c.b / 255.f * o;
        tint[3] = o;
    }
    // A width of 0 tells the shader that there is no shape mask.
    float shapeRect[4] = {0, 0, 0, 0};
    unsigned shapeTex = _brush->getName();
    if (_shape) {
        float w = static_cast<float>(_shape->getPixelsWide()), h = static_cast<float>(_shape->getPixelsHigh());
        // The mask is centred at its own pixel size: 300 wide on a canvas of 512 it starts at 106.
        // Nothing is painted outside it.
        shapeRect[0] = (canvas->getPixelsWide() - w) / 2;
        shapeRect[1] = (canvas->getPixelsHigh() - h) / 2;
        shapeRect[2] = w;
        shapeRect[3] = h;
        shapeTex = _shape->getName();
    }
    // kBrushClear forces full strength, so one stamp empties what it covers as far as the shape
    // allows, while kBrushErase fades by k.
    bool clearType = _type == kBrushClear;
    float brushSolid = clearType || _brushSolid ? 1.f : 0.f;
    float brushRate = clearType ? 1.f : _brushRate;
    float targetRate = _targetSolid ? _targetRate : 1.f;
    float alphaTest = _alphaTest;
    unsigned brushTex = _brush->getName();
    size_t stampCount = stamps.size();

    canvas->begin();
    // Captures copies of the locals and no member, so the command does not depend on this object's
    // later state.
    renderer->addCustom(0, [=, verts = std::move(verts)] {
        // The numbers are places in the textures array below: brush 0, target 1, shape 2.
        program->setUniformInt("u_target", 1);
        program->setUniformInt("u_shape", 2);
        program->setUniformFloat("u_alphaTest", alphaTest);
        program->setUniformFloat("u_brushSolid", brushSolid);
        program->setUniformFloat("u_brushRate", brushRate);
        program->setUniformVec4("u_shapeRect", shapeRect[0], shapeRect[1], shapeRect[2], shapeRect[3]);
        program->setUniformFloat("u_targetKind", targetKind);
        program->setUniformVec3("u_targetU", targetU[0], targetU[1], targetU[2]);
        program->setUniformVec3("u_targetV", targetV[0], targetV[1], targetV[2]);
        program->setUniformVec4("u_targetUV", targetUV[0], targetUV[1], targetUV[2], targetUV[3]);
        program->setUniformVec4("u_targetTint", tint[0], tint[1], tint[2], tint[3]);
        program->setUniformFloat("u_targetStraight", straight);
        const std::array<unsigned, 3> textures = {brushTex, targetTex, shapeTex};
        auto drawPass = [&](const Pass& pass, size_t first, size_t count) {
            program->setUniformFloat("u_output", pass.clearOutput ? 1.f : 0.f);
            program->setUniformFloat("u_targetRate", pass.targetRate ? targetRate : 1.f);
            renderer->drawTriangles(program, textures, pass.blend, verts.data(), first, count);
        };
        // The fade and the add must alternate stamp by stamp. With k = 0.5, a canvas value of 0.8
        // and a target of 0.2, two stamps give 0.5 and then 0.35; both fades before both adds
        // would give 0.4.
        if (perStamp) {
            for (size_t i = 0; i < stampCount; ++i)
                for (const Pass& pass : passes) drawPass(pass, i * 6, 6);
        } else {
            for (const Pass& pass : passes) drawPass(pass, 0, stampCount * 6);
        }
    });
    canvas->end();
}
