/*
 * Uploads RGBA pixels to a GL texture and finds on the CPU which parts of a picture are opaque or
 * empty, so that drawing can skip work. initWithImage scans the pixels, premultiplies them when
 * needed and hands them to initWithData, which uploads them and resets the opaque flag, the boxes
 * and the mipmap flag; scan results are therefore stored only after it returns. generateMipmap
 * reads the picture back and adds the smaller levels. The filter choice lives in _antiAlias and is
 * applied again after each upload or mipmap build. The GL calls need a current context.
 */
#include "engine/render/Texture2D.h"

#include "engine/base/Log.h"
#include "engine/render/Framebuffer.h"
#include "engine/render/GL.h"
#include "engine/render/Image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace eng {

static long s_liveTextures = 0;

long Texture2D::liveTextures() { return s_liveTextures; }

Texture2D::Texture2D() { ++s_liveTextures; }

Texture2D::~Texture2D()
{
    --s_liveTextures;
    // The name stays 0 until the first upload, so a texture that never got that far has nothing to
    // delete.
    if (_name) glDeleteTextures(1, &_name);
}

namespace {

// The bounding box of the pixels that are not zero once premultiplied: alpha
// alone decides for straight alpha; premultiplied colour may add light with no alpha.
Rect visibleBox(const uint8_t* px, int w, int h, bool premultiplied)
{
    auto shows = [premultiplied](const uint8_t* p) {
        return p[3] != 0 || (premultiplied && (p[0] | p[1] | p[2]) != 0);
    };
    // The box starts inside out, so the first row that shows sets all its edges; x1 still at -1
    // after the loop means that no pixel shows.
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = px + static_cast<size_t>(y) * w * 4;
        int first = 0;
        while (first < w && !shows(row + first * 4)) ++first;
        if (first == w) continue;
        // This scan needs no lower bound: the pixel at first shows, so it stops there at the
        // latest.
        int last = w - 1;
        while (!shows(row + last * 4)) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    if (x1 < 0) return Rect(0, 0, 0, 0);
    // Both edges are inclusive, hence the + 1: columns 3 to 7 give a width of 5.
    return Rect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1),
                static_cast<float>(y1 - y0 + 1));
}

// The largest box of whole 8x8 blocks that are fully opaque; empty under 64x64.
Rect opaqueBox(const uint8_t* px, int w, int h)
{
    constexpr int kBlock = 8, kLeast = 64 * 64;
    // Pixels beyond the last whole block are left out, which only makes the box smaller: a width
    // of 100 gives 12 blocks, or 96 pixels.
    int gw = w / kBlock, gh = h / kBlock;
    // The limit is on the area, not on each side: 128x32 has 4096 pixels and passes.
    if (gw * gh * kBlock * kBlock < kLeast) return Rect(0, 0, 0, 0);
    // Per block column, how many opaque blocks end at the current block row.
    std::vector<int> run(static_cast<size_t>(gw) + 1, 0);
    std::vector<int> stack;
    int bestArea = 0, bx = 0, by = 0, bw = 0, bh = 0;
    for (int gy = 0; gy < gh; ++gy) {
        for (int gx = 0; gx < gw; ++gx) {
            bool opaque = true;
            for (int y = gy * kBlock; opaque && y < (gy + 1) * kBlock; ++y) {
                // Points at the alpha byte of the block's first pixel in this row, so p[x * 4]
                // steps from alpha to alpha.
                const uint8_t* p = px + (static_cast<size_t>(y) * w + static_cast<size_t>(gx) * kBlock) * 4 + 3;
                for (int x = 0; x < kBlock; ++x)
                    if (p[x * 4] != 255) {
                        opaque = false;
                        break;
                    }
            }
            run[static_cast<size_t>(gx)] = opaque ? run[static_cast<size_t>(gx)] + 1 : 0;
        }
        // Largest rectangle under the histogram of runs (the sentinel column is 0).
        stack.clear();
        for (int gx = 0; gx <= gw; ++gx) {
            int height = run[static_cast<size_t>(gx)];
            // The stack holds columns of rising height. A column is popped when one no taller
            // arrives, which fixes its right edge. Runs of 2, 3, 1 pop the 3 at column 2 (area 3),
            // then the 2, which spans columns 0 and 1 (area 4, the best); the sentinel pops the 1
            // (area 3).
            while (!stack.empty() && run[static_cast<size_t>(stack.back())] >= height) {
                int top = run[static_cast<size_t>(stack.back())];
                stack.pop_back();
                // The columns between the one now on top of the stack and this one were at least
                // as tall, so the rectangle reaches back to just after that one.
                int left = stack.empty() ? 0 : stack.back() + 1;
                int area = top * (gx - left);
                if (area > bestArea) {
                    bestArea = area;
                    bx = left;
                    bw = gx - left;
                    bh = top;
                    by = gy - top + 1;
                }
            }
            stack.push_back(gx);
        }
    }
    if (bestArea * kBlock * kBlock < kLeast) return Rect(0, 0, 0, 0);
    return Rect(static_cast<float>(bx * kBlock), static_cast<float>(by * kBlock), static_cast<float>(bw * kBlock),
                static_cast<float>(bh * kBlock));
}

} // namespace

