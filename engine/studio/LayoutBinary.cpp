// Reading ".csb" files: verify the FlatBuffers data first, then copy it into
// the description the builder works from.
#include "engine/base/Log.h"
#include "engine/studio/LayoutDescription.h"
#include "engine/studio/layout_generated.h"

#include <algorithm>
#include <cstring>

namespace eng::layout {

namespace lf = eng::layoutfile;

// readNode casts the file's number straight to NodeKind, so both enums must list the same kinds in
// the same order. Only the last values are compared here; the order in between has to be kept by
// hand.
static_assert(static_cast<int>(lf::NodeType::MAX) == static_cast<int>(NodeKind::Sound), "node kinds follow the schema");
static_assert(static_cast<int>(lf::Property::MAX) == static_cast<int>(Property::Visible), "properties follow the schema");

namespace {

// An absent string and an empty one both come out empty. The length comes from size(), so a zero
// byte inside survives the copy and isSafeAssetPath can still find it.
std::string text(const flatbuffers::String* s) { return s ? std::string(s->c_str(), s->size()) : std::string(); }

Color3B color3(const lf::Color* c, const Color3B& fallback)
{
    return c ? Color3B(c->r(), c->g(), c->b()) : fallback;
}

Color4B color4(const lf::Color* c) { return Color4B(c->r(), c->g(), c->b(), c->a()); }

// Use a fresh reader for each file: the widget count runs on over the whole tree and is not reset.
class BinaryReader {
public:
    explicit BinaryReader(const std::string& fileName) : _file(fileName) {}

