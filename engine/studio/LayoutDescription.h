// What a layout file says, whichever format it came in: the binary ".csb"
// and the older JSON widget files are both read into these, and one builder
// makes nodes from them. Defaults here are the documented defaults.
#pragma once

#include "engine/base/Types.h"
#include "engine/scene/Label.h"
#include "engine/ui/LayoutParameter.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng::layout {

enum class NodeKind { Node, Panel, Button, CheckBox, ImageView, Text, ScrollView, Sprite, Sound };
enum class ScrollDirection { None, Vertical, Horizontal, Both };
enum class Property { Position, Scale, Rotation, Opacity, Visible };

// Guards against hostile files; the game's layouts stay far below them.
constexpr int kMaxDepth = 48;
constexpr size_t kMaxNodes = 10000;
constexpr size_t kMaxKeyframes = 100000;

struct NodeDesc {
    NodeKind kind = NodeKind::Node;
    std::string name;
    int tag = -1;
    Vec2 position;
    std::optional<Vec2> anchor;
    std::optional<Size> size;
    Vec2 scale{1, 1};
    float rotation = 0;
    bool visible = true;
    uint8_t opacity = 255;
    Color3B color = Color3B::WHITE;
    int zOrder = 0;
    std::optional<bool> touchEnabled;
    bool swallowTouches = true;
    bool enabled = true;
    unsigned dock = ui::LayoutParameter::NONE;
    ui::Margin margin;

    // Button
    std::string normal, pressed, disabled;
    std::string title, titleFont;
    float titleFontSize = 24;
    Color3B titleColor = Color3B::WHITE;
    bool pressedZoom = false;
    float zoomScale = 0.1f;

    // CheckBox
    std::string background, backgroundSelected, cross, backgroundDisabled, crossDisabled;
    bool selected = false;

    // ImageView, Sprite
    std::string image;

    // Text
    std::string text, font;
    float fontSize = 24;
    Color4B textColor = Color4B::WHITE;
    TextHAlignment hAlign = TextHAlignment::LEFT;
    TextVAlignment vAlign = TextVAlignment::TOP;

    // Panel, ScrollView
    std::optional<Color4B> backgroundColor;
    std::string backgroundImage;
    std::optional<bool> clipping;

    // ScrollView
    ScrollDirection direction = ScrollDirection::Vertical;
    std::optional<Size> innerSize;
    bool bounce = false;
    bool inertia = true;
    bool scrollBar = true;

    // Sound
    std::string sound;
    bool loop = false;

    std::vector<NodeDesc> children;
};

struct Keyframe {
    int frame = 0;
    float x = 0, y = 0, value = 0;
};

struct Track {
    std::string node;
    Property property = Property::Position;
    std::vector<Keyframe> frames; // sorted by frame
};

struct Animation {
    std::string name;
    int start = 0, end = 0;
};

struct FrameEvent {
    int frame = 0;
    std::string name;
};

struct TimelineDesc {
    int duration = 0;
    float fps = 60;
    std::vector<Animation> animations;
    std::vector<Track> tracks;
    std::vector<FrameEvent> events; // sorted by frame
};

struct LayoutDesc {
    NodeDesc root;
    std::shared_ptr<TimelineDesc> timeline; // never null once read; may be empty
};

// Readers: null (after logging why, naming `fileName`) when the data is no layout.
// With `timelineOnly` the widget tree is verified but not copied (the root stays empty).
std::unique_ptr<LayoutDesc> readBinaryLayout(const uint8_t* data, size_t size, const std::string& fileName,
                                             bool timelineOnly = false);
std::unique_ptr<LayoutDesc> readJsonWidgets(const std::string& text, const std::string& fileName);

// Checks what both readers share: the timeline's numbers and the asset paths.
// Logs and mends what it can (a bad animation is dropped, a bad path cleared).
void sanitize(LayoutDesc& layout, const std::string& fileName);

// Asset paths in layouts are relative to the asset tree and stay inside it.
bool isSafeAssetPath(const std::string& path);

} // namespace eng::layout
