/*
 * Turns property-list text into an emitter configuration, then emits, ages, moves and draws
 * particles from it. Loading runs from file bytes through the dictionary reader to a checked
 * Config, then a texture is looked up or unpacked, and initialisation copies both into the node.
 * From then on update() emits first and moves the living particles second, while draw() only reads
 * what update() left. The stored offsets mean different things for each position type, so emission
 * and centreInNodeSpace() must agree on the space in use.
 */
#include "engine/scene/ParticleSystem.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

namespace eng {

namespace {

constexpr int kMaxParticles = 10000;
constexpr size_t kMaxTextureBytes = 32u << 20; // an embedded picture larger than this is refused
// Numbers from a file are clamped to plus or minus this, which keeps later rounding to int within
// range.
constexpr float kLimit = 1e7f;

// Each system takes the next value as its random seed, so two systems made from one file differ,
// while the same order of creation gives the same particles again.
unsigned s_seed = 1;

bool isBlendFactor(int v)
{
    return v == 0 || v == 1 || (v >= 0x300 && v <= 0x308);
}

// The dictionary of a property list: key -> value element.
class PlistDict {
public:
    // _values holds node handles that point into _doc, so the document has to live as long as the
    // map does.
    PlistDict(const std::string& file) : _file(file) {}

    bool load(const std::string& text)
    {
        pugi::xml_parse_result r = _doc.load_buffer(text.data(), text.size());
        if (!r) {
            logError("ParticleSystem: '%s' is not a valid property list (%s at byte %ld)", _file.c_str(),
                     r.description(), static_cast<long>(r.offset));
            return false;
        }
        pugi::xml_node root = _doc.child("plist");
        pugi::xml_node dict = root ? root.child("dict") : _doc.child("dict");
        if (!dict) {
            logError("ParticleSystem: '%s' holds no dictionary", _file.c_str());
            return false;
        }
        // Only direct children of the dictionary are read, so keys inside nested dictionaries are
        // not seen. A key given twice keeps its last value.
        for (pugi::xml_node n = dict.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element || std::string(n.name()) != "key") continue;
            pugi::xml_node value = n.next_sibling();
            while (value && value.type() != pugi::node_element) value = value.next_sibling();
            // Another key where a value should be means the value was left out. n stays on the
            // first key, so the loop goes on to read the second one as a key of its own.
            if (!value || std::string(value.name()) == "key") {
                logWarn("ParticleSystem: '%s': key \"%s\" has no value", _file.c_str(), n.child_value());
                continue;
            }
            _values[n.child_value()] = value;
            n = value;
        }
        return true;
    }

    bool has(const char* key) const { return _values.count(key) != 0; }

    // Writes out only on success. parseConfig() relies on this: a missing or malformed entry
    // leaves the default that Config already holds. Booleans count as 1 and 0, and numbers written
    // as strings are accepted too.
    bool number(const char* key, float& out) const
    {
        auto it = _values.find(key);
        if (it == _values.end()) return false;
        std::string type = it->second.name();
        const char* text = it->second.child_value();
        if (type == "true" || type == "false") {
            out = type == "true" ? 1.f : 0.f;
            return true;
        }
        if (type == "real" || type == "integer" || type == "string") {
            char* end = nullptr;
            errno = 0;
            double d = std::strtod(text, &end);
            while (end && (*end == ' ' || *end == '\n' || *end == '\t' || *end == '\r')) ++end;
            // The whole text must be one finite number: "12 " passes, while "12px", an empty
            // element and "1e999" (which sets errno) are refused.
            if (end != text && end && !*end && !errno && std::isfinite(d)) {
                out = static_cast<float>(std::clamp(d, -static_cast<double>(kLimit), static_cast<double>(kLimit)));
                return true;
            }
        }
        logWarn("ParticleSystem: '%s': \"%s\" is not a number; it is ignored", _file.c_str(), key);
        return false;
    }

    bool integer(const char* key, int& out) const
    {
        float f = 0;
        if (!number(key, f)) return false;
        // Halves round away from zero, so 2.5 becomes 3. The clamp in number() has already made
        // the result fit an int.
        out = static_cast<int>(std::lround(f));
        return true;
    }

