/*
 * Turns editor layouts, from a file or from memory, into node trees, widgets and timelines. The
 * file entry points load the whole file into a byte buffer and pass it to their in-memory
 * counterparts, which parse it into a description and build from that. Trees go through a Builder
 * that walks the description recursively: it creates the node for an entry, applies the properties
 * shared by all kinds, then attaches the children. A layout pass runs once the tree is complete. A
 * failed read or parse gives the caller null, while a picture that does not load is only logged.
 */
#include "engine/studio/LayoutReader.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/studio/LayoutDescription.h"
#include "engine/studio/SoundComponent.h"
#include "engine/studio/Timeline.h"
#include "engine/ui/UI.h"

#include <vector>

namespace eng {

using namespace layout;

namespace {

// In bytes: 16 * 1,048,576 = 16,777,216. A file of exactly this size still passes, since
// readWhole() refuses only larger ones.
constexpr size_t kMaxFileSize = 16u << 20; // far beyond any screen's layout

// Builds nodes from a description; `_file` names the layout in log lines.
class Builder {
public:
    explicit Builder(const std::string& file) : _file(file) {}

    // Null comes back only when the node itself could not be created. A child that fails is left
    // out together with its subtree, and its siblings are still built. The recursion goes as deep
    // as the description is nested.
    Node* build(const NodeDesc& d)
    {
        Node* n = create(d);
        if (!n) return nullptr;
        common(d, n);
        for (const NodeDesc& c : d.children) {
            Node* child = build(c);
            // The z order is the one common() has already set on the child, so the parent sorts it
            // by the same value.
            if (child) n->addChild(child, c.zOrder);
        }
        return n;
    }

private:
    // The file is passed apart from the description because one node can have several picture
    // slots; `what` tells which of them failed.
    void missing(const NodeDesc& d, const char* what, const std::string& file)
    {
        logError("Layout '%s': node '%s': %s '%s' did not load; the widget goes without it", _file.c_str(),
                 d.name.c_str(), what, file.c_str());
    }

    // Loads a picture slot and reports, with the layout's name, one that failed.
    template <typename Load, typename Loaded>
    void picture(const NodeDesc& d, const char* what, const std::string& file, Load load, Loaded loaded)
    {
        // An empty name means the slot is not used, which is neither loaded nor logged.
        if (file.empty()) return;
        load(file);
        // The load call gives no result here, so success is read back from the widget: if it still
        // reports an empty file name for the slot, the picture counts as failed.
        if (loaded().empty()) missing(d, what, file);
    }

    // Creates the node and sets what belongs to its kind alone; build() calls common() afterwards
    // for the rest.
    Node* create(const NodeDesc& d)
    {
        switch (d.kind) {
        case NodeKind::Node: return Node::create();
        case NodeKind::Panel: {
            ui::Panel* p = ui::Panel::create();
            if (p) panel(d, p, false);
            return p;
        }
        case NodeKind::Button: return button(d);
        case NodeKind::CheckBox: return checkBox(d);
        case NodeKind::ImageView: {
            ui::ImageView* v = ui::ImageView::create();
            if (!v) return nullptr;
            picture(d, "image", d.image, [&](const std::string& f) { v->loadTexture(f); },
                    [&] { return v->getFile(); });
            return v;
        }
        case NodeKind::Text: {
            ui::Text* t = ui::Text::create(d.text, d.font, d.fontSize);
            if (!t) return nullptr;
            t->setTextColor(d.textColor);
            t->setTextHorizontalAlignment(d.hAlign);
            t->setTextVerticalAlignment(d.vAlign);
            return t;
        }
        case NodeKind::ScrollView: return scrollView(d);
        case NodeKind::Sprite: {
            Sprite* s = nullptr;
            if (!d.image.empty()) {
                s = Sprite::create(d.image);
                if (!s) missing(d, "image", d.image);
            }
            // A sprite without a picture, or with one that failed, still becomes an empty sprite,
            // so its children keep their parent and their place.
            return s ? s : Sprite::create();
        }
        case NodeKind::Sound: return SoundComponent::create(d.sound, d.loop);
        }
        // Reached only by a kind that matches no case above. A plain node stands in, so the
        // subtree below it is still built.
        return Node::create();
    }

