// Reading the older JSON widget files: the same node fields as a layout
// source, read at run time. Unknown fields are logged and skipped; a field of
// the wrong kind fails the file, naming the node and the field.
#include "engine/base/Log.h"
#include "engine/studio/LayoutDescription.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace eng::layout {

using nlohmann::json;

namespace {

// The position of a name in these four tables is the enum value it is cast to. Names must
// therefore stay in enum order, and a new kind goes at the same place in both.
const char* const kNodeTypes[] = {"Node", "Panel", "Button", "CheckBox", "ImageView", "Text", "ScrollView", "Sprite",
                                  "Sound"};
const char* const kHAligns[] = {"Left", "Center", "Right"};
const char* const kVAligns[] = {"Top", "Center", "Bottom"};
const char* const kDirections[] = {"None", "Vertical", "Horizontal", "Both"};

// Used only for the warning about unknown fields. A field that readNode reads but that is not
// listed here would still take effect, yet be logged as skipped, so extend both together.
const char* const kKnownKeys[] = {
    "type", "name", "tag", "position", "anchor", "size", "scale", "rotation", "visible", "opacity", "color",
    "z_order", "touch_enabled", "swallow_touches", "enabled", "dock", "margin", "normal", "pressed", "disabled",
    "title", "title_font", "title_font_size", "title_color", "pressed_zoom", "zoom_scale", "background",
    "background_selected", "cross", "background_disabled", "cross_disabled", "selected", "image", "text", "font",
    "font_size", "text_color", "h_align", "v_align", "background_color", "background_image", "clipping",
    "direction", "inner_size", "bounce", "inertia", "scroll_bar", "sound", "loop", "children"};

// Failure is sticky: a field helper that meets a wrong value calls fail and returns, reading goes
// on with the next field, and readNode looks at _ok once its own fields are done. A missing field
// is no failure and leaves the default from NodeDesc. Use one reader for each file, since neither
// the count nor _ok is reset.
class JsonReader {
public:
    explicit JsonReader(const std::string& file) : _file(file) {}

    bool ok() const { return _ok; }

    // Fills n from j and then recurses into the children. n should be newly made, because fields
    // missing from j are left as they are.
    bool readNode(const json& j, NodeDesc& n, int depth)
    {
        // The root is depth 1, so 48 levels are read and the 49th fails the file.
        if (depth > kMaxDepth) return fail("widgets nested deeper than " + std::to_string(kMaxDepth) + " levels");
        if (++_nodes > kMaxNodes) return fail("more than " + std::to_string(kMaxNodes) + " widgets");
        if (!j.is_object()) return fail("a node is not a JSON object");
        // Read before everything else, because the log lines and failures below quote n.name.
        string(j, "name", n.name, n);
        // Looks only at the node's own keys. An extra key inside a nested object such as
        // "position" is ignored without a warning.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* k : kKnownKeys) known = known || it.key() == k;
            if (!known)
                logWarn("Widget file '%s': node '%s': unknown field '%s' skipped", _file.c_str(), n.name.c_str(),
                        it.key().c_str());
        }
        // Entry 0 is "Node", so a widget without a "type" becomes a plain node.
        unsigned kind = 0;
        enumeration(j, "type", kNodeTypes, kind, n);
        n.kind = static_cast<NodeKind>(kind);
        integer(j, "tag", n.tag, n);
        vec2(j, "position", n.position, n);
        optionalVec2(j, "anchor", n.anchor, n);
        optionalSize(j, "size", n.size, n);
        vec2(j, "scale", n.scale, n);
        number(j, "rotation", n.rotation, n);
        boolean(j, "visible", n.visible, n);
        byte(j, "opacity", n.opacity, n);
        color3(j, "color", n.color, n);
        integer(j, "z_order", n.zOrder, n);
        optionalBoolean(j, "touch_enabled", n.touchEnabled, n);
        boolean(j, "swallow_touches", n.swallowTouches, n);
        boolean(j, "enabled", n.enabled, n);
        dock(j, n);
        margin(j, n);

        string(j, "normal", n.normal, n);
        string(j, "pressed", n.pressed, n);
        string(j, "disabled", n.disabled, n);
        string(j, "title", n.title, n);
        string(j, "title_font", n.titleFont, n);
        number(j, "title_font_size", n.titleFontSize, n);
        color3(j, "title_color", n.titleColor, n);
        boolean(j, "pressed_zoom", n.pressedZoom, n);
        number(j, "zoom_scale", n.zoomScale, n);

