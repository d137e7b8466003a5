/*
 * Owns one GL texture and fills it with RGBA pixels. initWithImage multiplies colour by alpha
 * where needed and hands the result to initWithData, which creates the texture name on first use
 * and finishes by applying the filter choice kept in _antiAlias. generateMipmap needs an earlier
 * upload and applies the filters again, because the minifying filter also depends on _hasMipmaps.
 * Methods that set GL state leave this texture bound.
 */
#include "engine/render/Texture2D.h"

#include "engine/base/Log.h"
#include "engine/render/GL.h"
#include "engine/render/Image.h"

#include <cstring>
#include <vector>

namespace eng {

// Counts objects, not GL names: a texture counts from construction, before any upload.
static long s_liveTextures = 0;

long Texture2D::liveTextures() { return s_liveTextures; }

Texture2D::Texture2D() { ++s_liveTextures; }

Texture2D::~Texture2D()
{
    --s_liveTextures;
    if (_name) glDeleteTextures(1, &_name);
}

bool Texture2D::initWithImage(const Image* image)
{
    if (!image || image->getWidth() <= 0) return false;
    _path = image->getFilePath();
    const uint8_t* px = image->getData();
    size_t bytes = static_cast<size_t>(image->getWidth()) * image->getHeight() * 4;
    if (image->isPremultipliedAlpha()) return initWithData(px, image->getWidth(), image->getHeight(), true);
    // An opaque picture is the same premultiplied: upload it as it is, with no copy.
    size_t firstSeeThrough = 3;
    while (firstSeeThrough < bytes && px[firstSeeThrough] == 255) firstSeeThrough += 4;
    if (firstSeeThrough >= bytes) return initWithData(px, image->getWidth(), image->getHeight(), true);
    std::vector<uint8_t> copy(px, px + bytes);
    // i stays on alpha bytes, so i - 3 to i - 1 are that pixel's colour; the opaque pixels before
    // the first see-through one need no work.
    for (size_t i = firstSeeThrough; i < bytes; i += 4) {
        unsigned a = copy[i];
        if (a == 255) continue;
        // Adding 127 rounds to nearest: 201 at alpha 128 gives 25855 / 255 = 101, where plain
        // truncation would give 100.
        copy[i - 3] = static_cast<uint8_t>((copy[i - 3] * a + 127) / 255);
        copy[i - 2] = static_cast<uint8_t>((copy[i - 2] * a + 127) / 255);
        copy[i - 1] = static_cast<uint8_t>((copy[i - 1] * a + 127) / 255);
    }
    return initWithData(copy.data(), image->getWidth(), image->getHeight(), true);
}

bool Texture2D::initWithData(const uint8_t* rgba, int width, int height, bool premultiplied)
{
    if (width <= 0 || height <= 0) return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // maxSize stays 0 if the query writes nothing, and the check is then skipped.
    if (maxSize > 0 && (width > maxSize || height > maxSize)) {
        logError("Texture2D: %dx%d is larger than the GL limit %d", width, height, maxSize);
        return false;
    }
    // A repeated init keeps the name and replaces the pixels under it.
    if (!_name) glGenTextures(1, &_name);
    glBindTexture(GL_TEXTURE_2D, _name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    _width = width;
    _height = height;
    _premultiplied = premultiplied;
    // The upload replaces level 0 only, so older mipmaps no longer match and the filters chosen
    // below must not use them.
    _hasMipmaps = false;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (_antiAlias) setAntiAliasTexParameters();
    else setAliasTexParameters();
    return true;
}

void Texture2D::setAntiAliasTexParameters()
{
    _antiAlias = true;
    // Before the first upload only the choice is stored; initWithData applies it later.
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
    if (!_name) return;
    GLenum minFilter = p.minFilter;
    // A mipmap filter on a texture without mipmaps makes it incomplete in GL, so it falls back to
    // the plain filter of the same kind.
    if (!_hasMipmaps) {
        if (minFilter == GL_LINEAR_MIPMAP_LINEAR || minFilter == GL_LINEAR_MIPMAP_NEAREST) minFilter = GL_LINEAR;
        else if (minFilter == GL_NEAREST_MIPMAP_NEAREST || minFilter == GL_NEAREST_MIPMAP_LINEAR) minFilter = GL_NEAREST;
    }
    // Only this survives a later upload or generateMipmap, which derive both filters from it.
    _antiAlias = p.magFilter == GL_LINEAR;
    glBindTexture(GL_TEXTURE_2D, _name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(p.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(p.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(p.wrapT));
}

namespace {

// A power of two has a single bit set: 8 & 7 is 0, but 6 & 5 is 4.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

bool hasFullNpot()
{
    // Asked once, on the first call, so a GL context must be current by then.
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
    glBindTexture(GL_TEXTURE_2D, _name);
    glGenerateMipmap(GL_TEXTURE_2D);
    _hasMipmaps = true;
    if (_antiAlias) setAntiAliasTexParameters();
    else setAliasTexParameters();
    return true;
}

} // namespace eng
