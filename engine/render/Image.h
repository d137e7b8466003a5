#pragma once

#include "engine/base/Ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

// Decoded pixels, RGBA8, straight alpha, first row at the top.
class Image : public Ref {
public:
    // Pixels decoded off the main thread (a plain value: no reference counting there).
    struct Decoded {
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        bool hasAlpha = true;
        bool premultiplied = false;
    };

    Image() = default;
    ~Image() override;
    static Image* create() { auto* i = new Image(); i->autorelease(); return i; }

    // Loads through the search paths; a missing or corrupt file logs its name and returns false.
    bool initWithImageFile(const std::string& path);
    bool initWithImageData(const uint8_t* data, size_t size, const std::string& nameForLog = "<memory>");
    // PNG or JPEG bytes to pixels; safe on any thread, logs nothing.
    static bool decode(const uint8_t* data, size_t size, Decoded& out);
    bool initWithDecoded(Decoded&& decoded, const std::string& filePath = "");
    // In place, skipping opaque pixels; safe on any thread.
    static void premultiply(Decoded& decoded);
    bool initWithRawData(const uint8_t* rgba, int width, int height, bool premultiplied = false);

    // PNG keeps alpha; JPEG (by extension ".jpg"/".jpeg") is written without it.
    // With isToRGB a PNG is written without alpha too.
    bool saveToFile(const std::string& path, bool isToRGB = false) const;
    bool encodePNG(std::vector<uint8_t>& out, bool withAlpha = true) const;
    bool encodeJPEG(std::vector<uint8_t>& out, int quality = 90) const;
    // The same file handed to `write` a piece at a time as it is made; a
    // false from `write` stops the encode, which then returns false.
    using ByteSink = std::function<bool(const uint8_t* bytes, size_t size)>;
    bool encodeJPEG(const ByteSink& write, int quality = 90) const;

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    const uint8_t* getData() const { return _pixels.data(); }
    uint8_t* getData() { return _pixels.data(); }
    size_t getDataLen() const { return _pixels.size(); }
    bool hasAlpha() const { return _hasAlpha; }
    bool isPremultipliedAlpha() const { return _premultiplied; }
    const std::string& getFilePath() const { return _filePath; }

    void premultiplyAlpha();
    void unpremultiplyAlpha();
    void flipVertical();

    // Where the pixels go when the picture does (a read-back's buffer serves
    // the next read-back), instead of being freed.
    using PixelsSink = void (*)(std::vector<uint8_t>&&);
    void givePixelsBackTo(PixelsSink sink) { _pixelsSink = sink; }

private:
    std::vector<uint8_t> _pixels;
    int _width = 0, _height = 0;
    bool _hasAlpha = true;
    bool _premultiplied = false;
    std::string _filePath;
    PixelsSink _pixelsSink = nullptr;
};

} // namespace eng
