// Pictures written for tests and pixels read back from them.
#pragma once

#include "tests/support/TestEnv.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace pixels {

// A PNG in the scratch folder whose pixel (x, y) (origin top left) is fill(x, y).
inline std::string writePng(const std::string& name, int w, int h, const std::function<eng::Color4B(int, int)>& fill)
{
    return testenv::writePng(testenv::scratchDir() + "/" + name, w, h, fill);
}

inline std::string writeSolidPng(const std::string& name, int w, int h, eng::Color4B c)
{
    return testenv::writeSolidPng(testenv::scratchDir() + "/" + name, w, h, c);
}

// Pixel (x, y) of anything laid out as an RGBA image, with the origin at the
// top left, as the rows are stored.
template <typename Pic>
inline eng::Color4B stored(const Pic& pic, int x, int y)
{
    const uint8_t* p = pic.getData() + (static_cast<size_t>(y) * pic.getWidth() + x) * 4;
    return eng::Color4B(p[0], p[1], p[2], p[3]);
}

// Pixel of an upright image, x/y with the origin at the lower left (as nodes are placed).
template <typename Pic>
inline eng::Color4B at(const Pic& pic, int x, int y)
{
    return stored(pic, x, pic.getHeight() - 1 - y);
}

// Colour channels within `tolerance`, alpha aside (a screen or a JPEG has no say in it).
inline bool nearRgb(const eng::Color4B& a, const eng::Color4B& b, int tolerance = 2)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline bool near(const eng::Color4B& a, const eng::Color4B& b, int tolerance = 2)
{
    return nearRgb(a, b, tolerance) && std::abs(a.a - b.a) <= tolerance;
}

// A pixel of a picture file (origin lower left); transparent black when it does not load.
inline eng::Color4B inFile(const std::string& file, int x, int y)
{
    eng::Image image;
    if (!image.initWithImageFile(file)) return eng::Color4B(0, 0, 0, 0);
    return at(image, x, y);
}

// A render texture's pixel (origin lower left); transparent black when it cannot be read.
inline eng::Color4B inTexture(eng::RenderTexture* rt, int x, int y)
{
    eng::Image image;
    if (!rt || !rt->readImage(image)) return eng::Color4B(0, 0, 0, 0);
    return at(image, x, y);
}

inline std::string str(const eng::Color4B& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// A copy of an image's pixels (images themselves are reference-counted, not copied).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> data;
    Picture() = default;
    explicit Picture(const eng::Image& img)
        : width(img.getWidth()), height(img.getHeight()), data(img.getData(), img.getData() + img.getDataLen())
    {
    }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    const uint8_t* getData() const { return data.data(); }
};

// The frame drawn last.
inline Picture frame()
{
    eng::Image img;
    EXPECT_TRUE(testenv::readFrame(img));
    return Picture(img);
}

// A render texture's picture, read back.
inline Picture readBack(eng::RenderTexture* rt)
{
    eng::Image img;
    EXPECT_TRUE(rt->readImage(img));
    return Picture(img);
}

} // namespace pixels

#define EXPECT_PIXEL_NEAR(actual, expected, tolerance)                                                          \
    EXPECT_TRUE(pixels::near((actual), (expected), (tolerance)))                                                \
        << "pixel " << pixels::str(actual) << ", expected " << pixels::str(expected)
