/*
 * Runs particle systems through timed ticks and checks their counts, positions, drawn pixels and
 * log lines. For systems read from files, burst supplies a set of keys, a test may change some,
 * plist turns them into XML, and writeFile stores the text and returns the path for
 * ParticleSystem::create. SetUp places spark.png in the same folder beforehand, since burst names
 * the texture by file name alone. Other systems come straight from a Config. The expected counts
 * follow from emission rate, lifespan and duration, so a change to those values moves the tick
 * times too.
 */
#include "tests/support/TestEnv.h"

#include "engine/scene/ParticleSystem.h"

#include <zlib.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace eng;

namespace {

std::string folder() { return testenv::scratchDir() + "/particle"; }

// Stores the text as given, malformed or not, and creates the folder when needed. A failed write
// is reported here, yet the path is still returned.
std::string writeFile(const std::string& name, const std::string& text)
{
    FileUtils::getInstance()->createDirectory(folder());
    std::string path = folder() + "/" + name;
    EXPECT_TRUE(FileUtils::getInstance()->writeStringToFile(text, path));
    return path;
}

std::vector<uint8_t> solidPng(int w, int h, Color4B c)
{
    return testenv::pngBytes(w, h, [c](int, int) { return c; });
}

std::vector<uint8_t> gzip(const std::vector<uint8_t>& in)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own
    // wrapper.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The data goes through in one deflate call with Z_FINISH, so the buffer must hold the whole
    // result from the start. deflateBound gives the upper limit, and 32 bytes are added on top.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())) + 32);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cut the buffer to the bytes written; otherwise unused zeros would follow the gzip trailer.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Packs three bytes into 24 bits and emits four characters of 6 bits each; '=' stands in for bytes
// missing at the end. A single byte 0xFF becomes "/w==", and empty input gives an empty string.
std::string base64(const std::vector<uint8_t>& in)
{
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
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

// A property list from key/value pairs; values that look like numbers become <real>.
std::string plist(const std::map<std::string, std::string>& entries)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                    "<plist version=\"1.0\"><dict>\n";
    for (const auto& [key, value] : entries) {
        char* end = nullptr;
        std::strtod(value.c_str(), &end);
        // A number only if strtod consumed the entire text: "0.5" becomes a real, "spark.png" and
        // "fast" stay strings. Empty text needs its own check because there the end pointer also
        // rests on the terminator. Nothing is escaped, so keys and values must not contain '<' or
        // '&'.
        bool number = !value.empty() && end && !*end;
        s += "  <key>" + key + "</key>" + (number ? "<real>" + value + "</real>" : "<string>" + value + "</string>") + "\n";
    }
    return s + "</dict></plist>\n";
}

// A steady burst: 20 particles a second for half a second, each living 0.3 s.
std::map<std::string, std::string> burst()
{
    // Values are text because plist picks the element type from it. Each call returns a fresh map,
    // so a test can overwrite entries without touching the others.
    return {{"maxParticles", "20"},         {"duration", "0.5"},       {"particleLifespan", "0.3"},
            {"emissionRate", "40"},         {"startParticleSize", "20"}, {"finishParticleSize", "-1"},
            {"angle", "0"},                 {"speed", "0"},            {"emitterType", "0"},
            {"sourcePositionx", "320"},     {"sourcePositiony", "480"}, {"startColorRed", "1"},
            {"startColorGreen", "1"},       {"startColorBlue", "1"},   {"startColorAlpha", "1"},
            {"finishColorRed", "1"},        {"finishColorGreen", "1"}, {"finishColorBlue", "1"},
            {"finishColorAlpha", "1"},      {"blendFuncSource", "770"}, {"blendFuncDestination", "771"},
            {"textureFileName", "spark.png"}};
}

class ParticleTest : public testenv::EngineTest {
protected:
    void SetUp() override
    {
        testenv::EngineTest::SetUp();
        std::vector<uint8_t> png = solidPng(4, 4, Color4B(255, 0, 0, 255));
        FileUtils::getInstance()->createDirectory(folder());
        FileUtils::getInstance()->writeFileAtomically(folder() + "/spark.png", png);
        _scene = Scene::create();
        // A black backdrop at z -10 lies behind the particles and gives pixelAt a known colour
        // where none is drawn. It also counts as one child of the scene.
        _scene->addChild(LayerColor::create(Color4B(0, 0, 0, 255)), -10);
        testenv::runScene(_scene);
    }

    // Reads the frame drawn last, so a test has to tick before a change can show here.
    Color4B pixelAt(int x, int y)
    {
        Image frame;
        EXPECT_TRUE(testenv::readFrame(frame));
        return testenv::framePixel(frame, x, y);
    }

