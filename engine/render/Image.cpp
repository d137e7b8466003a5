/*
 * Turns PNG and JPEG data into rows of 8-bit RGBA and back, and converts between straight and
 * premultiplied alpha. Loading runs from initWithImageFile through initWithImageData and decode to
 * initWithDecoded, which takes over the pixel buffer; saveToFile picks an encoder by the file
 * name. libpng and libjpeg report errors through callbacks that longjmp back into the decoder or
 * encoder, so objects with destructors are declared ahead of each setjmp. _premultiplied says
 * which form _pixels holds, and the encoders and alpha conversions rely on it.
 */
#include "engine/render/Image.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <csetjmp>
#include <cctype>
#include <cstdlib>
#include <new>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace eng {

bool Image::initWithImageFile(const std::string& path)
{
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty()) {
        logError("Image: file not found '%s'", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!FileUtils::getInstance()->readFile(full, bytes)) {
        logError("Image: cannot read '%s'", full.c_str());
        return false;
    }
    // Set before the call below, which passes _filePath on to initWithDecoded.
    _filePath = full;
    return initWithImageData(bytes.data(), bytes.size(), full);
}

bool Image::initWithImageData(const uint8_t* data, size_t size, const std::string& nameForLog)
{
    Decoded d;
    if (!decode(data, size, d)) {
        logError("Image: cannot decode '%s' (not a valid PNG or JPEG)", nameForLog.c_str());
        // A failed decode leaves an empty image instead of the previous picture; the encoders then
        // return false.
        _pixels.clear();
        _width = _height = 0;
        return false;
    }
    std::string path = _filePath;
    return initWithDecoded(std::move(d), path);
}

Image::~Image()
{
    // The buffer is offered by move, so its allocation can be taken over. The call is made even
    // when the buffer is empty.
    if (_pixelsSink) _pixelsSink(std::move(_pixels));
}

// The buffer must hold exactly width x height x 4 bytes (24 for 2 x 3), as later loops index it by
// these sizes. A mismatch returns false and leaves the image unchanged.
bool Image::initWithDecoded(Decoded&& d, const std::string& filePath)
{
    if (d.width <= 0 || d.height <= 0 || d.pixels.size() != static_cast<size_t>(d.width) * d.height * 4) return false;
    _pixels = std::move(d.pixels);
    _width = d.width;
    _height = d.height;
    _hasAlpha = d.hasAlpha;
    _premultiplied = d.premultiplied;
    _filePath = filePath;
    return true;
}

// Copies width x height x 4 bytes, which the caller must provide. Alpha is assumed present without
// looking at the pixels.
bool Image::initWithRawData(const uint8_t* rgba, int width, int height, bool premultiplied)
{
    if (width <= 0 || height <= 0) return false;
    _width = width;
    _height = height;
    _pixels.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
    _premultiplied = premultiplied;
    _hasAlpha = true;
    return true;
}

namespace {

struct PngReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void pngRead(png_structp png, png_bytep out, png_size_t len)
{
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below never runs past the data.
    if (r->pos + len > r->size) png_error(png, "truncated");
    std::memcpy(out, r->data + r->pos, len);
    r->pos += len;
}

// libpng does not allow its error function to return. The jump lands at the setjmp in decodePNG or
// encodePNG; the message is dropped.
void pngError(png_structp png, png_const_charp msg)
{
    longjmp(png_jmpbuf(png), 1);
}

void pngWarn(png_structp, png_const_charp) {}

void pngWrite(png_structp png, png_bytep data, png_size_t len)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + len);
}

// Nothing is buffered, so there is nothing to flush. Passing null instead would make libpng use
// its own flush for FILE streams.
void pngFlush(png_structp) {}

constexpr unsigned kMaxSide = 16384;
// The most pixels a picture may have (128 MiB decoded), checked against the
// header before anything is allocated.
constexpr size_t kMaxPixels = size_t(32) << 20;
// Deflate packs at most about 1032 bytes into one; a PNG whose header claims more
// raw data than its file can hold is lying about its size.
constexpr size_t kMaxDeflateRatio = 1100;

