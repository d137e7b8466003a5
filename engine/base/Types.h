// Geometry and colour value types shared by every engine module.
#pragma once

#include <cmath>
#include <cstdint>

namespace eng {

// Provides small value types for points, sizes, rectangles, colours, blend factors and 2D
// transforms, which own nothing and can be copied freely. Rect is made of a Vec2 and a Size, and
// AffineTransform maps both points and rectangles, which ties the geometry together. Arithmetic
// returns new values, except for += and -=, which change the left side. Equality compares floats
// exactly, so results reached by different arithmetic may count as unequal. By default, points and
// sizes are zero, colours are full white and a transform is the identity.
struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    // s must not be zero: there is no check, and the result would be infinite or not a number.
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }
    float length() const { return std::sqrt(x * x + y * y); }
    float distance(const Vec2& o) const { return (*this - o).length(); }
    float dot(const Vec2& o) const { return x * o.x + y * o.y; }
    static const Vec2 ZERO;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_LEFT;
    static const Vec2 ANCHOR_MIDDLE_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_TOP;
    static const Vec2 ANCHOR_MIDDLE_BOTTOM;
};

using Point = Vec2;

// The sign is not restricted, so a subtraction can leave a negative width or height.
struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    Size operator*(float s) const { return {width * s, height * s}; }
    Size operator/(float s) const { return {width / s, height / s}; }
    Size operator+(const Size& o) const { return {width + o.width, height + o.height}; }
    Size operator-(const Size& o) const { return {width - o.width, height - o.height}; }
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    bool operator!=(const Size& o) const { return !(*this == o); }
    static const Size ZERO;
};

// Stored as the minimum corner and an extent. The far edges are worked out on request, so changing
// origin moves the whole rectangle. The min and max getters rely on a size that is not negative:
// with a width of -5, getMaxX lies below getMinX.
struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}
    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2; }
    float getMaxY() const { return origin.y + size.height; }
    // All edges count as inside, so a point on the border of two adjoining rectangles is in both:
    // x = 10 belongs to 0..10 and to 10..20.
    bool containsPoint(const Vec2& p) const
    {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // Rules out the four ways of lying apart: left, right, below and above. The comparisons are
    // strict, so rectangles that merely touch do intersect, in line with containsPoint.
    bool intersectsRect(const Rect& r) const
    {
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    Rect unionWithRect(const Rect& r) const;
    bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
    static const Rect ZERO;
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
    bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color3B& o) const { return !(*this == o); }
    static const Color3B WHITE, BLACK, RED, GREEN, BLUE, YELLOW, GRAY;
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    // A Color3B carries no alpha, so the caller has to supply one.
    Color4B(const Color3B& c, uint8_t a_) : r(c.r), g(c.g), b(c.b), a(a_) {}
    bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4B& o) const { return !(*this == o); }
    static const Color4B WHITE, BLACK, RED, GREEN, BLUE, TRANSPARENT_BLACK;
};

// The channels are not clamped, so arithmetic may take them outside 0..1.
struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color4F() = default;
    constexpr Color4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Dividing by 255, not 256, makes a full channel exactly 1; 51 becomes 0.2. Being explicit,
    // the conversion does not happen unnoticed in a call.
    explicit Color4F(const Color4B& c) : r(c.r / 255.f), g(c.g / 255.f), b(c.b / 255.f), a(c.a / 255.f) {}
};

// GL blend factors (source, destination).
struct BlendFunc {
    // The defaults are the same pair as ALPHA_NON_PREMULTIPLIED.
    unsigned src = 0x0302; // GL_SRC_ALPHA
    unsigned dst = 0x0303; // GL_ONE_MINUS_SRC_ALPHA
    bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    bool operator!=(const BlendFunc& o) const { return !(*this == o); }
    static const BlendFunc ALPHA_NON_PREMULTIPLIED; // src alpha, 1 - src alpha
    static const BlendFunc ALPHA_PREMULTIPLIED;     // one, 1 - src alpha
    static const BlendFunc ADDITIVE;                // src alpha, one
    static const BlendFunc DISABLE;                 // one, zero
    static const BlendFunc ADD_PREMULTIPLIED;       // one, one
    static const BlendFunc FADE;                    // zero, 1 - src alpha: the target fades by the source's alpha
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    // (a, b) is where the unit x vector goes, (c, d) where the unit y vector goes, and (tx, ty)
    // where the origin lands. The defaults form the identity, so translation() and scaling() set
    // only the fields they need.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(const Vec2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this applied after `inner`: result(p) = this(inner(p)).
    AffineTransform operator*(const AffineTransform& inner) const
    {
        AffineTransform r;
        r.a = a * inner.a + c * inner.b;
        r.b = b * inner.a + d * inner.b;
        r.c = a * inner.c + c * inner.d;
        r.d = b * inner.c + d * inner.d;
        // The inner shift is itself transformed before the outer one is added, so order matters:
        // scaling(2, 2) * translation(3, 0) has tx = 2 * 3 + 0 = 6, while the reverse order has tx
        // = 3.
        r.tx = a * inner.tx + c * inner.ty + tx;
        r.ty = b * inner.tx + d * inner.ty + ty;
        return r;
    }
    // Returns the identity when a * d - b * c is zero, so a caller that must tell the cases apart
    // has to test that itself.
    AffineTransform inverse() const;
    // Gives the upright box around the mapped corners. After a rotation this is usually larger
    // than the shape, so applying the inverse to it need not give r back.
    Rect applyToRect(const Rect& r) const;
    static AffineTransform translation(float x, float y) { AffineTransform t; t.tx = x; t.ty = y; return t; }
    // A negative factor mirrors, so scaling(-1, 1) sends x = 3 to -3. A zero factor leaves a
    // transform that cannot be inverted.
    static AffineTransform scaling(float sx, float sy) { AffineTransform t; t.a = sx; t.d = sy; return t; }
    static const AffineTransform IDENTITY;
};

// Angles are not wrapped to one turn: 540 degrees give about 9.42, which is three times pi.
inline float degreesToRadians(float deg) { return deg * 3.14159265358979323846f / 180.f; }
inline float radiansToDegrees(float rad) { return rad * 180.f / 3.14159265358979323846f; }

} // namespace eng
