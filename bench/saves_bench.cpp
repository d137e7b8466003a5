// Saves, decoding and mipmaps, each beside the floor it is measured against in
// the same run:
//
//   build/default/bench/makeover_bench --benchmark_filter='Save|Decode|Mipmap' --benchmark_repetitions=9
//
// BM_AlbumSave: the nail studio's album save (a capture of a full screen of
//   pictures with the depth-stencil buffer asked for, read back upright, JPEG,
//   hidden temporary file, fsync, link), split into its steps (counters in ms),
//   the read-back with no kept pixels to take, and the fsync alone.
// BM_Decode/0 and /1: the game's JPEG and PNG pictures decoded by the engine
//   and by the library's own plain API, in turn; "ratio" is engine / library.
// BM_Mipmap512: the make-up finish's mipmap chain for a 512x512 render
//   texture, and the GL's own build, first in the process and after.
#include "Classes/nailpreset/core/StageHelper.h"
#include "bench/BenchEnv.h"
#include "engine/Engine.h"
#include "engine/render/Framebuffer.h"
#include "engine/render/GL.h"
#include "engine/render/RenderTarget.h"
#include "app/desktop/DesktopPlatform.h"
#include "kit/bridges/QrnInternalLibManager.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace eng;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A scratch folder that goes when the benchmark ends.
struct Scratch {
    std::string dir;
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "makeover-bench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data())) dir = name.data();
    }
    ~Scratch()
    {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

void useAssets()
{
    FileUtils* files = FileUtils::getInstance();
    files->setAssetRoot(MAKEOVER_BENCH_ASSET_DIR);
    files->setSearchPaths({"content/", "studio/", "sound/", "studio/ui/"});
    setLogLevel(LogLevel::Warn);
}

// The nail studio's screen as the save sees it: a full-screen backdrop and the
// hand with its pictures, drawn into the capture.
struct SaveStage {
    Node* bg = nullptr;
    Node* content = nullptr;
    // A stencil clip drawn before everything: the whole capture then draws
    // with the depth-stencil buffer attached, as every capture did before.
    Node* stencilFirst = nullptr;
    bool ok = false;
    SaveStage()
    {
        if (!bench::useEngineContext()) return;
        useAssets();
        bg = Node::create();
        bg->retain();
        // The studio's first background, centred as the studio places it.
        Sprite* backdrop = Sprite::create("content/nailpreset/ch_bg/1.png");
        if (!backdrop) return;
        Size v = Director::getInstance()->getVisibleSize();
        backdrop->setPosition(v.width / 2, v.height / 2);
        bg->addChild(backdrop);
        content = Node::create();
        content->retain();
        Sprite* hand = Sprite::create("content/nailpreset/hand/1_1.png");
        if (hand) {
            hand->setPosition(v.width / 2, v.height / 2);
            content->addChild(hand);
        }
        for (int i = 0; i < 20; ++i) {
            Sprite* gem = Sprite::create("content/naildesign/gem/" + std::to_string(i % 9 + 1) + ".png");
            if (!gem) continue;
            gem->setPosition(200 + (i % 5) * 50, 300 + (i / 5) * 60);
            content->addChild(gem);
        }
        ClippingNode* clip = ClippingNode::create(LayerColor::create(Color4B(255, 255, 255, 255), 8, 8));
        clip->addChild(LayerColor::create(Color4B(255, 255, 255, 255), 4, 4));
        stencilFirst = clip;
        stencilFirst->retain();
        ok = true;
    }
    ~SaveStage()
    {
        safeRelease(bg);
        safeRelease(content);
        safeRelease(stencilFirst);
        Director::getInstance()->purgeAll();
    }
};

void BM_AlbumSave(benchmark::State& state)
{
    SaveStage stage;
    Scratch scratch;
    if (!stage.ok || scratch.dir.empty()) {
        state.SkipWithError("no GL or no assets");
        return;
    }
    DesktopPlatform* platform = DesktopPlatform::getInstance();
    platform->setStorageRoot(scratch.dir);
    PlatformLayer::install(platform);
    Size v = Director::getInstance()->getVisibleSize();
    std::vector<double> capture, withStencil, readBack, faults, glRead, encode, encodePieces, libraryEncode, save, fsyncs,
        readBackFresh;
    std::vector<uint8_t> kept;
    int turn = 0;
    tjhandle tj = tjInitCompress();
    std::vector<uint8_t> bytes(300 * 1024, 7);
    for (auto _ : state) {
        // The two captures take turns going first, so neither pays the other's after-effects.
        auto withTwinFromStart = [&] {
            auto ts = Clock::now();
            RenderTexture* twin =
                StageHelper::getInstance()->captureScreen({stage.stencilFirst, stage.bg, stage.content}, v, true);
            glFinish();
            if (twin) withStencil.push_back(since(ts));
        };
        if (turn++ % 2) withTwinFromStart();
        auto t0 = Clock::now();
        RenderTexture* shot = StageHelper::getInstance()->captureScreen({stage.bg, stage.content}, v, true);
        glFinish();
        double c = since(t0);
        if (turn % 2) withTwinFromStart();
        // The floor of the read-back: the GL's read into a buffer kept from the last time.
        if (shot) {
            auto fb = Framebuffer::create(shot->getTexture()->getName(), shot->getPixelsWide(), shot->getPixelsHigh(),
                                          Framebuffer::DepthStencil::None);
            auto tr = Clock::now();
            if (fb && fb->readPixels(kept)) glRead.push_back(since(tr));
        }
        long faults0 = minorFaults();
        auto t1 = Clock::now();
        Image* image = shot ? shot->newImage(true) : nullptr;
        double r = since(t1);
        faults.push_back(static_cast<double>(minorFaults() - faults0));
        // A save with no kept pixels (the first in a quarter second): read back
        // while the picture above still holds its buffer.
        if (image) {
            while (RenderTarget::keptPixelsCount() > 0) RenderTarget::takePixels(image->getDataLen());
            auto tf = Clock::now();
            Image* fresh = shot->newImage(true);
            readBackFresh.push_back(since(tf));
            if (fresh) fresh->release();
        }
        // The library's own API on the same pixels, with a handle kept.
        if (image) {
            unsigned char* mem = nullptr;
            unsigned long size = 0;
            auto tl = Clock::now();
            tjCompress2(tj, image->getData(), image->getWidth(), image->getWidth() * 4, image->getHeight(), TJPF_RGBX,
                        &mem, &size, TJSAMP_420, 90, 0);
            libraryEncode.push_back(since(tl));
            tjFree(mem);
        }
        // The encode alone (the save encodes again), into memory and in pieces
        // to a sink, as the save writes it.
        std::vector<uint8_t> jpeg;
        auto te = Clock::now();
        if (image) image->encodeJPEG(jpeg);
        encode.push_back(since(te));
        size_t streamed = 0;
        auto tp = Clock::now();
        if (image) image->encodeJPEG([&](const uint8_t*, size_t n) {
            streamed += n;
            return true;
        });
        encodePieces.push_back(since(tp));
        benchmark::DoNotOptimize(streamed);
        auto t2 = Clock::now();
        bool saved = false;
        QrnInternalLibManager::getInstance()->saveToAlbum(image, [&](bool ok) { saved = ok; }, "Bench");
        double s = since(t2);
        state.SetIterationTime(c + r + s);
        if (image) image->release();
        if (!saved) {
            state.SkipWithError("the save failed");
            break;
        }
        capture.push_back(c);
        readBack.push_back(r);
        save.push_back(s);
        // The floor of the write: a file of the picture's size, written and fsynced.
        std::string path = scratch.dir + "/.fsync-probe";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            if (::write(fd, bytes.data(), bytes.size()) > 0) {
                auto t3 = Clock::now();
                ::fsync(fd);
                fsyncs.push_back(since(t3));
            }
            ::close(fd);
        }
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(scratch.dir + "/Bench", ec)) fs::remove(e.path(), ec);
        AutoreleasePool::instance().clear();
    }
    PlatformLayer::install(nullptr);
    state.counters["capture_ms"] = median(capture) * 1e3;
    state.counters["capture_stencil_ms"] = median(withStencil) * 1e3;
    state.counters["readback_ms"] = median(readBack) * 1e3;
    state.counters["readback_fresh_ms"] = median(readBackFresh) * 1e3;
    state.counters["gl_read_ms"] = median(glRead) * 1e3;
    state.counters["readback_faults"] = median(faults);
    state.counters["encode_ms"] = median(encode) * 1e3;
    state.counters["encode_pieces_ms"] = median(encodePieces) * 1e3;
    state.counters["library_encode_ms"] = median(libraryEncode) * 1e3;
    state.counters["encode_write_ms"] = median(save) * 1e3;
    tjDestroy(tj);
    state.counters["fsync_ms"] = median(fsyncs) * 1e3;
}
BENCHMARK(BM_AlbumSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

std::vector<std::vector<uint8_t>> gamePictures(bool jpeg)
{
    std::vector<std::vector<uint8_t>> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(MAKEOVER_BENCH_ASSET_DIR, ec)) {
        std::string ext = e.path().extension().string();
        if (jpeg ? ext != ".jpg" : ext != ".png") continue;
        // Pictures of some size: the icons decode in microseconds and time mostly the set-up.
        if (e.file_size(ec) < 16 * 1024) continue;
        std::vector<uint8_t> bytes;
        if (FileUtils::getInstance()->readFile(e.path().string(), bytes)) files.push_back(std::move(bytes));
        if (files.size() >= 24) break;
    }
    return files;
}