// The sides are checked before the product, which keeps it from overflowing. 16384 x 2048 is
// exactly kMaxPixels and passes; 16384 x 2049 does not.
bool withinPixelBudget(unsigned w, unsigned h)
{
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && static_cast<size_t>(w) * h <= kMaxPixels;
}

struct JpegError {
    // Must stay the first member: the callbacks get a pointer to mgr and cast it to JpegError.
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool corrupt;
};

void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    // libjpeg expects error_exit not to return; this goes back to the setjmp of the running
    // decoder or encoder.
    longjmp(err->jump, 1);
}

void jpegSilence(j_common_ptr) {}

// The warnings by which libjpeg says the data is broken (it would go on and
// paint grey or garbage); the others (an unknown JFIF revision) are harmless.
bool isCorruptData(int code)
{
    switch (code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        return true;
    default:
        return false;
    }
}

// Negative levels are warnings, the rest trace messages. The flag is only noted here, since
// libjpeg carries on after a warning; decodeJPEG looks at it between calls.
void jpegWarning(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    if (level < 0 && isCorruptData(cinfo->err->msg_code)) err->corrupt = true;
}

} // namespace

namespace {

bool decodePNG(const uint8_t* data, size_t size, Image::Decoded& out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarn);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngReader reader{data, size, 0};
    std::vector<png_bytep> rows;
    // Locals touched after setjmp must not live in registers.
    volatile bool ok = false;
    // An error raised inside this block comes back here with a non-zero value, skips the block and
    // reaches the clean-up with ok still false.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &reader, pngRead);
        png_read_info(png, info);
        png_uint_32 w = png_get_image_width(png, info);
        png_uint_32 h = png_get_image_height(png, info);
        int colorType = png_get_color_type(png, info);
        int depth = png_get_bit_depth(png, info);
        if (!withinPixelBudget(w, h)) png_error(png, "bad size");
        // Each raw row has one filter byte in front. A 1000 x 1000 RGBA image needs 1000 x 4001 =
        // 4,001,000 bytes, so a file under 3578 bytes is refused. The 65536 leaves room for tiny
        // files. The row size must be asked for before the conversions below change it.
        if (static_cast<size_t>(h) * (png_get_rowbytes(png, info) + 1) > size * kMaxDeflateRatio + 65536)
            png_error(png, "more pixels than the file holds");
        // Tells whether the file carries alpha, not whether any pixel is transparent.
        bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
        // These conversions bring the PNG colour types to 8-bit RGBA: 16-bit samples are cut to 8,
        // palettes and greys become RGB, and a transparency chunk becomes alpha. The filler adds
        // opaque alpha where there is none. They must be set before png_read_update_info.
        if (depth == 16) png_set_strip_16(png);
        if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        out.width = static_cast<int>(w);
        out.height = static_cast<int>(h);
        out.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
        rows.resize(h);
        // The row pointers lead into one block, so libpng writes the picture without gaps and no
        // copy is needed.
        for (png_uint_32 y = 0; y < h; ++y) rows[y] = out.pixels.data() + static_cast<size_t>(y) * w * 4;
        png_read_image(png, rows.data());
        // Reads on to the end of the file, so one cut off after its pixels still counts as broken.
        // ok is set only after this.
        png_read_end(png, nullptr);
        out.hasAlpha = alpha;
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

bool decodeJPEG(const uint8_t* data, size_t size, Image::Decoded& out)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    // Declared before setjmp so a jump out of libjpeg still frees them.
    std::vector<uint8_t> px;
    std::vector<JSAMPROW> rows;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegSilence;
    err.mgr.emit_message = jpegWarning;
    err.corrupt = false;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Checked between the header and jpeg_start_decompress, before the large buffers are
    // allocated. Damage noticed in the header also ends it here.
    if (!withinPixelBudget(cinfo.image_width, cinfo.image_height) || err.corrupt) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Straight into RGBA rows (opaque alpha filled in by the library's colour conversion).
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    px.resize(static_cast<size_t>(w) * h * 4);
    rows.resize(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = px.data() + static_cast<size_t>(y) * w * 4;
    // A call may deliver fewer rows than asked for, so each round starts again at output_scanline.
    // The flag is tested each time to stop soon after damage is found.
    while (cinfo.output_scanline < cinfo.output_height && !err.corrupt) {
        JDIMENSION y = cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, rows.data() + y, cinfo.output_height - y);
    }
    // Finishing reads the rest of the data and can itself raise a warning, hence the second test
    // below.
    if (!err.corrupt) jpeg_finish_decompress(&cinfo);
    if (err.corrupt) {
        // libjpeg would pad a cut-off or damaged file with grey; it is a broken file, not a picture.
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_destroy_decompress(&cinfo);
    // `out` is changed only here, once nothing can fail any more.
    out.pixels.swap(px);
    out.width = w;
    out.height = h;
    out.hasAlpha = false;
    return true;
}

} // namespace

// Chooses the decoder by the leading bytes, not by a file name: eight signature bytes for PNG, FF
// D8 FF for JPEG. Anything else, or data too short to tell, returns false.
bool Image::decode(const uint8_t* data, size_t size, Decoded& out)
{
    if (!data) return false;
    if (size >= 8 && png_sig_cmp(data, 0, 8) == 0) return decodePNG(data, size, out);
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return decodeJPEG(data, size, out);
    return false;
}

// Appends the PNG to `out` without clearing it first, so bytes already there stay in front.
bool Image::encodePNG(std::vector<uint8_t>& out, bool withAlpha) const
{
    if (_pixels.empty()) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarn);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // PNG stores straight alpha, so a premultiplied image is converted in a copy and this one
    // stays as it is. Half-transparent red held as 128, 0, 0, 128 is written as 255, 0, 0, 128.
    Image straight;
    const Image* src = this;
    if (_premultiplied) {
        straight.initWithRawData(_pixels.data(), _width, _height, true);
        straight.unpremultiplyAlpha();
        src = &straight;
    }
    int channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> row(static_cast<size_t>(_width) * channels);
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, pngWrite, pngFlush);
        png_set_IHDR(png, info, static_cast<png_uint_32>(_width), static_cast<png_uint_32>(_height), 8,
                     withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // A low level trades a larger file for speed; the pixels are the same at any level.
        png_set_compression_level(png, 3);
        png_write_info(png, info);
        for (int y = 0; y < _height; ++y) {
            const uint8_t* s = src->getData() + static_cast<size_t>(y) * _width * 4;
            // With three channels the inner loop stops before the alpha byte, which packs the row
            // to 3 bytes a pixel.
            for (int x = 0; x < _width; ++x)
                for (int c = 0; c < channels; ++c) row[static_cast<size_t>(x) * channels + c] = s[x * 4 + c];
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

namespace {

// Covers bytes 3 and 7 of eight loaded at once, the alphas of two RGBA pixels. This holds for
// little-endian loads.
constexpr uint64_t kTwoAlphas = 0xFF000000FF000000ull;

bool twoOpaque(const uint8_t* p)
{
    uint64_t w;
    // memcpy loads the eight bytes without needing them aligned.
    std::memcpy(&w, p, sizeof w);
    return (w & kTwoAlphas) == kTwoAlphas;
}

// Opaque pixels, and clear ones already black, look the same on black.
bool sameOnBlack(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return p[3] == 255 || v == 0;
}

// The byte offset of the first pixel that black would change; `bytes` when
// none would (what lies around a capture's pictures is clear black).
size_t firstChangedOnBlack(const uint8_t* px, size_t bytes)
{
    // Skips pairs that are fully opaque or all zero. The first other pair ends the loop with i at
    // its start, and the single steps find the pixel: if the first is opaque and the second half
    // transparent, the result is 4.
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        if (twoOpaque(px + i)) continue;
        uint64_t w;
        std::memcpy(&w, px + i, sizeof w);
        if (w == 0) continue;
        break;
    }
    while (i < bytes && sameOnBlack(px + i)) i += 4;
    return i;
}

// Straight pixels onto black. Opaque and clear ones (most of a picture) are
// taken two at a time.
void darkenOnBlack(uint8_t* px, size_t bytes)
{
    // Scales colour by alpha, rounding down: 200 at alpha 128 becomes 100. The alpha byte is kept,
    // as the JPEG encoder skips it.
    auto darken = [px](size_t i) {
        unsigned a = px[i + 3];
        for (size_t c = i; c < i + 3; ++c) px[c] = static_cast<uint8_t>(px[c] * a / 255);
    };
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t w;
        std::memcpy(&w, px + i, sizeof w);
        uint64_t alphas = w & kTwoAlphas;
        if (alphas == kTwoAlphas) continue;
        // Two clear pixels become black whatever colour they held, the same result as darken would
        // give.
        if (alphas == 0) {
            std::memset(px + i, 0, 8);
            continue;
        }
        darken(i);
        darken(i + 4);
    }
    // An odd number of pixels leaves one over from the pairs.
    for (; i + 4 <= bytes; i += 4) darken(i);
}

} // namespace