        string(j, "background", n.background, n);
        string(j, "background_selected", n.backgroundSelected, n);
        string(j, "cross", n.cross, n);
        string(j, "background_disabled", n.backgroundDisabled, n);
        string(j, "cross_disabled", n.crossDisabled, n);
        boolean(j, "selected", n.selected, n);

        string(j, "image", n.image, n);

        string(j, "text", n.text, n);
        string(j, "font", n.font, n);
        number(j, "font_size", n.fontSize, n);
        // Read into a temporary, so textColor keeps its default unless the whole colour is good.
        if (j.contains("text_color")) {
            Color4B c;
            if (color(j.at("text_color"), "text_color", c, n)) n.textColor = c;
        }
        // Zero stands for "Left" and "Top", matching the defaults in NodeDesc when the keys are
        // missing.
        unsigned h = 0, v = 0;
        enumeration(j, "h_align", kHAligns, h, n);
        enumeration(j, "v_align", kVAligns, v, n);
        n.hAlign = static_cast<TextHAlignment>(h);
        n.vAlign = static_cast<TextVAlignment>(v);

        // The optional is set only by a good colour; without the key it stays empty, which differs
        // from a given transparent colour.
        if (j.contains("background_color")) {
            Color4B c;
            if (color(j.at("background_color"), "background_color", c, n)) n.backgroundColor = c;
        }
        string(j, "background_image", n.backgroundImage, n);
        optionalBoolean(j, "clipping", n.clipping, n);

        // Starts at 1, the place of "Vertical" in kDirections. The line after the lookup assigns
        // in every case, so starting at 0 would turn a missing key into "None".
        unsigned dir = 1;
        enumeration(j, "direction", kDirections, dir, n);
        n.direction = static_cast<ScrollDirection>(dir);
        optionalSize(j, "inner_size", n.innerSize, n);
        boolean(j, "bounce", n.bounce, n);
        boolean(j, "inertia", n.inertia, n);
        boolean(j, "scroll_bar", n.scrollBar, n);

        string(j, "sound", n.sound, n);
        boolean(j, "loop", n.loop, n);

        // Stops before the children: the file has already failed, and reading further would add
        // nothing to the result.
        if (!_ok) return false;
        if (j.contains("children")) {
            const json& children = j.at("children");
            if (!children.is_array()) return fail(n, "children", "a list of nodes");
            // Reserves no more entries than the widget limit could let through.
            n.children.reserve(std::min<size_t>(children.size(), kMaxNodes));
            for (const json& c : children) {
                // The reference to the new child stays valid during the recursion, because this
                // list does not grow until the call returns.
                n.children.emplace_back();
                if (!readNode(c, n.children.back(), depth + 1)) return false;
            }
        }
        return _ok;
    }

private:
    // Logs only the first failure, so one bad file gives one error line. The result is always
    // false, which lets callers write "return fail(...)".
    bool fail(const std::string& what)
    {
        if (_ok) logError("Widget file '%s': %s", _file.c_str(), what.c_str());
        _ok = false;
        return false;
    }

    // Builds the message from its parts, for example: node 'play': field 'tag' should be a whole
    // number.
    bool fail(const NodeDesc& n, const char* key, const char* expected)
    {
        return fail("node '" + n.name + "': field '" + key + "' should be " + expected);
    }

    // A JSON null is not a text, so "name": null fails the file, while leaving the key out is
    // fine. The same goes for the other field helpers.
    void string(const json& j, const char* key, std::string& out, const NodeDesc& n)
    {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (!it->is_string()) {
            fail(n, key, "a text");
            return;
        }
        out = it->get<std::string>();
    }

    // Takes whole numbers as well as fractions. out is written only on success.
    bool numberValue(const json& v, float& out)
    {
        if (!v.is_number()) return false;
        out = v.get<float>();
        return true;
    }

    void number(const json& j, const char* key, float& out, const NodeDesc& n)
    {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (!numberValue(*it, out)) fail(n, key, "a number");
    }

