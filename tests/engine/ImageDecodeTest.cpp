// Pictures whose headers lie: the decoder refuses them before it allocates,
// and JPEG data that libjpeg calls corrupt is refused rather than painted grey.
#include "tests/support/TestEnv.h"

#include <sys/resource.h>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <vector>

using eng::Image;

namespace {

uint32_t crc32(const uint8_t* p, size_t n)
{
    // Works bit by bit on the reflected polynomial of PNG checksums. The term 0 - (c & 1) is all
    // ones when the low bit is set and zero otherwise, so the polynomial is mixed in only for a
    // set bit. Empty input gives 0.
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    // Writes the highest byte first, as PNG stores its numbers: 16384 becomes 00 00 40 00. It
    // overwrites in place and checks no bounds, so at + 3 must lie inside the vector.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A picture of noise, encoded, so that its compressed data is not trivially small.
std::vector<uint8_t> noise(int w, int h, bool png)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    // A fixed seed gives the same bytes on every run. The value is taken from bit 16 upward
    // because the low bits of such a generator repeat after short cycles; the multiplication may
    // wrap, which is well defined for unsigned numbers.
    uint32_t seed = 12345;
    for (auto& v : px) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<uint8_t>(seed >> 16);
    }
    Image img;
    img.initWithRawData(px.data(), w, h);
    std::vector<uint8_t> out;
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot stand
    // in a function that returns one.
    EXPECT_TRUE(png ? img.encodePNG(out) : img.encodeJPEG(out));
    return out;
}

// The PNG with its header claiming another size (the checksum made right again).
std::vector<uint8_t> pngClaiming(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> png = noise(64, 64, true);
    // After the 8 byte signature and the 4 byte length, the header chunk's type starts at 12, the
    // width at 16, the height at 20 and the checksum at 29. The checksum covers type and data, 4 +
    // 13 = 17 bytes, so it must be computed after both sizes are written. The compressed data
    // still holds 64 x 64 pixels.
    put32(png, 16, w);
    put32(png, 20, h);
    put32(png, 29, crc32(&png[12], 17));
    return png;
}

