// Layout load times: a ".csb" (tree and timeline), the same tree from an
// older JSON widget file, and the same tree built in code. Sizes follow the
// game's screens: the top bar (6 widgets), the wardrobe table (24) and a
// screen well beyond any of them (96). Compare the three at one size:
//   makeover_bench --benchmark_filter=Layout --benchmark_repetitions=9
//                  --benchmark_report_aggregates_only=true
#include "bench/BenchEnv.h"
#include "engine/Engine.h"
#include "engine/studio/layout_generated.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

using namespace eng;
namespace lf = eng::layoutfile;

namespace {

// The folder is made on the first call and its path kept in a static, so later calls only return
// the string. create_directories also makes missing parents, so one call covers both the layout
// folder and its ui subfolder.
std::string benchDir()
{
    static std::string dir = [] {
        std::string d = bench::scratchDir() + "/layout";
        std::filesystem::create_directories(d + "/ui");
        return d;
    }();
    return dir;
}

// Points the asset root at the bench folder for one benchmark, then back.
struct AssetRoot {
    // The root is read when the object is constructed, so an AssetRoot must be declared before
    // setUp() changes the root. The destructor puts it back on every way out of a benchmark, the
    // early return after SkipWithError included.
    std::string previous = FileUtils::getInstance()->getAssetRoot();
    ~AssetRoot() { FileUtils::getInstance()->setAssetRoot(previous); }
};

// The engine's GL context (textures are made as widgets load), and the
// pictures the layouts name, written once.
bool setUp()
{
    // Nothing is written and the asset root stays as it was when there is no context; callers must
    // skip the benchmark on false.
    if (!bench::useEngineContext()) return false;
    // The static initialiser runs once per process, so only the first benchmark to get here pays
    // for encoding the five pictures, and that happens before its timed loop. Each picture is 64 x
    // 64 with four bytes a pixel, all set to 180.
    static bool written = [] {
        for (const char* name : {"btn", "btn_on", "box", "cross", "icon"}) {
            std::vector<uint8_t> px(64 * 64 * 4, 180);
            Image img;
            img.initWithRawData(px.data(), 64, 64);
            img.saveToFile(benchDir() + "/ui/" + name + ".png");
        }
        return true;
    }();
    (void)written;
    // Set on each call, not just the first, because the AssetRoot of the previous benchmark has
    // restored the old root by then.
    FileUtils::getInstance()->setAssetRoot(benchDir());
    return true;
}

// kindOf() casts i % 4 straight to this enum, so the values must stay 0 to 3 without gaps; a new
// kind needs a new modulus and a case in each of the three screen builders. With 6 widgets there
// are two buttons (0, 4), two check boxes (1, 5), one image and one text.
enum class Kind { Button, CheckBox, ImageView, Text };
Kind kindOf(int i) { return static_cast<Kind>(i % 4); }
std::string nameOf(int i) { return "w_" + std::to_string(i); }
// A grid of eight columns, 70 apart both ways; i / 8 is an integer division on purpose, giving the
// row. Widget 10 is in column 2 of row 1, at (180, 130). The last of 96 is at (530, 830), still
// inside the 640 x 960 root.
Vec2 positionOf(int i) { return Vec2(40.f + static_cast<float>(i % 8) * 70, 60.f + static_cast<float>(i / 8) * 70); }

// The test screen as a layout source, for the JSON widget file.
nlohmann::json jsonScreen(int widgets)
{
    nlohmann::json children = nlohmann::json::array();
    for (int i = 0; i < widgets; ++i) {
        Vec2 p = positionOf(i);
        nlohmann::json w = {{"name", nameOf(i)}, {"position", {{"x", p.x}, {"y", p.y}}}};
        switch (kindOf(i)) {
        case Kind::Button:
            w["type"] = "Button";
            w["normal"] = "ui/btn.png";
            w["pressed"] = "ui/btn_on.png";
            // The innermost pairs form one object and the braces around it an array, so the button
            // gets a list holding a single Sound child. The binary and the coded screens give
            // their buttons the same child under the same name.
            w["children"] = {{{"type", "Sound"}, {"name", nameOf(i) + "_Audio"}, {"sound", "sound/click.mp3"}}};
            break;
        case Kind::CheckBox:
            w["type"] = "CheckBox";
            w["background"] = "ui/box.png";
            w["cross"] = "ui/cross.png";
            break;
        case Kind::ImageView:
            w["type"] = "ImageView";
            w["image"] = "ui/icon.png";
            break;
        case Kind::Text:
            w["type"] = "Text";
            w["text"] = "label";
            w["font_size"] = 24;
            break;
        }
        children.push_back(w);
    }
    return {{"root",
             {{"type", "Panel"}, {"name", "screen"}, {"size", {{"width", 640}, {"height", 960}}}, {"children", children}}}};
}

// The same screen as a ".csb", with a timeline of two animations and a track per third widget.
std::vector<uint8_t> binaryScreen(int widgets)
{
    flatbuffers::FlatBufferBuilder fbb;
    // Only offsets are collected here; the nodes themselves are already serialised in fbb, so
    // these values mean nothing outside this builder.
    std::vector<flatbuffers::Offset<lf::Node>> children;
    for (int i = 0; i < widgets; ++i) {
        Vec2 p = positionOf(i);
        lf::Vec2 position(p.x, p.y);
        // FlatBuffers does not allow a string, vector or other table to be started while a table
        // is open. So everything a node refers to is created first, and the NodeBuilder is opened
        // only after that.
        auto name = fbb.CreateString(nameOf(i));
        flatbuffers::Offset<flatbuffers::String> a, b;
        flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<lf::Node>>> sound;
        Kind kind = kindOf(i);
        if (kind == Kind::Button) {
            auto soundName = fbb.CreateString(nameOf(i) + "_Audio");
            auto soundFile = fbb.CreateString("sound/click.mp3");
            lf::NodeBuilder s(fbb);
            s.add_type(lf::NodeType::Sound);
            s.add_name(soundName);
            s.add_sound(soundFile);
            // Finish() closes the sound's table, which must happen before CreateVector can write
            // the one-element child list.
            std::vector<flatbuffers::Offset<lf::Node>> one{s.Finish()};
            sound = fbb.CreateVector(one);
            a = fbb.CreateString("ui/btn.png");
            b = fbb.CreateString("ui/btn_on.png");
        } else if (kind == Kind::CheckBox) {
            a = fbb.CreateString("ui/box.png");
            b = fbb.CreateString("ui/cross.png");
        } else if (kind == Kind::ImageView) {
            a = fbb.CreateString("ui/icon.png");
        } else {
            a = fbb.CreateString("label");
        }
        lf::NodeBuilder n(fbb);
        n.add_name(name);
        // Position is a struct stored inline in the table, not an offset, so it can be added from
        // a local variable while the table is open.
        n.add_position(&position);
        switch (kind) {
        case Kind::Button:
            n.add_type(lf::NodeType::Button);
            n.add_normal(a);
            n.add_pressed(b);
            n.add_children(sound);
            break;
        case Kind::CheckBox:
            n.add_type(lf::NodeType::CheckBox);
            n.add_background(a);
            n.add_cross(b);
            break;
        case Kind::ImageView:
            n.add_type(lf::NodeType::ImageView);
            n.add_image(a);
            break;
        case Kind::Text:
            n.add_type(lf::NodeType::Text);
            n.add_text(a);
            break;
        }
        children.push_back(n.Finish());
    }
    // The root is written after its children, since a parent can only refer to offsets that
    // already exist.
    auto childVector = fbb.CreateVector(children);
    auto rootName = fbb.CreateString("screen");
    lf::Size rootSize(640, 960);
    lf::NodeBuilder root(fbb);
    root.add_type(lf::NodeType::Panel);
    root.add_name(rootName);
    root.add_size(&rootSize);
    root.add_children(childVector);
    auto rootNode = root.Finish();

    std::vector<flatbuffers::Offset<lf::Track>> tracks;
    // Widgets 0, 3, 6 and so on get a track: 2 tracks for 6 widgets, 8 for 24 and 32 for 96.
    // Tracks name their widget by the same nameOf() string the node carries, so the two must stay
    // in step.
    for (int i = 0; i < widgets; i += 3) {
        Vec2 p = positionOf(i);
        // The widget starts 100 below its place, reaches it at frame 20 and is back down at frame
        // 40. The key at 20 is where "in" ends and "out" begins.
        std::vector<flatbuffers::Offset<lf::Keyframe>> keys{lf::CreateKeyframe(fbb, 0, p.x, p.y - 100),
                                                            lf::CreateKeyframe(fbb, 20, p.x, p.y),
                                                            lf::CreateKeyframe(fbb, 40, p.x, p.y - 100)};
        tracks.push_back(lf::CreateTrackDirect(fbb, nameOf(i).c_str(), lf::Property::Position, &keys));
    }
    std::vector<flatbuffers::Offset<lf::Animation>> animations{lf::CreateAnimationDirect(fbb, "in", 0, 20),
                                                              lf::CreateAnimationDirect(fbb, "out", 20, 40)};
    auto timeline = lf::CreateTimelineDirect(fbb, 40, 60, &animations, &tracks);
    lf::LayoutBuilder layout(fbb);
    layout.add_root(rootNode);
    layout.add_timeline(timeline);
    lf::FinishLayoutBuffer(fbb, layout.Finish());
    // Copied out because the buffer belongs to fbb, which is destroyed on return.
    return std::vector<uint8_t>(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
}

// The size and format are part of the name, as in screen_24.csb, so the variants do not overwrite
// each other. An existing file is used as it is, so after a change to jsonScreen() or
// binaryScreen() the old files must be deleted for it to show.
std::string writeScreen(int widgets, bool binary)
{
    std::string path = benchDir() + "/screen_" + std::to_string(widgets) + (binary ? ".csb" : ".json");
    if (!std::filesystem::exists(path)) {
        if (binary) {
            FileUtils::getInstance()->writeFileAtomically(path, binaryScreen(widgets));
        } else {
            std::string text = jsonScreen(widgets).dump(1);
            FileUtils::getInstance()->writeFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
        }
    }
    return path;
}

// Must mirror jsonScreen() and binaryScreen() widget for widget, or the three timings no longer
// compare the same tree. It builds no timeline, and neither does the JSON screen.
Node* buildInCode(int widgets)
{
    ui::Panel* root = ui::Panel::create();
    root->setName("screen");
    root->setContentSize(Size(640, 960));
    for (int i = 0; i < widgets; ++i) {
        ui::Widget* w = nullptr;
        switch (kindOf(i)) {
        case Kind::Button: {
            ui::Button* b = ui::Button::create("ui/btn.png", "ui/btn_on.png");
            b->addChild(SoundComponent::create("sound/click.mp3"), 0, nameOf(i) + "_Audio");
            w = b;
            break;
        }
        case Kind::CheckBox: w = ui::CheckBox::create("ui/box.png", "ui/cross.png"); break;
        case Kind::ImageView: w = ui::ImageView::create("ui/icon.png"); break;
        case Kind::Text: w = ui::Text::create("label", "", 24); break;
        }
        w->setName(nameOf(i));
        w->setPosition(positionOf(i));
        root->addChild(w);
    }
    return root;
}

// The file is written before the loop, so only loading is timed. Each pass makes both the node
// tree and the timeline, work the other two benchmarks do not have in full.
void BM_LayoutLoadCsb(benchmark::State& state)
{
    AssetRoot assets;
    if (!setUp()) {
        state.SkipWithError("GL did not start");
        return;
    }
    std::string path = writeScreen(static_cast<int>(state.range(0)), true);
    for (auto _ : state) {
        Node* root = LayoutReader::createNode(path);
        Timeline* timeline = LayoutReader::createTimeline(path);
        benchmark::DoNotOptimize(root);
        benchmark::DoNotOptimize(timeline);
        // Clearing the pool inside the loop keeps the objects of one pass from piling up into the
        // next; its cost is part of the measured time, here and in the other two benchmarks.
        AutoreleasePool::instance().clear();
    }
}

void BM_LayoutLoadJsonWidgets(benchmark::State& state)
{
    AssetRoot assets;
    if (!setUp()) {
        state.SkipWithError("GL did not start");
        return;
    }
    std::string path = writeScreen(static_cast<int>(state.range(0)), false);
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from treating the unused result as dead work.
        benchmark::DoNotOptimize(LayoutReader::createWidgetFromJson(path));
        AutoreleasePool::instance().clear();
    }
}

void BM_LayoutBuiltInCode(benchmark::State& state)
{
    AssetRoot assets;
    if (!setUp()) {
        state.SkipWithError("GL did not start");
        return;
    }
    for (auto _ : state) {
        // No screen file is written or read here; setUp() is still needed for the context and the
        // pictures the widgets name.
        benchmark::DoNotOptimize(buildInCode(static_cast<int>(state.range(0))));
        AutoreleasePool::instance().clear();
    }
}

} // namespace

// Each Arg becomes state.range(0) and a run of its own, such as BM_LayoutLoadCsb/24. Keep the
// sizes equal in all three lines so that every row has its counterparts.
BENCHMARK(BM_LayoutLoadCsb)->Arg(6)->Arg(24)->Arg(96)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutLoadJsonWidgets)->Arg(6)->Arg(24)->Arg(96)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutBuiltInCode)->Arg(6)->Arg(24)->Arg(96)->Unit(benchmark::kMicrosecond);