bool libraryJpeg(tjhandle tj, const std::vector<uint8_t>& file, std::vector<uint8_t>& px)
{
    int w = 0, h = 0, sub = 0, space = 0;
    if (tjDecompressHeader3(tj, file.data(), file.size(), &w, &h, &sub, &space) != 0) return false;
    px.resize(static_cast<size_t>(w) * h * 4);
    return tjDecompress2(tj, file.data(), file.size(), px.data(), w, w * 4, h, TJPF_RGBA, 0) == 0;
}

// The engine's former way, for comparison: RGB rows one at a time, each widened to RGBA.
bool rgbThenWiden(const std::vector<uint8_t>& file, std::vector<uint8_t>& px)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    size_t w = cinfo.output_width;
    std::vector<uint8_t> rgb(w * 3);
    px.assign(w * cinfo.output_height * 4, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint8_t* dst = px.data() + cinfo.output_scanline * w * 4;
        JSAMPROW row = rgb.data();
        jpeg_read_scanlines(&cinfo, &row, 1);
        for (size_t x = 0; x < w; ++x) {
            dst[x * 4] = rgb[x * 3];
            dst[x * 4 + 1] = rgb[x * 3 + 1];
            dst[x * 4 + 2] = rgb[x * 3 + 2];
            dst[x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool libraryPng(const std::vector<uint8_t>& file, std::vector<uint8_t>& px)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
    image.format = PNG_FORMAT_RGBA;
    px.resize(PNG_IMAGE_SIZE(image));
    bool ok = png_image_finish_read(&image, nullptr, px.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

void BM_Decode(benchmark::State& state)
{
    bool jpeg = state.range(0) == 0;
    useAssets();
    std::vector<std::vector<uint8_t>> files = gamePictures(jpeg);
    if (files.empty()) {
        state.SkipWithError("no pictures in the asset tree");
        return;
    }
    tjhandle tj = tjInitDecompress();
    std::vector<double> engineTimes, libraryTimes, formerTimes;
    size_t pixels = 0;
    for (auto _ : state) {
        // Both decode into a new buffer each time, as a loader does.
        auto t0 = Clock::now();
        for (const auto& f : files) {
            Image::Decoded d;
            if (!Image::decode(f.data(), f.size(), d)) state.SkipWithError("the engine refused a picture");
            pixels += d.pixels.size() / 4;
            benchmark::DoNotOptimize(pixels);
        }
        double e = since(t0);
        auto t1 = Clock::now();
        for (const auto& f : files) {
            std::vector<uint8_t> px;
            if (!(jpeg ? libraryJpeg(tj, f, px) : libraryPng(f, px))) state.SkipWithError("the library refused a picture");
        }
        double l = since(t1);
        if (jpeg) {
            auto t2 = Clock::now();
            for (const auto& f : files) {
                std::vector<uint8_t> px;
                rgbThenWiden(f, px);
            }
            formerTimes.push_back(since(t2));
        }
        engineTimes.push_back(e);
        libraryTimes.push_back(l);
        state.SetIterationTime(e);
    }
    tjDestroy(tj);
    state.counters["pictures"] = static_cast<double>(files.size());
    state.counters["engine_ms"] = median(engineTimes) * 1e3;
    state.counters["library_ms"] = median(libraryTimes) * 1e3;
    state.counters["ratio"] = median(engineTimes) / median(libraryTimes);
    if (jpeg) state.counters["former_ratio"] = median(formerTimes) / median(libraryTimes);
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_Mipmap512(benchmark::State& state)
{
    if (!bench::useEngineContext()) {
        state.SkipWithError("no GL");
        return;
    }
    auto glChain = [] {
        RenderTexture* rt = RenderTexture::create(512, 512);
        rt->clear(0.8f, 0.5f, 0.4f, 1.f);
        auto t0 = Clock::now();
        glBindTexture(GL_TEXTURE_2D, rt->getTexture()->getName());
        glGenerateMipmap(GL_TEXTURE_2D);
        glFinish();
        return since(t0);
    };
    // The GL's first build in the process pays for setting its mipmap path up
    // (timed once, before any repetition).
    static const double glFirst = glChain();
    std::vector<double> ours, gl;
    for (auto _ : state) {
        RenderTexture* rt = RenderTexture::create(512, 512);
        rt->clear(0.8f, 0.5f, 0.4f, 1.f);
        glFinish();
        auto t0 = Clock::now();
        rt->getTexture()->generateMipmap();
        glFinish();
        double t = since(t0);
        state.SetIterationTime(t);
        ours.push_back(t);
        gl.push_back(glChain());
        AutoreleasePool::instance().clear();
    }
    state.counters["engine_ms"] = median(ours) * 1e3;
    state.counters["gl_first_ms"] = glFirst * 1e3;
    state.counters["gl_later_ms"] = median(gl) * 1e3;
}
BENCHMARK(BM_Mipmap512)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