    Node* button(const NodeDesc& d)
    {
        ui::Button* b = ui::Button::create();
        if (!b) return nullptr;
        picture(d, "normal image", d.normal, [&](const std::string& f) { b->loadTextureNormal(f); },
                [&] { return b->getNormalFile(); });
        picture(d, "pressed image", d.pressed, [&](const std::string& f) { b->loadTexturePressed(f); },
                [&] { return b->getPressedFile(); });
        picture(d, "disabled image", d.disabled, [&](const std::string& f) { b->loadTextureDisabled(f); },
                [&] { return b->getDisabledFile(); });
        // Font, size and colour are applied only along with a text; a button without one keeps the
        // widget's own title settings.
        if (!d.title.empty()) {
            b->setTitleText(d.title);
            b->setTitleFontName(d.titleFont);
            b->setTitleFontSize(d.titleFontSize);
            b->setTitleColor(d.titleColor);
        }
        b->setPressedActionEnabled(d.pressedZoom);
        b->setZoomScale(d.zoomScale);
        return b;
    }

    Node* checkBox(const NodeDesc& d)
    {
        ui::CheckBox* c = ui::CheckBox::create();
        if (!c) return nullptr;
        using C = ui::CheckBox;
        // The five slots differ only in their loader and getter, so both come in as member
        // function pointers and are wrapped into the callables picture() expects.
        auto slot = [&](const char* what, const std::string& file, void (C::*load)(const std::string&, ui::TextureResType),
                        const std::string& (C::*loaded)() const) {
            picture(d, what, file, [&](const std::string& f) { (c->*load)(f, ui::TextureResType::LOCAL); },
                    [&] { return (c->*loaded)(); });
        };
        slot("background image", d.background, &C::loadTextureBackGround, &C::getBackNormalFile);
        slot("selected background image", d.backgroundSelected, &C::loadTextureBackGroundSelected,
             &C::getBackPressedFile);
        slot("cross image", d.cross, &C::loadTextureFrontCross, &C::getCrossNormalFile);
        slot("disabled background image", d.backgroundDisabled, &C::loadTextureBackGroundDisabled,
             &C::getBackDisabledFile);
        slot("disabled cross image", d.crossDisabled, &C::loadTextureFrontCrossDisabled, &C::getCrossDisabledFile);
        c->setSelected(d.selected);
        return c;
    }

    // Serves plain panels and scroll views alike. `clipsByDefault` is where they differ: create()
    // passes false and scrollView() passes true.
    void panel(const NodeDesc& d, ui::Panel* p, bool clipsByDefault)
    {
        // Without a colour in the description the fill type stays untouched. Color3B has no alpha,
        // so that channel is passed separately as the opacity.
        if (d.backgroundColor) {
            p->setBackGroundColorType(ui::Panel::BackGroundColorType::SOLID);
            p->setBackGroundColor(Color3B(d.backgroundColor->r, d.backgroundColor->g, d.backgroundColor->b));
            p->setBackGroundColorOpacity(d.backgroundColor->a);
        }
        picture(d, "background image", d.backgroundImage, [&](const std::string& f) { p->setBackGroundImage(f); },
                [&] { return p->getBackGroundImageFile(); });
        // A clipping value in the description wins, even an explicit false on a scroll view; the
        // default counts only when none is given.
        p->setClippingEnabled(d.clipping.value_or(clipsByDefault));
    }

    Node* scrollView(const NodeDesc& d)
    {
        ui::ScrollView* s = ui::ScrollView::create();
        if (!s) return nullptr;
        panel(d, s, true);
        // Indexed by the number of d.direction, so the entries must stay in the order of that
        // enum: 0 none, 1 vertical, 2 horizontal, 3 both. A new direction needs its entry here
        // too.
        static const ui::ScrollView::Direction directions[] = {
            ui::ScrollView::Direction::NONE, ui::ScrollView::Direction::VERTICAL,
            ui::ScrollView::Direction::HORIZONTAL, ui::ScrollView::Direction::BOTH};
        s->setDirection(directions[static_cast<int>(d.direction)]);
        // The visible size comes first, then the inner container, then the jump to the top left,
        // which depends on both. common() leaves the size of a scroll view alone so that it is not
        // set again after these steps.
        if (d.size) s->setContentSize(*d.size);
        if (d.innerSize) s->setInnerContainerSize(*d.innerSize);
        s->jumpToTopLeft();
        s->setBounceEnabled(d.bounce);
        s->setInertiaScrollEnabled(d.inertia);
        s->setScrollBarEnabled(d.scrollBar);
        return s;
    }