    Scene* _scene = nullptr;
};

TEST_F(ParticleTest, FiniteSystemEndsAndRemovesItself)
{
    std::string file = writeFile("dress.plist", plist(burst()));
    ParticleSystem* p = ParticleSystem::create(file);
    ASSERT_NE(p, nullptr);
    // The node stands at the file's source position; the texture sits next to the file.
    EXPECT_EQ(p->getPosition(), Vec2(320, 480));
    ASSERT_NE(p->getTexture(), nullptr);
    EXPECT_EQ(p->getDuration(), 0.5f);
    p->setAutoRemoveOnFinish(true);
    _scene->addChild(p, 5);
    // Emission lasts 0.5 s and the last particle dies by 0.5 + 0.3 = 0.8 s. The ticks stop at
    // 0.25, 0.6 and 0.9 s: emitting, fading out, finished.
    testenv::tick(0.25);
    EXPECT_TRUE(p->isActive());
    EXPECT_GT(p->getParticleCount(), 0);
    // Drawn: the red texture, white and opaque, at the emitter.
    EXPECT_EQ(pixelAt(320, 480), Color4B(255, 0, 0, 255));

    // The system removes itself from the scene during the ticks below; this reference keeps p
    // valid for the checks after that.
    p->retain();
    testenv::tick(0.35); // 0.6 s: stopped emitting, the last particles still alive
    EXPECT_FALSE(p->isActive());
    EXPECT_EQ(p->getParent(), _scene);
    testenv::tick(0.3);
    EXPECT_EQ(p->getParticleCount(), 0);
    EXPECT_EQ(p->getParent(), nullptr);
    EXPECT_EQ(_scene->getChildrenCount(), 1u);
    EXPECT_EQ(pixelAt(320, 480), Color4B(0, 0, 0, 255));
    p->release();
}

TEST_F(ParticleTest, EndlessSystemRunsUntilStoppedAndResetStartsItAgain)
{
    auto entries = burst();
    entries["duration"] = "-1";
    ParticleSystem* p = ParticleSystem::create(writeFile("endless.plist", plist(entries)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getDuration(), ParticleSystem::DURATION_INFINITY);
    p->setAutoRemoveOnFinish(true);
    _scene->addChild(p);
    testenv::tick(5);
    EXPECT_TRUE(p->isActive());
    // 40 particles a second living 0.3 s each level off at about 12, below the limit of 20; the
    // range leaves room for frame steps.
    EXPECT_GE(p->getParticleCount(), 10);
    EXPECT_LE(p->getParticleCount(), 13);

    p->retain();
    p->stopSystem();
    // Stopping ends emission but lets living particles finish. After 0.2 s some of the 0.3 s lives
    // still run; after 0.4 s none can, and the system leaves the scene.
    testenv::tick(0.2);
    EXPECT_GT(p->getParticleCount(), 0);
    EXPECT_EQ(p->getParent(), _scene);
    testenv::tick(0.2);
    EXPECT_EQ(p->getParent(), nullptr);

    // Added again: reset, it emits again (its update was dropped by the clean-up).
    _scene->addChild(p);
    p->resetSystem();
    EXPECT_TRUE(p->isActive());
    testenv::tick(0.2);
    EXPECT_GT(p->getParticleCount(), 0);
    p->release();
}

TEST_F(ParticleTest, GravityAndRadiusModesMoveParticlesAsTheKeysSay)
{
    ParticleSystem::Config c;
    // With one slot, a high rate and a life of 10 s, a single particle is born almost at once and
    // is never replaced during the test.
    c.maxParticles = 1;
    c.emissionRate = 1000;
    c.life = 10;
    c.speed = 100;
    c.angle = 0;
    c.gravity = Vec2(0, -100);
    c.sourcePosition = Vec2(100, 600);
    ParticleSystem* free = ParticleSystem::createWithConfig(c);
    c.positionType = ParticleSystem::PositionType::GROUPED;
    ParticleSystem* grouped = ParticleSystem::createWithConfig(c);
    _scene->addChild(free);
    _scene->addChild(grouped);
    testenv::tick(1);
    ASSERT_EQ(free->getParticleCount(), 1);
    Vec2 p = free->getParticlePositions()[0];
    // After 1 s: x = 100 * 1 and y = -100 * 1 * 1 / 2 = -50, measured from the emitter. The
    // tolerance of 3 allows for stepwise integration and the short wait before birth.
    EXPECT_NEAR(p.x, 100, 3);
    EXPECT_NEAR(p.y, -50, 3);
    // Moving the emitter leaves a free particle where it was in the world; a grouped one moves along.
    free->setPosition(200, 600);
    grouped->setPosition(200, 600);
    // Positions are relative to the emitter, so a particle fixed in the world reads 100 less once
    // the emitter has moved 100 to the right.
    EXPECT_NEAR(free->getParticlePositions()[0].x, p.x - 100, 1e-3);
    EXPECT_NEAR(grouped->getParticlePositions()[0].x, p.x, 3);

    ParticleSystem::Config r;
    r.mode = ParticleSystem::Mode::RADIUS;
    // At 100 a second the 30 slots fill in 0.3 s, and a life of 5 s means none has died at 1 s.
    // Equal start and end radii keep the distance at 50 while the particles turn.
    r.maxParticles = 30;
    r.emissionRate = 100;
    r.life = 5;
    r.startRadius = 50;
    r.endRadius = 50;
    r.angleVariance = 180;
    r.rotatePerSecond = 90;
    ParticleSystem* ring = ParticleSystem::createWithConfig(r);
    _scene->addChild(ring);
    testenv::tick(1);
    ASSERT_EQ(ring->getParticleCount(), 30);
    for (const Vec2& q : ring->getParticlePositions()) EXPECT_NEAR(q.length(), 50, 1e-2);
}

TEST_F(ParticleTest, EmbeddedTexturesLoadPackedOrPlain)
{
    // The size of 6 by 2 differs from the 4 by 4 spark.png, and the test writes no file under the
    // names it gives, so the size check shows that the embedded data was used.
    std::vector<uint8_t> png = solidPng(6, 2, Color4B(0, 0, 255, 255));
    for (bool packed : {true, false}) {
        auto entries = burst();
        entries["textureFileName"] = packed ? "packed.png" : "plain.png";
        entries["textureImageData"] = base64(packed ? gzip(png) : png);
        ParticleSystem* p = ParticleSystem::create(writeFile(packed ? "packed.plist" : "plain.plist", plist(entries)));
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->getTexture(), nullptr) << packed;
        EXPECT_EQ(p->getTexture()->getContentSize(), Size(6, 2));
    }
}

TEST_F(ParticleTest, BrokenFilesAreLoggedWithTheirNames)
{
    std::string good = plist(burst());
    // The name serves twice: as the file to write and as text the log must contain.
    struct Case {
        const char* name;
        std::string text;
        const char* logged;
    };
    const Case unusable[] = {
        {"truncated.plist", good.substr(0, good.size() / 2), "not a valid property list"},
        {"garbage.plist", "\x89PNG not xml at all <<<", "not a valid property list"},
        {"array.plist", "<plist><array><real>1</real></array></plist>", "holds no dictionary"},
        {"notemitter.plist", "<plist><dict><key>name</key><string>x</string></dict></plist>", "not a particle emitter"},
    };
    for (const Case& c : unusable) {
        std::string path = writeFile(c.name, c.text);
        // A new capture for each case, so a message from an earlier file cannot satisfy the check.
        LogCapture logs;
        EXPECT_EQ(ParticleSystem::create(path), nullptr) << c.name;
        EXPECT_TRUE(logs.contains(c.name)) << c.name;
        EXPECT_TRUE(logs.contains(c.logged)) << c.name;
    }
    {
        LogCapture logs;
        EXPECT_EQ(ParticleSystem::create("particle/none.plist"), nullptr);
        EXPECT_TRUE(logs.contains("particle/none.plist"));
    }

    // Bad values keep their defaults; a texture that does not load leaves plain squares.
    auto entries = burst();
    // "fast" is written as a string and has the wrong type; the three numbers below are well
    // formed but out of range.
    entries["speed"] = "fast";
    entries["emitterType"] = "7";
    entries["blendFuncSource"] = "12345";
    entries["maxParticles"] = "99999999";
    entries["textureFileName"] = "lost.png";
    // The embedded data cannot be decoded and the named file does not exist, so both ways to a
    // texture fail and both must be logged.
    entries["textureImageData"] = "!!not base64!!";
    std::string path = writeFile("partly.plist", plist(entries));
    LogCapture logs;
    ParticleSystem* p = ParticleSystem::create(path);
    ASSERT_NE(p, nullptr);
    for (const char* text : {"\"speed\" is not a number", "\"emitterType\" 7", "blend factors", "\"maxParticles\"",
                             "embedded texture", "lost.png"})
        EXPECT_TRUE(logs.contains(text)) << text;
    for (const std::string& line : logs.lines()) EXPECT_NE(line.find("partly.plist"), std::string::npos) << line;
    EXPECT_EQ(p->getTexture(), nullptr);
    // The requested 99999999 is not taken over; the system ends up with 10000.
    EXPECT_EQ(p->getTotalParticles(), 10000);
    EXPECT_EQ(p->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    _scene->addChild(p);
    // At 40 a second 0.1 s is time for about four particles, enough to show that a system without
    // a texture still emits.
    testenv::tick(0.1);
    EXPECT_GT(p->getParticleCount(), 0);
}

} // namespace