// The JPEG with its frame header claiming another size.
std::vector<uint8_t> jpegClaiming(uint16_t w, uint16_t h)
{
    std::vector<uint8_t> jpg = noise(64, 64, false);
    // Starts behind the two byte start marker and looks for a baseline frame header, FF C0.
    // Marker, length and precision take five bytes, then comes the height before the width. The
    // loop bound keeps i + 8 inside the data; without such a marker the file comes back unchanged.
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
    // Linux reports this in KiB, and it is a high-water mark that never falls again. It can show
    // growth only between two readings, which is why the first is taken after the test files have
    // been built.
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
    // The largest claim, 16384 x 16384 at four bytes a pixel, would need 1 GiB, far above the 64
    // MiB allowed here.
    EXPECT_LT(peakKiB() - before, 64 * 1024) << "KiB of peak memory grew while refusing";

    // The same files with their true sizes decode.
    for (const auto& bytes : {pngClaiming(64, 64), jpegClaiming(64, 64)}) {
        // The helpers also patch these headers, only with the true size. A wrong offset or
        // checksum in them would fail here instead of passing as a refusal above.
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
    // Halfway between the start of the scan and the end of the file, so the damage hits the
    // compressed picture data and leaves the headers whole.
    size_t mid = scan + (good.size() - scan) / 2;

    std::vector<uint8_t> marker = good; // a restart marker where none belongs
    marker[mid] = 0xFF;
    marker[mid + 1] = 0xD3;
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(mid)); // no end at all
    std::vector<uint8_t> junk = good; // bytes of nonsense before the end marker
    // The last two bytes are the end marker, and the nonsense goes in just before them. The file
    // is then complete and properly ended but carries data that belongs to no block.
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

TEST(ImageDecodeTest, JpegsRoundTripOpaqueOnBlackWhateverTheirAlpha)
{
    // Bands of rows taller than the encoder's batches, an odd width, and a
    // band of straight alpha beside opaque pixels within each row.
    constexpr int kW = 37, kH = 50;
    struct Band {
        int top;
        eng::Color4B in, out;
    };
    // Alpha is laid over black: 240 * 128 / 255 is about 120, 180 becomes 90 and 20 becomes 10,
    // while alpha 0 leaves plain black. The tops must rise, because bandAt takes the last band
    // that starts at or above the row.
    const Band bands[] = {{0, {200, 40, 90, 255}, {200, 40, 90, 255}},
                          {12, {240, 180, 20, 128}, {120, 90, 10, 255}},
                          {30, {255, 255, 255, 0}, {0, 0, 0, 255}}};
    auto bandAt = [&](int y) {
        const Band* b = &bands[0];
        for (const Band& band : bands)
            if (y >= band.top) b = &band;
        return *b;
    };
    std::vector<uint8_t> px(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The last columns stay opaque grey, so see-through pixels share rows with opaque ones.
            eng::Color4B c = x >= kW - 5 ? eng::Color4B(90, 90, 90, 255) : bandAt(y).in;
            uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    Image img;
    ASSERT_TRUE(img.initWithRawData(px.data(), kW, kH));
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(img.encodeJPEG(jpeg));
    Image::Decoded d;
    ASSERT_TRUE(Image::decode(jpeg.data(), jpeg.size(), d));
    ASSERT_EQ(d.width, kW);
    ASSERT_EQ(d.height, kH);
    EXPECT_FALSE(d.hasAlpha);
    // Colours may be off by 6 since JPEG is lossy. Alpha must be exactly 255, as it does not come
    // from the compressed data.
    auto near = [](const uint8_t* p, eng::Color4B c) {
        return std::abs(p[0] - c.r) <= 6 && std::abs(p[1] - c.g) <= 6 && std::abs(p[2] - c.b) <= 6 && p[3] == 255;
    };
    for (const Band& b : bands) {
        int y = b.top + 4; // clear of the band edges, where the picture blurs
        const uint8_t* p = &d.pixels[(static_cast<size_t>(y) * kW + 10) * 4];
        EXPECT_TRUE(near(p, b.out)) << "row " << y << ": " << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2])
                                    << ", " << int(p[3]);
        const uint8_t* grey = &d.pixels[(static_cast<size_t>(y) * kW + kW - 2) * 4];
        EXPECT_TRUE(near(grey, eng::Color4B(90, 90, 90, 255))) << "row " << y;
    }
}

TEST(ImageDecodeTest, GreyJpegsDecodeToOpaqueRgba)
{
    constexpr int kW = 20, kH = 10;
    std::vector<uint8_t> grey(static_cast<size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) grey[static_cast<size_t>(y) * kW + x] = x < kW / 2 ? 40 : 220;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error handler must be set before the compressor is created, because creating it may
    // already report errors. The grey picture goes to libjpeg directly so that the file has a
    // single component.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // A null pointer and a size of 0 let libjpeg allocate the output itself. The buffer then
    // belongs to the caller, so it is copied and released with free once compression has finished.
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = kW;
    cinfo.image_height = kH;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = grey.data() + static_cast<size_t>(cinfo.next_scanline) * kW;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(mem, mem + size);
    free(mem);

    Image::Decoded d;
    ASSERT_TRUE(Image::decode(bytes.data(), bytes.size(), d));
    ASSERT_EQ(d.pixels.size(), static_cast<size_t>(kW) * kH * 4);
    // The edge between the greys is at column 10, inside the 8 x 8 blocks of columns 8 to 15.
    // Columns 2 and 17 lie in other blocks, so ringing from the edge doesn't reach them.
    for (int x : {2, kW - 3}) {
        const uint8_t* p = &d.pixels[(static_cast<size_t>(5) * kW + x) * 4];
        int want = x < kW / 2 ? 40 : 220;
        EXPECT_NEAR(p[0], want, 4) << x;
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
        EXPECT_EQ(p[3], 255);
    }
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