    void common(const NodeDesc& d, Node* n)
    {
        n->setName(d.name);
        n->setTag(d.tag);
        if (d.anchor) n->setAnchorPoint(*d.anchor);
        if (d.size && d.kind != NodeKind::ScrollView && d.kind != NodeKind::Sound) n->setContentSize(*d.size);
        n->setPosition(d.position);
        n->setScale(d.scale.x, d.scale.y);
        n->setRotation(d.rotation);
        n->setVisible(d.visible);
        n->setOpacity(d.opacity);
        n->setColor(d.color);
        n->setLocalZOrder(d.zOrder);
        // Everything below exists only on widgets; other nodes are finished here.
        auto* w = dynamic_cast<ui::Widget*>(n);
        if (!w) return;
        // An unset value keeps the default of the widget's own kind, which is why this is not a
        // plain bool.
        if (d.touchEnabled) w->setTouchEnabled(*d.touchEnabled);
        w->setSwallowTouches(d.swallowTouches);
        if (!d.enabled) w->setEnabled(false);
        // A layout parameter is attached only for a dock or a margin, and before buildTree() lays
        // out the finished tree.
        if (d.dock != ui::LayoutParameter::NONE || d.margin != ui::Margin::ZERO)
            w->setLayoutParameter(ui::LayoutParameter::create(d.margin, d.dock));
    }

    std::string _file;
};

// Checks run in order: name, lookup, read, size. The size is tested after the read, so `data` can
// be filled even when the result is false; callers must go by the result. `kind` opens the log
// line.
bool readWhole(const std::string& file, std::vector<uint8_t>& data, const char* kind)
{
    if (file.empty()) {
        logError("%s: no file name given", kind);
        return false;
    }
    std::string full = FileUtils::getInstance()->fullPathForFilename(file);
    if (full.empty()) {
        logError("%s '%s': file not found", kind, file.c_str());
        return false;
    }
    if (!FileUtils::getInstance()->readFile(full, data)) {
        logError("%s '%s': file could not be read", kind, file.c_str());
        return false;
    }
    if (data.size() > kMaxFileSize) {
        logError("%s '%s': %zu bytes is too large for a layout", kind, file.c_str(), data.size());
        return false;
    }
    return true;
}

Node* buildTree(const LayoutDesc& desc, const std::string& name)
{
    Builder builder(name);
    Node* root = builder.build(desc.root);
    // Runs once on the root, after all children are attached, as docks and margins are worked out
    // between parents and children.
    if (root) ui::Helper::doLayout(root);
    return root;
}

} // namespace

Node* LayoutReader::createNodeFromBuffer(const uint8_t* data, size_t size, const std::string& name)
{
    auto desc = readBinaryLayout(data, size, name);
    return desc ? buildTree(*desc, name) : nullptr;
}

// Parses the buffer on its own, so a caller that wants both the tree and the timeline of one
// layout has it parsed twice.
Timeline* LayoutReader::createTimelineFromBuffer(const uint8_t* data, size_t size, const std::string& name)
{
    auto desc = readBinaryLayout(data, size, name, true);
    return desc ? Timeline::create(desc->timeline, name) : nullptr;
}

ui::Widget* LayoutReader::createWidgetFromJsonString(const std::string& json, const std::string& name)
{
    auto desc = readJsonWidgets(json, name);
    if (!desc) return nullptr;
    Node* root = buildTree(*desc, name);
    // The cast also turns a null root into null, so the message below is limited to a tree that
    // was built but has the wrong kind of root.
    auto* widget = dynamic_cast<ui::Widget*>(root);
    if (root && !widget)
        logError("Widget file '%s': the root '%s' is a plain node, not a widget", name.c_str(),
                 root->getName().c_str());
    return widget; // a plain root goes with the autorelease pool
}

Node* LayoutReader::createNode(const std::string& file)
{
    std::vector<uint8_t> data;
    if (!readWhole(file, data, "Layout")) return nullptr;
    return createNodeFromBuffer(data.data(), data.size(), file);
}

Timeline* LayoutReader::createTimeline(const std::string& file)
{
    std::vector<uint8_t> data;
    if (!readWhole(file, data, "Layout")) return nullptr;
    return createTimelineFromBuffer(data.data(), data.size(), file);
}

ui::Widget* LayoutReader::createWidgetFromJson(const std::string& file)
{
    std::vector<uint8_t> data;
    if (!readWhole(file, data, "Widget file")) return nullptr;
    return createWidgetFromJsonString(std::string(data.begin(), data.end()), file);
}

} // namespace eng