    // The parser keeps 3 and 3.0 apart, so 3.0 is refused here. The range is tested as long long
    // before the cast: 3000000000 fails instead of being cut down to an int.
    void integer(const json& j, const char* key, int& out, const NodeDesc& n)
    {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (!it->is_number_integer() || it->get<long long>() < std::numeric_limits<int>::min() ||
            it->get<long long>() > std::numeric_limits<int>::max()) {
            fail(n, key, "a whole number");
            return;
        }
        out = static_cast<int>(it->get<long long>());
    }

    // 256 fails the file instead of wrapping round to 0.
    void byte(const json& j, const char* key, uint8_t& out, const NodeDesc& n)
    {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 255) {
            fail(n, key, "a whole number from 0 to 255");
            return;
        }
        out = static_cast<uint8_t>(it->get<long long>());
    }

    // Takes only true and false; the numbers 0 and 1 fail.
    void boolean(const json& j, const char* key, bool& out, const NodeDesc& n)
    {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (!it->is_boolean()) {
            fail(n, key, "true or false");
            return;
        }
        out = it->get<bool>();
    }

    // Tests for the key first, so that a missing key leaves the optional empty instead of setting
    // it to false. After a wrong value it holds false, but by then the file has failed.
    void optionalBoolean(const json& j, const char* key, std::optional<bool>& out, const NodeDesc& n)
    {
        if (!j.contains(key)) return;
        bool b = false;
        boolean(j, key, b, n);
        out = b;
    }

    // True means that both numbers were read. False means either a missing key, which is no
    // failure, or a bad value, which fail has logged. x may already be written when y turns out
    // bad, so callers pass temporaries and copy them only on true.
    bool pair(const json& j, const char* key, const char* a, const char* b, float& x, float& y, const NodeDesc& n)
    {
        auto it = j.find(key);
        if (it == j.end()) return false;
        std::string expected = std::string("an object with numbers ") + a + " and " + b;
        // The contains tests come before at, which throws on a missing key.
        if (!it->is_object() || !it->contains(a) || !it->contains(b) || !numberValue(it->at(a), x) ||
            !numberValue(it->at(b), y)) {
            fail(n, key, expected.c_str());
            return false;
        }
        return true;
    }

    void vec2(const json& j, const char* key, Vec2& out, const NodeDesc& n)
    {
        float x = 0, y = 0;
        if (pair(j, key, "x", "y", x, y, n)) out = Vec2(x, y);
    }

    void optionalVec2(const json& j, const char* key, std::optional<Vec2>& out, const NodeDesc& n)
    {
        float x = 0, y = 0;
        if (pair(j, key, "x", "y", x, y, n)) out = Vec2(x, y);
    }

    void optionalSize(const json& j, const char* key, std::optional<Size>& out, const NodeDesc& n)
    {
        float w = 0, h = 0;
        if (pair(j, key, "width", "height", w, h, n)) out = Size(w, h);
    }

    // Takes the colour value itself, not the node around it. Parts left out are 255: {"r": 10}
    // gives 10, 255, 255, 255. The parts are gathered in a local, so out changes only when all of
    // them are good.
    bool color(const json& v, const char* key, Color4B& out, const NodeDesc& n)
    {
        if (!v.is_object()) return fail(n, key, "an object of r, g, b (and a) from 0 to 255");
        Color4B c(255, 255, 255, 255);
        // parts and names run in step: entry i of one belongs to entry i of the other.
        uint8_t* parts[] = {&c.r, &c.g, &c.b, &c.a};
        const char* names[] = {"r", "g", "b", "a"};
        for (int i = 0; i < 4; ++i) {
            auto it = v.find(names[i]);
            if (it == v.end()) continue;
            if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 255)
                return fail(n, key, "an object of r, g, b (and a) from 0 to 255");
            *parts[i] = static_cast<uint8_t>(it->get<long long>());
        }
        out = c;
        return true;
    }

    // The alpha is checked and then dropped, so an "a" of 300 fails the file even though the
    // result has no alpha.
    void color3(const json& j, const char* key, Color3B& out, const NodeDesc& n)
    {
        auto it = j.find(key);
        if (it == j.end()) return;
        Color4B c;
        if (color(*it, key, c, n)) out = Color3B(c.r, c.g, c.b);
    }

    // Looks the text up in names and returns its position through out; "Both" in kDirections gives
    // 3. The match is exact, upper and lower case included. When the key is missing, out keeps
    // what the caller put there, so the caller picks the default.
    template <size_t N>
    void enumeration(const json& j, const char* key, const char* const (&names)[N], unsigned& out, const NodeDesc& n)
    {
        auto it = j.find(key);
        if (it == j.end()) return;
        std::string expected = "one of";
        for (size_t i = 0; i < N; ++i) expected += std::string(i ? ", " : " ") + names[i];
        if (!it->is_string()) {
            fail(n, key, expected.c_str());
            return;
        }
        // A reference into the document, without a copy. get_ref throws on another kind of value,
        // so the is_string test has to come first.
        const std::string& value = it->get_ref<const std::string&>();
        for (size_t i = 0; i < N; ++i) {
            if (value == names[i]) {
                out = static_cast<unsigned>(i);
                return;
            }
        }
        fail(n, key, expected.c_str());
    }

    // Splits the text at white space and joins the edges: "Left Top" gives LEFT | TOP, and a
    // repeated word changes nothing. "Left,Top" is a single unknown word and fails.
    void dock(const json& j, NodeDesc& n)
    {
        auto it = j.find("dock");
        if (it == j.end()) return;
        const char* expected = "edges from Left, Right, Top, Bottom, CenterX, CenterY, separated by spaces";
        if (!it->is_string()) {
            fail(n, "dock", expected);
            return;
        }
        std::istringstream words(it->get<std::string>());
        std::string w;
        // Gathered apart from n.dock, which is written only once every word has been recognised.
        unsigned edges = 0;
        while (words >> w) {
            if (w == "Left") edges |= ui::LayoutParameter::LEFT;
            else if (w == "Right") edges |= ui::LayoutParameter::RIGHT;
            else if (w == "Top") edges |= ui::LayoutParameter::TOP;
            else if (w == "Bottom") edges |= ui::LayoutParameter::BOTTOM;
            else if (w == "CenterX") edges |= ui::LayoutParameter::CENTER_X;
            else if (w == "CenterY") edges |= ui::LayoutParameter::CENTER_Y;
            else {
                fail(n, "dock", expected);
                return;
            }
        }
        n.dock = edges;
    }

    void margin(const json& j, NodeDesc& n)
    {
        auto it = j.find("margin");
        if (it == j.end()) return;
        if (!it->is_object()) {
            fail(n, "margin", "an object of left, top, right and bottom");
            return;
        }
        // Points straight into n.margin, so a side that is left out keeps its default. After a bad
        // side the earlier ones stay written, which does not matter because the failed file is
        // thrown away.
        float* parts[] = {&n.margin.left, &n.margin.top, &n.margin.right, &n.margin.bottom};
        const char* names[] = {"left", "top", "right", "bottom"};
        for (int i = 0; i < 4; ++i) {
            auto m = it->find(names[i]);
            if (m == it->end()) continue;
            if (!numberValue(*m, *parts[i])) {
                fail(n, "margin", "an object of left, top, right and bottom");
                return;
            }
        }
    }

    std::string _file;
    // Widgets met so far in the whole tree, not in one branch.
    size_t _nodes = 0;
    // Goes from true to false at the first failure and does not come back.
    bool _ok = true;
};

} // namespace

// Parses the whole text first, then copies the tree under "root" and mends it. Other keys beside
// "root" are ignored without a warning.
std::unique_ptr<LayoutDesc> readJsonWidgets(const std::string& text, const std::string& fileName)
{
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        // Syntax errors, and numbers too large for any type.
        logError("Widget file '%s': not valid JSON (%s)", fileName.c_str(), e.what());
        return nullptr;
    }
    // Both tests are needed before doc.at("root") below, which throws if doc is no object or lacks
    // the key.
    if (!doc.is_object() || !doc.contains("root")) {
        logError("Widget file '%s': expected an object with a \"root\" node", fileName.c_str());
        return nullptr;
    }
    auto out = std::make_unique<LayoutDesc>();
    JsonReader reader(fileName);
    try {
        // On false the reader has already logged the reason, so nothing more is logged here.
        if (!reader.readNode(doc.at("root"), out->root, 1)) return nullptr;
    } catch (const json::exception& e) {
        // Every field is checked before it is read; this is only a guard.
        logError("Widget file '%s': %s", fileName.c_str(), e.what());
        return nullptr;
    }
    // Also gives the layout its empty timeline, since nothing above sets one.
    sanitize(*out, fileName);
    return out;
}

} // namespace eng::layout
