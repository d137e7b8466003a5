// Drawing nodes into a texture.
//
//   RenderTexture* rt = RenderTexture::create(512, 512, true);
//   rt->beginWithClear(0, 0, 0, 0);
//   rt->drawNode(face);          // or face->visit(renderer, AffineTransform::IDENTITY, 0)
//   rt->end();                   // the pixels are in the texture now
//
// Between begin() and end() a visited node is drawn with its own transform
// only (its parents are ignored), the texture's lower-left corner being the
// origin, one point a pixel. A node in no scene draws the same way. end()
// draws at once, so the texture is complete when it returns: from game code
// between frames (a touch, a timer) and from a node's visit while a frame is
// being built alike. Clipping nodes need the depth-stencil buffer.
//
// The texture holds premultiplied alpha and, as GL draws it, its first row is
// the bottom of the picture: a plain sprite on it shows it upside down, so
// getSprite() is flipped vertically. The texture is reference-counted on its
// own: a sprite or skin still showing it keeps it alive after the render
// texture is gone.
#pragma once

#include "engine/scene/Node.h"

#include <memory>
#include <string>

namespace eng {

class Image;
class RenderTarget;
class Sprite;
class Texture2D;

class RenderTexture : public Node {
public:
    enum class PixelFormat { RGBA8888 };

    // Null, with a log line, for a size of 0 or beyond the GL limit, or without GL.
    static RenderTexture* create(int width, int height, bool withDepthStencil = false);
    static RenderTexture* create(int width, int height, PixelFormat format, bool withDepthStencil = false);
    bool initWithSize(int width, int height, bool withDepthStencil);

    // Opens drawing into the texture; what is already there stays.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depth, int stencil);
    // Draws what was visited since begin() into the texture, at once.
    void end();
    bool isDrawing() const { return _drawing; }
    // Visits `node` with only its own transform; between begin() and end().
    void drawNode(Node* node);
    // begin, clear, end.
    void clear(float r, float g, float b, float a);

    Sprite* getSprite() const { return _sprite; }
    Texture2D* getTexture() const { return _texture; }
    int getPixelsWide() const { return _width; }
    int getPixelsHigh() const { return _height; }
    bool hasDepthStencil() const;

    // The picture read back, upright, straight alpha; the caller owns the image (release it).
    // Null, with a log line, when it cannot be read.
    Image* newImage(bool flipImage = true);
    bool readImage(Image& out, bool flipImage = true);
    // ".jpg"/".jpeg" is written without alpha, anything else as PNG. A relative
    // path lands in the writable folder.
    bool saveToFile(const std::string& path);

    void setBlendFunc(const BlendFunc& b) override;
    BlendFunc getBlendFunc() const override;
    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;

    ~RenderTexture() override;
    RenderTexture();

private:
    void open(bool clearColor, const Color4F& color, bool clearDepthStencil, float depth, int stencil);

    int _width = 0, _height = 0;
    RenderTarget* _target = nullptr;
    std::shared_ptr<Color4F> _clearWith; // between begin and end: the clear still to be done
    Texture2D* _texture = nullptr;
    Sprite* _sprite = nullptr;
    bool _drawing = false;
};

} // namespace eng