namespace {

// The library's output, handed on a piece at a time.
struct JpegSink {
    // First member, as the callbacks cast the library's dest pointer back to JpegSink.
    jpeg_destination_mgr mgr;
    const Image::ByteSink* write;
    std::vector<uint8_t> piece;
};

// Makes the whole piece free again. libjpeg calls it once at the start, and sinkFull after each
// piece is written.
void sinkInit(j_compress_ptr cinfo)
{
    auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    sink->mgr.next_output_byte = sink->piece.data();
    sink->mgr.free_in_buffer = sink->piece.size();
}

boolean sinkFull(j_compress_ptr cinfo)
{
    auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    // The whole piece, whatever free_in_buffer says (the library's rule for this call).
    if (!(*sink->write)(sink->piece.data(), sink->piece.size())) {
        // Leaves through jpegErrorExit, so a refused write makes encodeJPEG return false.
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
    sinkInit(cinfo);
    // TRUE tells the library that the buffer is empty again; FALSE would suspend the compression.
    return TRUE;
}

// Writes the last, partly filled piece. With 60000 of 65536 bytes still free, that is 5536 bytes.
void sinkDone(j_compress_ptr cinfo)
{
    auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    size_t n = sink->piece.size() - sink->mgr.free_in_buffer;
    if (n > 0 && !(*sink->write)(sink->piece.data(), n)) {
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

} // namespace

bool Image::encodeJPEG(std::vector<uint8_t>& out, int quality) const
{
    out.clear();
    // A picture at this quality packs into well under a byte a pixel.
    out.reserve(static_cast<size_t>(_width) * _height / 2 + 65536);
    ByteSink append = [&out](const uint8_t* bytes, size_t n) {
        // Nothing may be thrown through the library.
        try {
            out.insert(out.end(), bytes, bytes + n);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    };
    // Runs the streaming encoder below with a sink that appends to `out`. A false from the sink
    // ends the encoding, and `out` is then emptied so that no half picture remains.
    if (encodeJPEG(append, quality)) return true;
    out.clear();
    return false;
}

bool Image::encodeJPEG(const ByteSink& write, int quality) const
{
    if (_pixels.empty()) return false;
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegSilence;
    // Pieces small enough to stay in the heap (a big buffer is a fresh
    // mapping, paid for in page faults on each save).
    JpegSink sink;
    sink.write = &write;
    sink.piece.resize(64 * 1024);
    sink.mgr.init_destination = sinkInit;
    sink.mgr.empty_output_buffer = sinkFull;
    sink.mgr.term_destination = sinkDone;
    // Declared ahead of setjmp, so a jump out of the library does not skip their destructors.
    std::vector<uint8_t> chunk;
    std::vector<JSAMPROW> rows;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // Must follow jpeg_create_compress, which zeroes the structure apart from its error manager.
    cinfo.dest = &sink.mgr;
    cinfo.image_width = static_cast<JDIMENSION>(_width);
    cinfo.image_height = static_cast<JDIMENSION>(_height);
    // The rows go in as they lie: the library skips the fourth byte.
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(_width) * 4;
    // Without alpha the picture stands on black, as a premultiplied one already
    // does: straight rows that black changes go through a darkened copy, a few
    // at a time.
    constexpr int kChunk = 16;
    rows.resize(kChunk);
    // Works in strips of up to 16 rows: a height of 40 goes in as 16, 16 and 8. next_scanline is
    // advanced by the library as it takes rows.
    while (cinfo.next_scanline < cinfo.image_height) {
        int y = static_cast<int>(cinfo.next_scanline);
        int n = std::min(kChunk, _height - y);
        const uint8_t* src = _pixels.data() + static_cast<size_t>(y) * stride;
        size_t bytes = static_cast<size_t>(n) * stride;
        // The copy is made only when black would change some pixel of the strip; otherwise the
        // rows are read straight from _pixels.
        if (!_premultiplied && firstChangedOnBlack(src, bytes) < bytes) {
            chunk.assign(src, src + bytes);
            darkenOnBlack(chunk.data(), bytes);
            src = chunk.data();
        }
        for (int i = 0; i < n; ++i) rows[static_cast<size_t>(i)] = const_cast<uint8_t*>(src) + static_cast<size_t>(i) * stride;
        jpeg_write_scanlines(&cinfo, rows.data(), static_cast<JDIMENSION>(n));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool Image::saveToFile(const std::string& path, bool isToRGB) const
{
    std::string lower = path;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Names ending in .jpg or .jpeg, in any case, become JPEG and others PNG; isToRGB matters for
    // PNG alone. The length test is needed: for a four-letter name size - 5 wraps to npos, which
    // is also what rfind gives when it finds nothing.
    bool jpeg = lower.size() > 4 && (lower.rfind(".jpg") == lower.size() - 4 || lower.rfind(".jpeg") == lower.size() - 5);
    std::vector<uint8_t> bytes;
    bool ok = jpeg ? encodeJPEG(bytes) : encodePNG(bytes, !isToRGB);
    if (!ok) {
        logError("Image: cannot encode '%s'", path.c_str());
        return false;
    }
    return FileUtils::getInstance()->writeFileAtomically(path, bytes);
}

namespace {

// Scales colour by alpha, rounded to nearest: 150 at alpha 100 is 58.8 and becomes 59. At alpha 0
// the colour becomes 0 and cannot be recovered.
void premultiplyPixels(std::vector<uint8_t>& px)
{
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        unsigned a = px[i + 3];
        if (a == 255) continue; // most pixels of most pictures: nothing to do
        px[i] = static_cast<uint8_t>((px[i] * a + 127) / 255);
        px[i + 1] = static_cast<uint8_t>((px[i + 1] * a + 127) / 255);
        px[i + 2] = static_cast<uint8_t>((px[i + 2] * a + 127) / 255);
    }
}

} // namespace

void Image::premultiply(Decoded& d)
{
    // The flag makes a second call do nothing; multiplying twice would darken the picture. Without
    // alpha the pixels are opaque already, so setting the flag is enough.
    if (d.premultiplied) return;
    if (d.hasAlpha) premultiplyPixels(d.pixels);
    d.premultiplied = true;
}

void Image::premultiplyAlpha()
{
    if (_premultiplied) return;
    premultiplyPixels(_pixels);
    _premultiplied = true;
}

// Divides colour by alpha with rounding. Some precision stays lost, above all at low alpha, where
// few distinct values were kept.
void Image::unpremultiplyAlpha()
{
    if (!_premultiplied) return;
    for (size_t i = 0; i + 3 < _pixels.size(); i += 4) {
        unsigned a = _pixels[i + 3];
        // Alpha 0 would divide by zero and alpha 255 changes nothing.
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c) {
            unsigned v = (_pixels[i + c] * 255u + a / 2) / a;
            // A colour above its alpha would overflow the byte: 200 at alpha 100 gives 510 and is
            // held at 255.
            _pixels[i + c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
    _premultiplied = false;
}

// Swaps rows from the outside in through a one-row buffer. With 5 rows, 0 and 4 change places,
// then 1 and 3; row 2 stays.
void Image::flipVertical()
{
    size_t stride = static_cast<size_t>(_width) * 4;
    std::vector<uint8_t> tmp(stride);
    for (int y = 0; y < _height / 2; ++y) {
        uint8_t* a = _pixels.data() + y * stride;
        uint8_t* b = _pixels.data() + (_height - 1 - y) * stride;
        std::memcpy(tmp.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, tmp.data(), stride);
    }
}

} // namespace eng