bool Texture2D::initWithImage(const Image* image)
{
    if (!image || image->getWidth() <= 0) return false;
    _path = image->getFilePath();
    const uint8_t* px = image->getData();
    size_t bytes = static_cast<size_t>(image->getWidth()) * image->getHeight() * 4;
    // An opaque picture is the same premultiplied: upload it as it is, with no copy.
    // The scans below (stopping early where they can) let the renderer skip
    // blending and transparent margins, which costs far more per frame.
    size_t firstSeeThrough = 3;
    while (firstSeeThrough < bytes && px[firstSeeThrough] == 255) firstSeeThrough += 4;
    // The index moves over alpha bytes only (3, 7, 11 and so on), so running past the end means
    // that every alpha is 255.
    if (firstSeeThrough >= bytes) {
        bool ok = initWithData(px, image->getWidth(), image->getHeight(), true);
        // Set after the upload, because initWithData clears the flag.
        _opaque = ok;
        return ok;
    }
    // Both scans read the source pixels, so the image's own alpha kind is passed on, not the kind
    // of the uploaded copy.
    Rect visible = visibleBox(px, image->getWidth(), image->getHeight(), image->isPremultipliedAlpha());
    Rect opaque = opaqueBox(px, image->getWidth(), image->getHeight());
    bool ok = false;
    if (image->isPremultipliedAlpha()) {
        ok = initWithData(px, image->getWidth(), image->getHeight(), true);
        if (ok) {
            // Stored only now: initWithData has just set the visible box to the whole texture and
            // emptied the opaque one.
            _visibleRect = visible;
            _opaqueRect = opaque;
        }
        return ok;
    }
    // The image is const and keeps its straight alpha, so the multiplication works on a copy.
    std::vector<uint8_t> copy(px, px + bytes);
    // Here i is the index of an alpha byte, with its colour in the three bytes before; pixels
    // ahead of firstSeeThrough are opaque and need no change.
    for (size_t i = firstSeeThrough; i < bytes; i += 4) {
        unsigned a = copy[i];
        if (a == 255) continue;
        // Adding 127 rounds to the nearest value: colour 150 with alpha 129 gives 19477 / 255 =
        // 76, where plain division would give 75.
        copy[i - 3] = static_cast<uint8_t>((copy[i - 3] * a + 127) / 255);
        copy[i - 2] = static_cast<uint8_t>((copy[i - 2] * a + 127) / 255);
        copy[i - 1] = static_cast<uint8_t>((copy[i - 1] * a + 127) / 255);
    }
    ok = initWithData(copy.data(), image->getWidth(), image->getHeight(), true);
    if (ok) {
        _visibleRect = visible;
        _opaqueRect = opaque;
    }
    return ok;
}

// May be called again on the same object: the GL name is reused and its storage replaced. A
// refused size returns before any field or GL texture changes. With null pixels GL allocates the
// storage but leaves its contents undefined.
bool Texture2D::initWithData(const uint8_t* rgba, int width, int height, bool premultiplied)
{
    if (width <= 0 || height <= 0) return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0 && (width > maxSize || height > maxSize)) {
        logError("Texture2D: %dx%d is larger than the GL limit %d", width, height, maxSize);
        return false;
    }
    if (!_name) glGenTextures(1, &_name);
    glBindTexture(GL_TEXTURE_2D, _name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    _width = width;
    _height = height;
    _premultiplied = premultiplied;
    _opaque = false;
    _visibleRect = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    _opaqueRect = Rect(0, 0, 0, 0);
    // Smaller levels from an earlier picture no longer match; the flag must be cleared before the
    // filter is chosen below, which depends on it.
    _hasMipmaps = false;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL's default minifying filter needs mipmaps, so a filter must be set for a single-level
    // texture to be complete.
    if (_antiAlias) setAntiAliasTexParameters();
    else setAliasTexParameters();
    return true;
}

