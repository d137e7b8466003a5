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

// Pixel of an upright image, x/y with the origin at the lower left (as nodes are placed).
inline eng::Color4B at(const eng::Image& img, int x, int y)
{
    int row = img.getHeight() - 1 - y;
    const uint8_t* p = img.getData() + (static_cast<size_t>(row) * img.getWidth() + x) * 4;
    return eng::Color4B(p[0], p[1], p[2], p[3]);
}

inline bool near(const eng::Color4B& a, const eng::Color4B& b, int tolerance = 2)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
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

inline eng::Color4B at(const Picture& pic, int x, int y)
{
    int row = pic.height - 1 - y;
    const uint8_t* p = pic.data.data() + (static_cast<size_t>(row) * pic.width + x) * 4;
    return eng::Color4B(p[0], p[1], p[2], p[3]);
}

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
