#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <cstdint>
#include <string>

namespace eng {

class Image;

// A GL texture, RGBA8888. Textures made from images hold premultiplied alpha.
// Filtering defaults to linear; wrapping to clamp-to-edge.
class Texture2D : public Ref {
public:
    // GL enums (GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE, ...).
    struct TexParams {
        unsigned minFilter, magFilter, wrapS, wrapT;
    };

    Texture2D();
    ~Texture2D() override;

    bool initWithImage(const Image* image);
    // pixels may be null for an empty texture (render targets).
    bool initWithData(const uint8_t* rgba, int width, int height, bool premultiplied);

    unsigned getName() const { return _name; }
    int getPixelsWide() const { return _width; }
    int getPixelsHigh() const { return _height; }
    Size getContentSize() const { return Size(static_cast<float>(_width), static_cast<float>(_height)); }
    bool hasPremultipliedAlpha() const { return _premultiplied; }
    void setPremultipliedAlpha(bool p) { _premultiplied = p; }
    // Every pixel fully opaque: known of textures made from a picture, so the
    // renderer can draw them without blending. Textures made from data are not.
    bool isOpaque() const { return _opaque; }
    // In texture pixels (origin top left): the box outside which every pixel is
    // fully transparent, so drawing there changes nothing. Known of textures
    // made from a picture; the whole texture otherwise. Empty: nothing shows.
    const Rect& getVisibleRect() const { return _visibleRect; }
    // In texture pixels: a large box of fully opaque pixels inside a picture
    // that has see-through ones (its inside, mostly), so the renderer can draw
    // it without blending. Empty when none is known or worth it.
    const Rect& getOpaqueRect() const { return _opaqueRect; }
    size_t getBytes() const { return static_cast<size_t>(_width) * _height * 4 * (_hasMipmaps ? 4 : 3) / 3; }

    void setAntiAliasTexParameters(); // linear
    void setAliasTexParameters();     // nearest
    bool isAntiAlias() const { return _antiAlias; }
    // A mipmap minifying filter on a texture without mipmaps falls back to its
    // plain form (a GL texture would otherwise sample as black).
    void setTexParameters(const TexParams& params);
    // False, with a log line, where GL cannot build mipmaps for this size.
    bool generateMipmap();
    bool hasMipmaps() const { return _hasMipmaps; }

    const std::string& getPath() const { return _path; }
    void setPath(const std::string& p) { _path = p; }

    static long liveTextures();

private:
    unsigned _name = 0;
    int _width = 0, _height = 0;
    bool _premultiplied = true;
    bool _opaque = false;
    Rect _visibleRect;
    Rect _opaqueRect;
    bool _hasMipmaps = false;
    bool _antiAlias = true;
    std::string _path;
};

} // namespace eng