// Before the first upload this only records the choice, which initWithData applies later.
void Texture2D::setAntiAliasTexParameters()
{
    _antiAlias = true;
    if (!_name) return;
    glBindTexture(GL_TEXTURE_2D, _name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void Texture2D::setAliasTexParameters()
{
    _antiAlias = false;
    if (!_name) return;
    glBindTexture(GL_TEXTURE_2D, _name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void Texture2D::setTexParameters(const TexParams& p)
{
    // Nothing is recorded without a GL texture, so these parameters have to be set after the
    // upload.
    if (!_name) return;
    GLenum minFilter = p.minFilter;
    if (!_hasMipmaps) {
        if (minFilter == GL_LINEAR_MIPMAP_LINEAR || minFilter == GL_LINEAR_MIPMAP_NEAREST) minFilter = GL_LINEAR;
        else if (minFilter == GL_NEAREST_MIPMAP_NEAREST || minFilter == GL_NEAREST_MIPMAP_LINEAR) minFilter = GL_NEAREST;
    }
    // Only the magnifying filter is remembered. A later generateMipmap or upload sets both filters
    // from this flag, and an upload also puts wrapping back to clamp.
    _antiAlias = p.magFilter == GL_LINEAR;
    glBindTexture(GL_TEXTURE_2D, _name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(p.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(p.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(p.wrapT));
}

namespace {

// v & (v - 1) clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The next mipmap level: each pixel the rounded mean of the 2x2 block under it
// (premultiplied colour averages as it should). An odd last row or column is
// dropped, as the level sizes round down.
void halveBox(const std::vector<uint8_t>& src, int w, int h, std::vector<uint8_t>& dst)
{
    int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    dst.resize(static_cast<size_t>(nw) * nh * 4);
    size_t stride = static_cast<size_t>(w) * 4;
    for (int y = 0; y < nh; ++y) {
        // The clamps matter once a side is down to 1: the same row or column is then read twice,
        // so the mean still has four samples.
        const uint8_t* r0 = src.data() + static_cast<size_t>(std::min(2 * y, h - 1)) * stride;
        const uint8_t* r1 = src.data() + static_cast<size_t>(std::min(2 * y + 1, h - 1)) * stride;
        uint8_t* out = dst.data() + static_cast<size_t>(y) * nw * 4;
        for (int x = 0; x < nw; ++x) {
            size_t a = static_cast<size_t>(std::min(2 * x, w - 1)) * 4;
            size_t b = static_cast<size_t>(std::min(2 * x + 1, w - 1)) * 4;
            for (int c = 0; c < 4; ++c)
                out[x * 4 + c] = static_cast<uint8_t>((r0[a + c] + r0[b + c] + r1[a + c] + r1[b + c] + 2) >> 2);
        }
    }
}

bool hasFullNpot()
{
    // Asked once and kept for the process, so the first call needs a current context.
    static const bool npot = [] {
        const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        return ext && std::strstr(ext, "GL_OES_texture_npot") != nullptr;
    }();
    return npot;
}

} // namespace

bool Texture2D::generateMipmap()
{
    if (!_name) return false;
    if ((!isPowerOfTwo(_width) || !isPowerOfTwo(_height)) && !hasFullNpot()) {
        logError("Texture2D: no mipmaps for a %dx%d texture on this GL (powers of two only)", _width, _height);
        return false;
    }
    // The software GL builds a chain a hundred times slower than a box filter
    // here (over 50 ms for a face picture, the first time in the process), so
    // the levels are built on the CPU from the picture read back.
    std::unique_ptr<Framebuffer> fb = Framebuffer::create(_name, _width, _height, Framebuffer::DepthStencil::None);
    std::vector<uint8_t> level;
    if (!fb || !fb->readPixels(level)) {
        logError("Texture2D: the %dx%d picture cannot be read for its mipmaps", _width, _height);
        return false;
    }
    // The framebuffer goes before new levels are defined on the texture it was made from; the
    // texture is then bound again, as the work above may have changed the binding.
    fb.reset();
    glBindTexture(GL_TEXTURE_2D, _name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    std::vector<uint8_t> next;
    int w = _width, h = _height;
    // The chain must reach 1x1 for GL to treat it as complete: 6x4 gives 3x2, then 1x1. A side
    // that reaches 1 stays there while the other shrinks.
    for (int n = 1; w > 1 || h > 1; ++n) {
        halveBox(level, w, h, next);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
        // The new level becomes the source of the next, and the old buffer is reused for output.
        level.swap(next);
    }
    // Set before the filter calls, which pick the mipmap form of the filter from it.
    _hasMipmaps = true;
    if (_antiAlias) setAntiAliasTexParameters();
    else setAliasTexParameters();
    return true;
}

} // namespace eng
