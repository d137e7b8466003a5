// Pictures whose headers lie: the decoder refuses them before it allocates,
// and JPEG data that libjpeg calls corrupt is refused rather than painted grey.
#include "tests/support/TestEnv.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using eng::Image;

namespace {

uint32_t crc32(const uint8_t* p, size_t n)
{
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A picture of noise, encoded, so that its compressed data is not trivially small.
std::vector<uint8_t> noise(int w, int h, bool png)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    uint32_t seed = 12345;
    for (auto& v : px) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<uint8_t>(seed >> 16);
    }
    Image img;
    img.initWithRawData(px.data(), w, h);
    std::vector<uint8_t> out;
    EXPECT_TRUE(png ? img.encodePNG(out) : img.encodeJPEG(out));
    return out;
}

// The PNG with its header claiming another size (the checksum made right again).
std::vector<uint8_t> pngClaiming(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> png = noise(64, 64, true);
    put32(png, 16, w);
    put32(png, 20, h);
    put32(png, 29, crc32(&png[12], 17));
    return png;
}

// The JPEG with its frame header claiming another size.
std::vector<uint8_t> jpegClaiming(uint16_t w, uint16_t h)
{
    std::vector<uint8_t> jpg = noise(64, 64, false);
    for (size_t i = 2; i + 9 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
            jpg[i + 5] = static_cast<uint8_t>(h >> 8);
            jpg[i + 6] = static_cast<uint8_t>(h);
            jpg[i + 7] = static_cast<uint8_t>(w >> 8);
            jpg[i + 8] = static_cast<uint8_t>(w);
            break;
        }
    return jpg;
}

long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST(ImageDecodeTest, HeadersClaimingHugePicturesAreRefusedBeforeAllocating)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"png 16384x16384", pngClaiming(16384, 16384)},
        {"png 16384x4000", pngClaiming(16384, 4000)},
        {"png 4000x4000", pngClaiming(4000, 4000)}, // within the budget, more than the file can hold
        {"png 20000x20", pngClaiming(20000, 20)},
        {"jpeg 5120x7680", jpegClaiming(5120, 7680)},
        {"jpeg 16384x16384", jpegClaiming(16384, 16384)},
        {"jpeg 65535x1", jpegClaiming(65535, 1)},
    };
    long before = peakKiB();
    for (const Case& c : cases) {
        Image::Decoded d;
        EXPECT_FALSE(Image::decode(c.bytes.data(), c.bytes.size(), d)) << c.what;
        EXPECT_TRUE(d.pixels.empty()) << c.what;
    }
    EXPECT_LT(peakKiB() - before, 64 * 1024) << "KiB of peak memory grew while refusing";

    // The same files with their true sizes decode.
    for (const auto& bytes : {pngClaiming(64, 64), jpegClaiming(64, 64)}) {
        Image::Decoded d;
        EXPECT_TRUE(Image::decode(bytes.data(), bytes.size(), d)) << bytes.size() << " bytes";
        EXPECT_EQ(d.width, 64);
    }
}

TEST(ImageDecodeTest, JpegDataLibjpegCallsCorruptIsRefused)
{
    std::vector<uint8_t> good = noise(128, 128, false);
    size_t scan = 0;
    for (size_t i = 2; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xDA) scan = i;
    ASSERT_GT(scan, 0u);
    size_t mid = scan + (good.size() - scan) / 2;

    std::vector<uint8_t> marker = good; // a restart marker where none belongs
    marker[mid] = 0xFF;
    marker[mid + 1] = 0xD3;
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(mid)); // no end at all
    std::vector<uint8_t> junk = good; // bytes of nonsense before the end marker
    junk.insert(junk.end() - 2, 64, 0x5A);
    std::vector<uint8_t> ended = cut; // cut short, yet properly ended
    ended.insert(ended.end(), {0xFF, 0xD9});

    for (const auto* bytes : {&marker, &cut, &junk, &ended}) {
        Image::Decoded d;
        EXPECT_FALSE(Image::decode(bytes->data(), bytes->size(), d)) << bytes->size() << " bytes";
    }
    Image::Decoded d;
    EXPECT_TRUE(Image::decode(good.data(), good.size(), d));
}

TEST(ImageDecodeTest, ARefusedFileIsLoggedByName)
{
    std::vector<uint8_t> bomb = pngClaiming(16384, 16384);
    eng::LogCapture logs;
    Image img;
    EXPECT_FALSE(img.initWithImageData(bomb.data(), bomb.size(), "content/bomb.png"));
    EXPECT_TRUE(logs.contains("content/bomb.png"));
}

} // namespace