    bool text(const char* key, std::string& out) const
    {
        auto it = _values.find(key);
        if (it == _values.end()) return false;
        if (std::string(it->second.name()) != "string") {
            logWarn("ParticleSystem: '%s': \"%s\" is not a string; it is ignored", _file.c_str(), key);
            return false;
        }
        out = it->second.child_value();
        return true;
    }

    // Joins the prefix to each channel name, as in "startColor" + "Red". Every channel is looked
    // up by itself, so a file that gives only the alpha keeps the default red, green and blue.
    void colour(const char* prefix, Color4F& c) const
    {
        const char* parts[] = {"Red", "Green", "Blue", "Alpha"};
        float* fields[] = {&c.r, &c.g, &c.b, &c.a};
        for (int i = 0; i < 4; ++i) {
            std::string key = std::string(prefix) + parts[i];
            float v = 0;
            if (number(key.c_str(), v)) *fields[i] = std::clamp(v, 0.f, 1.f);
        }
    }

private:
    std::string _file;
    pugi::xml_document _doc;
    std::map<std::string, pugi::xml_node> _values;
};

// Collects six bits per character and emits a byte once eight are there. For "TQ==", T is 19 and Q
// is 16, so acc is 19 * 64 + 16 = 1232 with 12 bits; shifted right by 4 it gives the byte 77, and
// the 4 spare bits are dropped. Missing padding is accepted, but data after a '=' is an error, and
// so is an empty result.
bool decodeBase64(const std::string& in, std::vector<uint8_t>& out)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    out.clear();
    unsigned acc = 0;
    int bits = 0;
    bool ended = false;
    for (char c : in) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            ended = true;
            continue;
        }
        int v = value(c);
        if (v < 0 || ended) return false;
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xff));
        }
    }
    return !out.empty();
}