    // Fills out from n, then recurses into the children. out should be newly made, because absent
    // optional parts are not written and would keep what it held. The reason for a false return
    // has been logged, and it ends the load.
    bool readNode(const lf::Node* n, NodeDesc& out, int depth)
    {
        // The root comes in as depth 1, so level 48 is still read and level 49 fails. This bounds
        // the recursion here and in the sanitizer.
        if (depth > kMaxDepth) {
            logError("Layout '%s': widgets nested deeper than %d levels", _file.c_str(), kMaxDepth);
            return false;
        }
        // Counted before the test: widget 10000 passes and 10001 fails, wherever in the tree they
        // sit.
        if (++_nodes > kMaxNodes) {
            logError("Layout '%s': more than %zu widgets", _file.c_str(), kMaxNodes);
            return false;
        }
        out.name = text(n->name());
        auto type = static_cast<unsigned>(n->type());
        // FlatBuffers verification checks offsets and sizes, not enum values, so the range is
        // tested before the cast. An unknown kind still becomes a node, which keeps its children
        // in the tree.
        if (type > static_cast<unsigned>(lf::NodeType::MAX)) {
            logWarn("Layout '%s': node '%s' has unknown type %u; read as a plain node", _file.c_str(),
                    out.name.c_str(), type);
            out.kind = NodeKind::Node;
        } else {
            out.kind = static_cast<NodeKind>(type);
        }
        out.tag = n->tag();
        if (auto* p = n->position()) out.position = Vec2(p->x(), p->y());
        // Anchor and size go into optionals, so "not given" stays distinct from a given zero.
        if (auto* a = n->anchor()) out.anchor = Vec2(a->x(), a->y());
        if (auto* s = n->size()) out.size = Size(s->width(), s->height());
        if (auto* s = n->scale()) out.scale = Vec2(s->x(), s->y());
        out.rotation = n->rotation();
        out.visible = n->visible();
        out.opacity = n->opacity();
        out.color = color3(n->color(), Color3B::WHITE);
        out.zOrder = n->z_order();
        if (n->touch_enabled().has_value()) out.touchEnabled = n->touch_enabled().value();
        out.swallowTouches = n->swallow_touches();
        out.enabled = n->enabled();
        // The bits are mapped one by one, so the schema and LayoutParameter may number their edges
        // differently. Left and Top together give LEFT | TOP; a bit without a line here is
        // dropped.
        auto dock = static_cast<unsigned>(n->dock());
        out.dock = ((dock & static_cast<unsigned>(lf::Dock::Left)) ? ui::LayoutParameter::LEFT : 0u) |
                   ((dock & static_cast<unsigned>(lf::Dock::Right)) ? ui::LayoutParameter::RIGHT : 0u) |
                   ((dock & static_cast<unsigned>(lf::Dock::Top)) ? ui::LayoutParameter::TOP : 0u) |
                   ((dock & static_cast<unsigned>(lf::Dock::Bottom)) ? ui::LayoutParameter::BOTTOM : 0u) |
                   ((dock & static_cast<unsigned>(lf::Dock::CenterX)) ? ui::LayoutParameter::CENTER_X : 0u) |
                   ((dock & static_cast<unsigned>(lf::Dock::CenterY)) ? ui::LayoutParameter::CENTER_Y : 0u);
        if (auto* m = n->margin()) out.margin = ui::Margin(m->left(), m->top(), m->right(), m->bottom());

        out.normal = text(n->normal());
        out.pressed = text(n->pressed());
        out.disabled = text(n->disabled());
        out.title = text(n->title());
        out.titleFont = text(n->title_font());
        out.titleFontSize = n->title_font_size();
        out.titleColor = color3(n->title_color(), Color3B::WHITE);
        out.pressedZoom = n->pressed_zoom();
        out.zoomScale = n->zoom_scale();

        out.background = text(n->background());
        out.backgroundSelected = text(n->background_selected());
        out.cross = text(n->cross());
        out.backgroundDisabled = text(n->background_disabled());
        out.crossDisabled = text(n->cross_disabled());
        out.selected = n->selected();

        out.image = text(n->image());

        out.text = text(n->text());
        out.font = text(n->font());
        out.fontSize = n->font_size();
        if (auto* c = n->text_color()) out.textColor = color4(c);
        auto h = static_cast<unsigned>(n->h_align());
        auto v = static_cast<unsigned>(n->v_align());
        // Values 0 to 2 are cast by number, so these enums must keep the schema's order. A 3 falls
        // back to LEFT, or to TOP for the vertical one.
        out.hAlign = h <= 2 ? static_cast<TextHAlignment>(h) : TextHAlignment::LEFT;
        out.vAlign = v <= 2 ? static_cast<TextVAlignment>(v) : TextVAlignment::TOP;

        if (auto* c = n->background_color()) out.backgroundColor = color4(c);
        out.backgroundImage = text(n->background_image());
        if (n->clipping().has_value()) out.clipping = n->clipping().value();

        auto dir = static_cast<unsigned>(n->direction());
        out.direction = dir <= 3 ? static_cast<ScrollDirection>(dir) : ScrollDirection::Vertical;
        if (auto* s = n->inner_size()) out.innerSize = Size(s->width(), s->height());
        out.bounce = n->bounce();
        out.inertia = n->inertia();
        out.scrollBar = n->scroll_bar();

        out.sound = text(n->sound());
        out.loop = n->loop();

        if (auto* children = n->children()) {
            out.children.reserve(std::min<size_t>(children->size(), kMaxNodes));
            for (const lf::Node* c : *children) {
                if (!c) continue;
                // The child is made in place and filled through a reference. That stays valid
                // because the recursion adds only to the child's own list; this one grows again
                // after it returns.
                out.children.emplace_back();
                if (!readNode(c, out.children.back(), depth + 1)) return false;
            }
        }
        return true;
    }

