// Load times of the animation files at the sizes the game uses: the armatures
// of the play button, the hand, the face and a wardrobe model; a map building
// skeleton; a particle burst with its texture as a file and one embedded.
// "Cold" runs decode the pictures again each time, "warm" ones find them in
// the texture cache, as the second visit of a scene does.
#include "bench/BenchEnv.h"
#include "engine/Engine.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/SkeletonNode.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace eng;

namespace {

std::string folder()
{
    // The initialiser runs once, so the folder is created on the first call and later calls only
    // return its path.
    static std::string dir = [] {
        std::string d = bench::scratchDir() + "/armature";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

std::vector<uint8_t> pngBytes(int w, int h)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    // Gives repeatable bytes without random numbers: 0, 37, 74 and so on, with byte 7 wrapping
    // from 259 to 8. Alpha varies along with the colours.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37 % 251);
    Image img;
    img.initWithRawData(px.data(), w, h);
    std::vector<uint8_t> out;
    img.encodePNG(out);
    return out;
}

void write(const std::string& name, const std::string& text)
{
    FileUtils::getInstance()->writeStringToFile(text, folder() + "/" + name);
}

// An armature of `bones` bones, each with `displays` pictures of 96x96, and
// `movements` movements of 40 frames keying every third bone.
std::string armatureFile(const std::string& name, int bones, int displays, int movements)
{
    std::string s = "{\"frameRate\": 24, \"armatures\": [{\"name\": \"" + name + "\", \"bones\": [\n";
    for (int b = 0; b < bones; ++b) {
        s += b ? ",\n" : "";
        s += "{\"name\": \"bone_" + std::to_string(b) + "\"";
        // Builds a tree with up to four children per bone: bones 1 to 4 hang on bone 0, and 5 to 8
        // on bone 1. The parent's index is always lower, so it is written before its children.
        if (b > 0) s += ", \"parent\": \"bone_" + std::to_string((b - 1) / 4) + "\"";
        // Small remainders spread the bones without random numbers: bone 8 gets x 10, y 36 and
        // rotation 10.
        s += ", \"x\": " + std::to_string(b % 7 * 10) + ", \"y\": " + std::to_string(b % 5 * 12) +
             ", \"rotation\": " + std::to_string(b % 3 * 5) + ", \"z\": " + std::to_string(b) + ", \"displays\": [";
        // The 24 must equal the number of img_ files that prepare() writes. Bones share pictures:
        // bone 23 takes img_23, and its second display wraps to img_0. The 48 bones of "tm" with
        // two displays each still need only 24 files.
        for (int d = 0; d < displays; ++d)
            s += std::string(d ? ", " : "") + "{\"image\": \"img_" + std::to_string((b + d) % 24) + ".png\"}";
        s += "]}";
    }
    s += "],\n\"movements\": [";
    // With no movements the list stays empty but valid, as for "nail" and "make".
    for (int m = 0; m < movements; ++m) {
        s += std::string(m ? ",\n" : "") + "{\"name\": \"move_" + std::to_string(m) +
             "\", \"duration\": 40, \"loop\": true, \"bones\": {";
        bool first = true;
        // For 48 bones this keys 16 of them, three keys each, with the eased change in the middle
        // of the 40 frames.
        for (int b = 0; b < bones; b += 3) {
            s += std::string(first ? "" : ", ") + "\"bone_" + std::to_string(b) +
                 "\": [{\"frame\": 0}, {\"frame\": 20, \"x\": 5, \"rotation\": 10, \"scale\": 1.1, \"easing\": "
                 "\"sineInOut\"}, {\"frame\": 40}]";
            first = false;
        }
        s += "}, \"events\": [{\"frame\": 20, \"name\": \"mid\"}]}";
    }
    return s + "]}]}";
}

// Describes one generated armature file. The benchmarks pick a row of the table below by their
// first argument, so an added row is measured only once the argument ranges at both registrations
// include it.
struct Sizes {
    const char* name;
    int bones, displays, movements;
};
// Play button, hand, face, wardrobe model.
const Sizes kArmatures[] = {{"PLAY_Animation", 4, 1, 1}, {"nail", 20, 1, 0}, {"make", 30, 2, 0}, {"tm", 48, 2, 1}};

std::string skeletonJson()
{
    std::string s = "{\"bones\": [{\"name\": \"root\"}";
    // Bones b1 to b7 form a single chain below the root, so a turn of one bone carries on to all
    // the bones after it.
    for (int b = 1; b < 8; ++b)
        s += ", {\"name\": \"b" + std::to_string(b) + "\", \"parent\": \"" + (b == 1 ? std::string("root") : "b" + std::to_string(b - 1)) +
             "\", \"y\": 20, \"rotation\": 3}";
    s += "], \"slots\": [";
    // Ten slots share seven bones: slots 0 to 6 go to b1 to b7, and 7 to 9 start over at b1 to b3.
    for (int i = 0; i < 10; ++i)
        s += std::string(i ? ", " : "") + "{\"name\": \"s" + std::to_string(i) + "\", \"bone\": \"b" + std::to_string(i % 7 + 1) +
             "\", \"attachment\": \"r" + std::to_string(i) + "\"}";
    s += "], \"attachments\": {";
    // The names r0 to r9 are also the region names in atlasText() and the attachments of the slots
    // above; change them together.
    for (int i = 0; i < 10; ++i)
        s += std::string(i ? ", " : "") + "\"s" + std::to_string(i) + "\": {\"r" + std::to_string(i) + "\": {\"y\": 10}}";
    s += "}, \"animations\": {\"animation\": {\"bones\": {";
    for (int b = 1; b < 8; ++b) {
        s += std::string(b > 1 ? ", " : "") + "\"b" + std::to_string(b) + "\": {\"rotate\": [";
        // Eleven keys, 0.2 s apart, cover 0 to 2 s and alternate between 0 and 4 degrees. The last
        // index is even, so the loop ends on the angle it began with.
        for (int k = 0; k <= 10; ++k) s += std::string(k ? ", " : "") + "{\"time\": " + std::to_string(k * 0.2) + ", \"angle\": " + std::to_string(k % 2 * 4) + "}";
        s += "], \"translate\": [{\"time\": 0}, {\"time\": 1, \"y\": 3}, {\"time\": 2}]}";
    }
    return s + "}}}}";
}

std::string atlasText()
{
    std::string s = "page: page.png\n";
    // Places four regions in a row, 128 pixels apart: region 5 starts at 128, 128 and region 9 at
    // 128, 256. The furthest edges are 504 across and 376 down, inside the 512x512 page that
    // prepare() writes.
    for (int i = 0; i < 10; ++i)
        s += "region: r" + std::to_string(i) + "\n  xy: " + std::to_string(i % 4 * 128) + ", " + std::to_string(i / 4 * 128) +
             "\n  size: 120, 120\n";
    return s;
}

std::string base64(const std::vector<uint8_t>& in)
{
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // Packs up to three bytes into 24 bits and reads them back as four groups of six. Missing
        // bytes count as zero bits, and their groups become '=': the single byte 77 gives "TQ==".
        unsigned v = static_cast<unsigned>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<unsigned>(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= in[i + 2];
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < in.size() ? abc[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? abc[v & 63] : '=';
    }
    return out;
}

std::string particlePlist(const std::string& texture, const std::string& embedded)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
    const char* numbers[][2] = {{"maxParticles", "80"},       {"duration", "0.6"},         {"emitterType", "0"},
                                {"angle", "90"},              {"angleVariance", "180"},    {"particleLifespan", "0.8"},
                                {"speed", "120"},             {"speedVariance", "40"},     {"gravityy", "-80"},
                                {"startParticleSize", "24"}, {"finishParticleSize", "4"}, {"startColorRed", "1"},
                                {"startColorGreen", "0.9"},   {"startColorAlpha", "1"},    {"finishColorAlpha", "0"},
                                {"blendFuncSource", "770"},   {"blendFuncDestination", "1"}};
    for (auto& n : numbers) s += std::string("<key>") + n[0] + "</key><real>" + n[1] + "</real>\n";
    s += "<key>textureFileName</key><string>" + texture + "</string>\n";
    // The key is left out when there is no embedded picture, so the loader has only the file name
    // to go by.
    if (!embedded.empty()) s += "<key>textureImageData</key><string>" + embedded + "</string>\n";
    return s + "</dict></plist>\n";
}

std::vector<uint8_t> gzip(const std::vector<uint8_t>& in)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() takes the initialised stream, so it comes after deflateInit2(). The output
    // buffer is large enough for a single deflate() call to finish the stream.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())) + 32);
    // The cast is for zlib versions whose next_in is not const; deflate() only reads the input.
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer to the bytes really written; otherwise the unused tail would be encoded into
    // the plist as well.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The engine's headless context (other benchmarks switch contexts), and the files once per run.
bool prepare(benchmark::State& state)
{
    // Runs on every call, ahead of the check for finished files, because another benchmark may
    // have taken the context since the last one.
    if (!bench::useEngineContext()) {
        // SkipWithError() does not leave the benchmark function, so each caller returns when this
        // yields false.
        state.SkipWithError("the engine's headless GL does not start");
        return false;
    }
    static bool done = false;
    if (done) return true;
    done = true;
    // Holds for the rest of the process and keeps lower log levels out of the timed loops.
    setLogLevel(LogLevel::Error);
    FileUtils* fu = FileUtils::getInstance();
    fu->createDirectory(folder());
    std::vector<uint8_t> picture = pngBytes(96, 96);
    // The 24 files have equal contents but different paths, and armatureFile() refers to them by
    // these names.
    for (int i = 0; i < 24; ++i) fu->writeFileAtomically(folder() + "/img_" + std::to_string(i) + ".png", picture);
    fu->writeFileAtomically(folder() + "/page.png", pngBytes(512, 512));
    std::vector<uint8_t> spark = pngBytes(32, 32);
    fu->writeFileAtomically(folder() + "/spark.png", spark);
    for (const Sizes& s : kArmatures)
        write(std::string(s.name) + ".ExportJson", armatureFile(s.name, s.bones, s.displays, s.movements));
    write("skeleton.json", skeletonJson());
    write("skeleton.atlas", atlasText());
    write("dress.plist", particlePlist("spark.png", ""));
    // No star1.png is written to the folder, so the picture has to come from the embedded data.
    write("photo_star1.plist", particlePlist("star1.png", base64(gzip(spark))));
    return true;
}

void purgeFrame()
{
    // Runs one frame with no time passing. The create benchmarks call it with the timer paused, so
    // the engine's per-frame clean-up between passes is not measured.
    Director::getInstance()->mainLoop(0);
}

void BM_ArmatureFileRead(benchmark::State& state)
{
    if (!prepare(state)) return;
    const Sizes& s = kArmatures[state.range(0)];
    std::string file = folder() + "/" + s.name + ".ExportJson";
    ArmatureDataManager* m = ArmatureDataManager::getInstance();
    for (auto _ : state) {
        bool ok = m->addArmatureFileInfo(file);
        benchmark::DoNotOptimize(ok);
        // Forgets the file so that the next pass has to read it again. The timer is still running,
        // so the result includes this removal.
        m->removeArmatureFileInfo(file);
    }
    state.SetLabel(std::string(s.name) + ", " + std::to_string(s.bones) + " bones");
}
// One run for each row of kArmatures.
BENCHMARK(BM_ArmatureFileRead)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_ArmatureCreate(benchmark::State& state)
{
    if (!prepare(state)) return;
    const Sizes& s = kArmatures[state.range(0)];
    bool cold = state.range(1) != 0;
    std::string file = folder() + "/" + s.name + ".ExportJson";
    ArmatureDataManager* m = ArmatureDataManager::getInstance();
    // Read once, outside the loop, so the loop times building the armature and not parsing its
    // file.
    m->addArmatureFileInfo(file);
    TextureCache* cache = Director::getInstance()->getTextureCache();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            // Empties the cache before each cold pass with the timer stopped, so the result holds
            // the decoding but not the emptying.
            cache->removeAllTextures();
            state.ResumeTiming();
        }
        Armature* a = Armature::create(s.name);
        benchmark::DoNotOptimize(a);
        state.PauseTiming();
        purgeFrame();
        state.ResumeTiming();
    }
    // Undoes the registration above, so the next run starts without this file's data.
    m->removeArmatureFileInfo(file);
    state.SetLabel(std::string(s.name) + (cold ? ", cold" : ", warm"));
}
// Every armature runs warm (0) and cold (1), eight runs in all.
BENCHMARK(BM_ArmatureCreate)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_SkeletonCreate(benchmark::State& state)
{
    if (!prepare(state)) return;
    bool cold = state.range(0) != 0;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            cache->removeAllTextures();
            state.ResumeTiming();
        }
        // Both files are named in every pass, so unlike BM_ArmatureCreate the measured time
        // includes whatever loading them costs.
        SkeletonNode* s = SkeletonNode::createWithFile(folder() + "/skeleton.json", folder() + "/skeleton.atlas", 1.0f);
        // The name must match the single animation that skeletonJson() writes.
        if (s) s->setAnimation(0, "animation", true);
        benchmark::DoNotOptimize(s);
        state.PauseTiming();
        purgeFrame();
        state.ResumeTiming();
    }
    state.SetLabel(cold ? "building, cold" : "building, warm");
}
BENCHMARK(BM_SkeletonCreate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ParticleCreate(benchmark::State& state)
{
    if (!prepare(state)) return;
    bool embedded = state.range(0) != 0;
    std::string file = folder() + (embedded ? "/photo_star1.plist" : "/dress.plist");
    TextureCache* cache = Director::getInstance()->getTextureCache();
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied in every pass, so both variants are cold and differ only in where the picture
        // comes from.
        cache->removeAllTextures();
        state.ResumeTiming();
        ParticleSystem* p = ParticleSystem::create(file);
        benchmark::DoNotOptimize(p);
        state.PauseTiming();
        purgeFrame();
        state.ResumeTiming();
    }
    state.SetLabel(embedded ? "embedded texture, cold" : "texture file, cold");
}
// Argument 0 takes the texture from a file, 1 from the data inside the plist.
BENCHMARK(BM_ParticleCreate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