// gzip or zlib data (told apart by their headers), with a cap on the unpacked size.
bool inflateBytes(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    z_stream z{};
    // 15 asks for the largest window, and adding 32 makes zlib detect a gzip or zlib header by
    // itself.
    if (inflateInit2(&z, 15 + 32) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    out.clear();
    int rc = Z_OK;
    uint8_t chunk[16384];
    while (rc == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof(chunk);
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.insert(out.end(), chunk, chunk + (sizeof(chunk) - z.avail_out));
        // Tested after each chunk, so a small input that unpacks to something huge is stopped at
        // most one 16 KB chunk past the cap. The error code only serves to make the final test
        // fail; inflateEnd() still runs.
        if (out.size() > kMaxTextureBytes) {
            rc = Z_MEM_ERROR;
            break;
        }
        // All input is used and there was still room for output, so nothing more can come although
        // the stream has not ended. rc stays Z_OK, which the return below counts as failure.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break; // truncated
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// Recognises gzip by its two magic bytes, and zlib by a low nibble of 8 (deflate) with a 16-bit
// header divisible by 31: 0x78 0x9c is 30876 = 31 * 996. A PNG starts with 0x89 and a JPEG with
// 0xff, so neither is mistaken for packed data.
bool looksPacked(const std::vector<uint8_t>& b)
{
    if (b.size() < 2) return false;
    if (b[0] == 0x1f && b[1] == 0x8b) return true;
    return (b[0] & 0x0f) == 8 && ((b[0] << 8) | b[1]) % 31 == 0;
}

// Keeps the trailing slash so that a name can be appended directly: "fx/fire.plist" gives "fx/",
// and "fire.plist" gives an empty string.
std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Tries the picture beside the property list first, then the plain name through the file lookup,
// and last the embedded data. A named file that is found but does not load also falls through to
// the embedded picture.
Texture2D* loadTexture(const ParticleSystem::Config& c, const std::string& plistFile, const std::string& plistPath)
{
    FileUtils* fu = FileUtils::getInstance();
    TextureCache* cache = Director::getInstance()->getTextureCache();
    const std::string& name = c.textureFileName;
    if (!name.empty()) {
        std::string path;
        if (name[0] != '/') path = fu->fullPathForFilename(folderOf(plistPath) + name);
        if (path.empty()) path = fu->fullPathForFilename(name);
        if (!path.empty())
            if (Texture2D* t = cache->addImage(path)) return t;
    }
    if (!c.textureImageData.empty()) {
        // The key contains the property list's path, so systems made from the same file share one
        // decoded texture, while equal picture names embedded in different files stay apart.
        std::string key = plistPath + "#" + name;
        if (Texture2D* t = cache->getTextureForKey(key)) return t;
        std::vector<uint8_t> bytes, unpacked;
        bool ok = decodeBase64(c.textureImageData, bytes);
        if (ok && looksPacked(bytes)) {
            ok = inflateBytes(bytes, unpacked);
            // From here on bytes holds the image data whether or not it was packed. After a failed
            // unpacking the contents don't matter, because ok stops them from being used.
            bytes.swap(unpacked);
        }
        Image* image = Image::create();
        if (ok && image->initWithImageData(bytes.data(), bytes.size(), plistFile + " (embedded texture)"))
            if (Texture2D* t = cache->addImage(image, key)) return t;
        logError("ParticleSystem: '%s': the embedded texture cannot be decoded", plistFile.c_str());
    }
    logError("ParticleSystem: '%s': texture '%s' does not load; particles are drawn as plain squares",
             plistFile.c_str(), name.c_str());
    return nullptr;
}

} // namespace

// Fills a local Config and copies it to out only at the end, so out is untouched when false is
// returned. Only broken XML, a missing dictionary or a missing "maxParticles" fail; other bad
// values are logged or clamped and reading goes on.
bool ParticleSystem::parseConfig(const std::string& text, const std::string& fileName, Config& out)
{
    PlistDict d(fileName);
    if (!d.load(text)) return false;
    if (!d.has("maxParticles")) {
        logError("ParticleSystem: '%s' is not a particle emitter (no \"maxParticles\")", fileName.c_str());
        return false;
    }
    Config c;
    const char* f = fileName.c_str();
    if (d.integer("maxParticles", c.maxParticles) && (c.maxParticles < 0 || c.maxParticles > kMaxParticles)) {
        logWarn("ParticleSystem: '%s': \"maxParticles\" %d is out of 0..%d", f, c.maxParticles, kMaxParticles);
        c.maxParticles = std::clamp(c.maxParticles, 0, kMaxParticles);
    }
    // Any negative duration means endless, so -5 is stored as DURATION_INFINITY, too.
    if (d.number("duration", c.duration) && c.duration < 0) c.duration = DURATION_INFINITY;
    int mode = 0;
    if (d.integer("emitterType", mode)) {
        if (mode == 0 || mode == 1) c.mode = static_cast<Mode>(mode);
        else logWarn("ParticleSystem: '%s': \"emitterType\" %d is neither 0 (gravity) nor 1 (radius)", f, mode);
    }
    int posType = 0;
    if (d.integer("positionType", posType)) {
        if (posType >= 0 && posType <= 2) c.positionType = static_cast<PositionType>(posType);
        else logWarn("ParticleSystem: '%s': \"positionType\" %d is not 0, 1 or 2", f, posType);
    }
    d.number("emissionRate", c.emissionRate);
    d.number("angle", c.angle);
    d.number("angleVariance", c.angleVariance);
    d.number("particleLifespan", c.life);
    d.number("particleLifespanVariance", c.lifeVariance);
    // A negative life becomes 0 here, but the variance may still lift single particles above it.
    // The end size below is not clamped, because a negative one means "same as the start size".
    c.life = std::max(0.f, c.life);
    d.number("startParticleSize", c.startSize);
    d.number("startParticleSizeVariance", c.startSizeVariance);
    d.number("finishParticleSize", c.endSize);
    d.number("finishParticleSizeVariance", c.endSizeVariance);
    c.startSize = std::max(0.f, c.startSize);
    d.number("rotationStart", c.startSpin);
    d.number("rotationStartVariance", c.startSpinVariance);
    d.number("rotationEnd", c.endSpin);
    d.number("rotationEndVariance", c.endSpinVariance);
    d.colour("startColor", c.startColor);
    d.colour("startColorVariance", c.startColorVariance);
    d.colour("finishColor", c.endColor);
    d.colour("finishColorVariance", c.endColorVariance);
    d.number("sourcePositionx", c.sourcePosition.x);
    d.number("sourcePositiony", c.sourcePosition.y);
    d.number("sourcePositionVariancex", c.sourcePositionVariance.x);
    d.number("sourcePositionVariancey", c.sourcePositionVariance.y);
    d.number("gravityx", c.gravity.x);
    d.number("gravityy", c.gravity.y);
    d.number("speed", c.speed);
    d.number("speedVariance", c.speedVariance);
    d.number("radialAcceleration", c.radialAccel);
    d.number("radialAccelVariance", c.radialAccelVariance);
    d.number("tangentialAcceleration", c.tangentialAccel);
    d.number("tangentialAccelVariance", c.tangentialAccelVariance);
    float dir = 0;
    if (d.number("rotationIsDir", dir)) c.rotationIsDir = dir != 0;
    // The file's "maxRadius" is where a particle starts and its "minRadius" where it ends. Nothing
    // demands that the first be larger, so particles may also move outwards.
    d.number("maxRadius", c.startRadius);
    d.number("maxRadiusVariance", c.startRadiusVariance);
    d.number("minRadius", c.endRadius);
    d.number("minRadiusVariance", c.endRadiusVariance);
    d.number("rotatePerSecond", c.rotatePerSecond);
    d.number("rotatePerSecondVariance", c.rotatePerSecondVariance);
    // Starts from the default pair, so a file may name just one factor. The two are checked
    // together: one unknown value discards both. For example 770 and 771 are 0x302 and 0x303,
    // inside the accepted range.
    int src = static_cast<int>(c.blend.src), dst = static_cast<int>(c.blend.dst);
    d.integer("blendFuncSource", src);
    d.integer("blendFuncDestination", dst);
    if (isBlendFactor(src) && isBlendFactor(dst)) {
        c.blend = BlendFunc{static_cast<unsigned>(src), static_cast<unsigned>(dst)};
    } else {
        logWarn("ParticleSystem: '%s': blend factors %d, %d are not GL blend factors; normal blending is used", f, src,
                dst);
    }
    d.text("textureFileName", c.textureFileName);
    d.text("textureImageData", c.textureImageData);
    out = c;
    return true;
}

ParticleSystem::ParticleSystem() : _random(s_seed++) {}

ParticleSystem::~ParticleSystem() { safeRelease(_texture); }

ParticleSystem* ParticleSystem::create(const std::string& plistFile)
{
    return createWith<ParticleSystem>(&ParticleSystem::initWithFile, plistFile);
}

ParticleSystem* ParticleSystem::createWithConfig(const Config& config, Texture2D* texture)
{
    return createWith<ParticleSystem>(&ParticleSystem::initWithConfig, config, texture);
}

bool ParticleSystem::initWithFile(const std::string& plistFile)
{
    FileUtils* fu = FileUtils::getInstance();
    std::string path = fu->fullPathForFilename(plistFile);
    std::vector<uint8_t> bytes;
    if (path.empty() || !fu->readFile(path, bytes)) {
        logError("ParticleSystem: cannot read particle file '%s'", plistFile.c_str());
        return false;
    }
    Config c;
    if (!parseConfig(std::string(bytes.begin(), bytes.end()), plistFile, c)) return false;
    Texture2D* texture = nullptr;
    if (!c.textureFileName.empty() || !c.textureImageData.empty()) texture = loadTexture(c, plistFile, path);
    return initWithConfig(c, texture);
}

bool ParticleSystem::initWithConfig(const Config& config, Texture2D* texture)
{
    _config = config;
    // Repeated for configurations built in code, which never pass through parseConfig(). A
    // negative count would turn into an enormous size in the reserve() below.
    _config.maxParticles = std::clamp(_config.maxParticles, 0, kMaxParticles);
    _particles.reserve(static_cast<size_t>(_config.maxParticles));
    setPosition(_config.sourcePosition);
    // Must come before setTexture(), which may change the source factor to suit the texture;
    // assigned afterwards, the configured value would undo that.
    _blendFunc = _config.blend;
    setTexture(texture);
    return true;
}

void ParticleSystem::setTexture(Texture2D* texture)
{
    assignRetained(_texture, texture);
    // Pictures hold premultiplied colour: a source factor of source alpha would apply alpha twice.
    if (_texture && _texture->hasPremultipliedAlpha() && _blendFunc.src == BlendFunc::ALPHA_NON_PREMULTIPLIED.src)
        _blendFunc.src = 1;
}

// A negative configured rate means "work it out": maxParticles 100 with a life of 2 seconds gives
// 50 per second, about as many births as deaths once the system is full. A life of 0 would divide
// by zero, so the count itself serves as the rate.
float ParticleSystem::getEmissionRate() const
{
    if (_config.emissionRate >= 0) return _config.emissionRate;
    return _config.life > 0 ? static_cast<float>(_config.maxParticles) / _config.life
                            : static_cast<float>(_config.maxParticles);
}

// Starts over from nothing: living particles vanish at once. The random generator is not reseeded,
// so the next run looks different from the last.
void ParticleSystem::resetSystem()
{
    _active = true;
    _elapsed = 0;
    _emitCounter = 0;
    _particles.clear();
}

// Ends emission only. Particles already out live on, and update() keeps moving them until their
// time is up.
void ParticleSystem::stopSystem()
{
    _active = false;
    _elapsed = _config.duration;
    _emitCounter = 0;
}

float ParticleSystem::random11()
{
    return std::uniform_real_distribution<float>(-1.f, 1.f)(_random);
}

// Draws one particle's random start values and turns every start and end pair into a change per
// second, so update() needs only additions. The caller checks that there is room.
void ParticleSystem::addParticle()
{
    const Config& c = _config;
    Particle p;
    p.timeToLive = std::max(0.f, c.life + c.lifeVariance * random11());
    // Has to come before the divisions by ttl below. The particle is simply not added, though
    // update() still counts its interval as used.
    if (p.timeToLive <= 0) return;
    p.pos = Vec2(c.sourcePositionVariance.x * random11(), c.sourcePositionVariance.y * random11());
    switch (c.positionType) {
    // pos stays an offset from the emitter and startPos records where the emitter was, in world
    // space here and in the parent's space for RELATIVE. GROUPED needs no record, since the offset
    // alone is already in the node's space.
    case PositionType::FREE: p.startPos = convertToWorldSpace(Vec2::ZERO); break;
    case PositionType::RELATIVE: p.startPos = getPosition(); break;
    case PositionType::GROUPED: break;
    }
    auto colour = [this](const Color4F& base, const Color4F& var) {
        return Color4F(std::clamp(base.r + var.r * random11(), 0.f, 1.f), std::clamp(base.g + var.g * random11(), 0.f, 1.f),
                       std::clamp(base.b + var.b * random11(), 0.f, 1.f), std::clamp(base.a + var.a * random11(), 0.f, 1.f));
    };
    Color4F start = colour(c.startColor, c.startColorVariance);
    Color4F end = colour(c.endColor, c.endColorVariance);
    float ttl = p.timeToLive;
    p.color = start;
    p.deltaColor = Color4F((end.r - start.r) / ttl, (end.g - start.g) / ttl, (end.b - start.b) / ttl,
                           (end.a - start.a) / ttl);
    p.size = std::max(0.f, c.startSize + c.startSizeVariance * random11());
    // A negative end size takes this particle's own start size, variance included, which makes
    // deltaSize 0 and the size constant.
    float endSize = c.endSize < 0 ? p.size : std::max(0.f, c.endSize + c.endSizeVariance * random11());
    p.deltaSize = (endSize - p.size) / ttl;
    p.rotation = c.startSpin + c.startSpinVariance * random11();
    p.deltaRotation = (c.endSpin + c.endSpinVariance * random11() - p.rotation) / ttl;
    float angle = degreesToRadians(c.angle + c.angleVariance * random11());
    if (c.mode == Mode::GRAVITY) {
        float speed = c.speed + c.speedVariance * random11();
        p.dir = Vec2(std::cos(angle), std::sin(angle)) * speed;
        p.radialAccel = c.radialAccel + c.radialAccelVariance * random11();
        p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVariance * random11();
        // Rotation counts clockwise while atan2 counts anticlockwise, hence the minus: a particle
        // flying straight up has a direction of 90 degrees and gets a rotation of -90.
        if (c.rotationIsDir) p.rotation = -radiansToDegrees(std::atan2(p.dir.y, p.dir.x));
    } else {
        p.radius = std::max(0.f, c.startRadius + c.startRadiusVariance * random11());
        float endRadius = std::max(0.f, c.endRadius + c.endRadiusVariance * random11());
        p.deltaRadius = (endRadius - p.radius) / ttl;
        p.angle = angle;
        // Holds radians per second despite the field's name, because update() adds it to an angle
        // in radians.
        p.degreesPerSecond = degreesToRadians(c.rotatePerSecond + c.rotatePerSecondVariance * random11());
        // Replaces the offset drawn from the source position variance, which therefore has no
        // effect in radius mode. An angle of 0 with radius 10 starts at (-10, 0).
        p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
    }
    _particles.push_back(p);
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    // A clean-up drops the update; a system added again starts moving again.
    scheduleUpdate();
}

void ParticleSystem::update(float dt)
{
    if (dt < 0) dt = 0;
    if (_active) {
        float rate = getEmissionRate();
        if (rate > 0) {
            float interval = 1.f / rate;
            // Time is saved up and spent one interval per particle. At 100 per second the interval
            // is 0.01: a first step of 0.016 emits one and leaves 0.006, and the next makes 0.022,
            // which emits two and leaves 0.002.
            if (!isFull()) _emitCounter += dt;
            while (!isFull() && _emitCounter > interval) {
                addParticle();
                _emitCounter -= interval;
            }
            // Past the cap the counter would only grow: start afresh when room comes.
            if (isFull()) _emitCounter = std::min(_emitCounter, interval);
        }
        _elapsed += dt;
        // Checked after emission, so even a duration of 0 gets one step of emitting before it
        // stops.
        if (_config.duration >= 0 && _elapsed >= _config.duration) stopSystem();
    }

    const Config& c = _config;
    // Also covers the particles emitted just above, which are moved by the full dt in the same
    // call.
    for (size_t i = 0; i < _particles.size();) {
        Particle& p = _particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle fills the gap, which avoids shifting the rest but changes the
            // drawing order. i is not advanced, because the moved particle has yet to be updated.
            _particles[i] = _particles.back();
            _particles.pop_back();
            continue;
        }
        if (c.mode == Mode::GRAVITY) {
            Vec2 radial;
            float len = p.pos.length();
            // A particle exactly at its origin has no outward direction. Skipping the division
            // avoids NaN, and gravity alone acts on it in that step.
            if (len > 0) radial = p.pos / len;
            Vec2 tangential(-radial.y, radial.x);
            Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + c.gravity;
            // The velocity changes before the position, so the position already uses this step's
            // acceleration.
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius = std::max(0.f, p.radius + p.deltaRadius * dt);
            p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
        }
        p.color.r = std::clamp(p.color.r + p.deltaColor.r * dt, 0.f, 1.f);
        p.color.g = std::clamp(p.color.g + p.deltaColor.g * dt, 0.f, 1.f);
        p.color.b = std::clamp(p.color.b + p.deltaColor.b * dt, 0.f, 1.f);
        p.color.a = std::clamp(p.color.a + p.deltaColor.a * dt, 0.f, 1.f);
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    // stopSystem() may have run earlier in this same call, so a stopped system leaves in the very
    // update in which its last particle dies.
    if (!_active && _particles.empty() && _autoRemove && getParent()) {
        // Removed from inside its own update: kept alive until the frame ends.
        retain();
        removeFromParentAndCleanup(true);
        autorelease();
    }
}

// Undoes any movement of the node since emission. In FREE mode, a particle emitted at world (100,
// 0) with offset (0, 5) is at (-50, 5) in the space of an unturned, unscaled node that has moved
// to (150, 0); applying the node's transform brings it back to (100, 5).
Vec2 ParticleSystem::centreInNodeSpace(const Particle& p, const AffineTransform& worldToNode,
                                       const AffineTransform& parentToNode) const
{
    switch (_config.positionType) {
    case PositionType::FREE: return worldToNode.apply(p.startPos + p.pos);
    case PositionType::RELATIVE: return parentToNode.apply(p.startPos + p.pos);
    case PositionType::GROUPED: break;
    }
    return p.pos;
}

std::vector<Vec2> ParticleSystem::getParticlePositions() const
{
    AffineTransform worldToNode = getWorldToNodeTransform(), parentToNode = getParentToNodeTransform();
    std::vector<Vec2> out;
    out.reserve(_particles.size());
    for (const Particle& p : _particles) out.push_back(centreInNodeSpace(p, worldToNode, parentToNode));
    return out;
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags)
{
    if (_particles.empty()) return;
    AffineTransform worldToNode = getWorldToNodeTransform(), parentToNode = getParentToNodeTransform();
    bool premultiplied = _texture && _texture->hasPremultipliedAlpha();
    unsigned textureName = _texture ? _texture->getName() : 0;
    float opacity = _displayedOpacity / 255.f;
    Color4F tint(Color4B(_displayedColor, 255));
    // Unturned squares under a transform that keeps them square are point sprites.
    bool upright = !_glProgram && transform.b == 0.f && transform.c == 0.f && transform.a == transform.d &&
                   transform.a > 0.f;
    for (const Particle& p : _particles) {
        if (p.size <= 0) continue;
        Vec2 centre = centreInNodeSpace(p, worldToNode, parentToNode);
        float a = p.color.a * opacity;
        // Premultiplied textures need vertex colours multiplied by alpha as well, or fading
        // particles would keep their full brightness. Otherwise the blend function applies alpha
        // by itself.
        float k = premultiplied ? a : 1.f;
        auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 255.f), 0L, 255L)); };
        uint8_t r = byte(p.color.r * tint.r * k), g = byte(p.color.g * tint.g * k), b = byte(p.color.b * tint.b * k),
                al = byte(a);
        if (upright && p.rotation == 0.f) {
            renderer.addPointSprite(transform.apply(centre), p.size * transform.a, Color4B(r, g, b, al), textureName,
                                    _blendFunc, _globalZOrder);
            continue;
        }
        float half = p.size / 2;
        float rad = -degreesToRadians(p.rotation);
        // Both already include the half size, so the corners need only sums. With size 10 and
        // rotation 0, cr is 5 and sr is 0, and the bottom left corner lies at (-5, -5) from the
        // centre.
        float cr = std::cos(rad) * half, sr = std::sin(rad) * half;
        // Corners of the rotated square about its centre.
        Vec2 bl = transform.apply(centre + Vec2(-cr + sr, -sr - cr));
        Vec2 br = transform.apply(centre + Vec2(cr + sr, sr - cr));
        Vec2 tl = transform.apply(centre + Vec2(-cr - sr, -sr + cr));
        Vec2 tr = transform.apply(centre + Vec2(cr - sr, sr + cr));
        Quad q;
        // The bottom corners take v = 1 and the top ones v = 0, since the picture's first row is
        // its top.
        q.bl = {bl.x, bl.y, r, g, b, al, 0, 1};
        q.br = {br.x, br.y, r, g, b, al, 1, 1};
        q.tl = {tl.x, tl.y, r, g, b, al, 0, 0};
        q.tr = {tr.x, tr.y, r, g, b, al, 1, 0};
        renderer.addQuad(q, textureName, _glProgram, _blendFunc, _globalZOrder);
    }
}

} // namespace eng