    // Null means too many keyframes; a file without a timeline gives an empty one. Frames and
    // events keep the file's order until sanitize sorts them.
    std::shared_ptr<TimelineDesc> readTimeline(const lf::Timeline* t)
    {
        auto out = std::make_shared<TimelineDesc>();
        if (!t) return out;
        out->duration = t->duration();
        out->fps = t->fps();
        if (auto* anims = t->animations())
            for (const lf::Animation* a : *anims)
                if (a) out->animations.push_back({text(a->name()), a->start(), a->end()});
        size_t keyframes = 0;
        if (auto* tracks = t->tracks()) {
            for (const lf::Track* tr : *tracks) {
                if (!tr) continue;
                auto prop = static_cast<unsigned>(tr->property());
                if (prop > static_cast<unsigned>(lf::Property::MAX)) {
                    logWarn("Layout '%s': track of '%s' has unknown property %u; skipped", _file.c_str(),
                            text(tr->node()).c_str(), prop);
                    continue;
                }
                Track track;
                track.node = text(tr->node());
                track.property = static_cast<Property>(prop);
                if (auto* frames = tr->frames()) {
                    // The total runs over all tracks and is tested before copying: with two tracks
                    // of 60000 frames the first is copied, then the second brings 120000 and fails
                    // the file.
                    keyframes += frames->size();
                    if (keyframes > kMaxKeyframes) {
                        logError("Layout '%s': more than %zu keyframes", _file.c_str(), kMaxKeyframes);
                        return nullptr;
                    }
                    for (const lf::Keyframe* k : *frames)
                        if (k) track.frames.push_back({k->frame(), k->x(), k->y(), k->value()});
                }
                out->tracks.push_back(std::move(track));
            }
        }
        if (auto* events = t->events())
            for (const lf::FrameEvent* e : *events)
                if (e) out->events.push_back({e->frame(), text(e->name())});
        return out;
    }

private:
    std::string _file;
    size_t _nodes = 0;
};

} // namespace

// The generated getters check nothing themselves, so they are used only after the header tests,
// the alignment step and the verifier. The result holds copies, so data may be freed after the
// call.
std::unique_ptr<LayoutDesc> readBinaryLayout(const uint8_t* data, size_t size, const std::string& fileName,
                                             bool timelineOnly)
{
    // Bytes 0 to 3 hold the root offset and 4 to 7 the identifier, which the next check reads.
    if (!data || size < 8) {
        logError("Layout '%s': file is empty or truncated (%zu bytes)", fileName.c_str(), size);
        return nullptr;
    }
    if (!flatbuffers::BufferHasIdentifier(data, lf::LayoutIdentifier())) {
        // Four bytes and a closing zero, because the identifier in the file has no terminator.
        char id[5] = {};
        std::memcpy(id, data + 4, 4);
        for (char& c : id)
            if (c && (c < 32 || c > 126)) c = '?';
        logError("Layout '%s': not a layout file (identifier '%s', expected '%s')", fileName.c_str(), id,
                 lf::LayoutIdentifier());
        return nullptr;
    }
    // FlatBuffers reads scalars in place; keep them aligned.
    std::vector<uint8_t> aligned;
    // The vector is declared outside this block because data may point into it until the function
    // returns.
    if (reinterpret_cast<uintptr_t>(data) % alignof(std::max_align_t) != 0) {
        aligned.assign(data, data + size);
        data = aligned.data();
    }
    // Allows 56 nested tables and 200000 in all. The 8 spare levels leave room for the layout
    // table and what hangs below a node, so a tree one level too deep gets readNode's clearer
    // message.
    flatbuffers::Verifier verifier(data, size, kMaxDepth + 8, 200000);
    if (!lf::VerifyLayoutBuffer(verifier)) {
        logError("Layout '%s': damaged layout file (%zu bytes fail verification)", fileName.c_str(), size);
        return nullptr;
    }
    const lf::Layout* file = lf::GetLayout(data);
    BinaryReader reader(fileName);
    auto out = std::make_unique<LayoutDesc>();
    if (!timelineOnly && !reader.readNode(file->root(), out->root, 1)) return nullptr;
    auto timeline = reader.readTimeline(file->timeline());
    if (!timeline) return nullptr;
    out->timeline = timeline;
    // Runs last, because the reader copies floats, paths and frame ranges as they stand in the
    // file.
    sanitize(*out, fileName);
    return out;
}

} // namespace eng::layout
