/*
 * Turns one image job into encoded bytes: a cairo canvas is painted with the background, then the
 * 'draw' layers in list order, then the label, and the pixels go out as PNG or JPEG. paintImage
 * drives the sequence and hands each layer to drawLayer, which checks its keys, reads the common
 * settings into a Layer and picks the shape code. Shape code adds a path and paintPath colours it,
 * though some details set their own pen. The cairo context is shared by these steps, so path,
 * colour, font and transform carry over unless saved or cleared.
 */
#include "tools/assetgen/Painter.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Wrapping and automatic sizing measure text in this font, so another face can break the same
// label into other lines or settle on another size.
const char* kFont = "DejaVu Sans";

// A rectangle in canvas pixels with y growing downwards. Shapes are laid out in fractions of it,
// so one drawing stretches to the box it is given: with x 10 and w 200, px(0.5) is 110.
struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
    // Width and height stop at 0 instead of turning negative, while x and y still move by d: a box
    // 10 wide inset by 8 ends up with w 0 at x + 8.
    Box inset(double d) const { return {x + d, y + d, std::max(0.0, w - 2 * d), std::max(0.0, h - 2 * d)}; }
    // A point given in fractions of the box.
    double px(double fx) const { return x + fx * w; }
    double py(double fy) const { return y + fy * h; }
};

// Accepted on a layer of any shape; drawLayer appends the shape's own keys before it calls
// checkKeys. 'note' is allowed but the drawing never reads it.
const std::vector<std::string> kCommonKeys = {"shape", "box", "fill", "stroke", "line", "rotate", "scale", "opacity", "note"};

// The settings of one layer, plus typed access to the remaining keys of its spec. spec and item
// are references, so both must outlive the layer and its copies. Shape code copies a layer and
// changes its fill or stroke to paint a further part with the same line.
struct Layer {
    const json& spec;
    const Item& item;
    std::string where;
    Box box;
    RGBA fill{0, 0, 0, 0};
    RGBA stroke{0, 0, 0, 0};
    // Stroke width in pixels. At 0 paintPath draws no outline, even when the stroke colour is
    // visible.
    double line = 0;

    Layer(const json& s, const Item& i, std::string w) : spec(s), item(i), where(std::move(w)) {}

    bool has(const char* key) const { return spec.contains(key); }
    // The fallback stands in for a missing key only; a key that is present goes through number(),
    // with a text naming the layer and the key for messages.
    double num(const char* key, double fallback) const
    {
        return has(key) ? number(spec[key], item, where + " '" + key + "'") : fallback;
    }
    RGBA col(const char* key, RGBA fallback) const
    {
        return has(key) ? colour(spec[key], item, where + " '" + key + "'") : fallback;
    }
    std::string str(const char* key, const std::string& fallback) const
    {
        if (!has(key)) return fallback;
        if (!spec[key].is_string()) throw ManifestError(where + ": '" + key + "' must be a string");
        return expand(spec[key].get<std::string>(), item);
    }
};

// The four values are canvas pixels, unlike the points of a polygon, which are fractions of the
// layer's box.
Box readBox(const json& v, const Item& item, const std::string& what, Box canvas)
{
    if (!v.is_array() || v.size() != 4) throw ManifestError(what + " must be [x, y, width, height]");
    return {number(v[0], item, what), number(v[1], item, what), number(v[2], item, what), number(v[3], item, what)};
}

void setColour(cairo_t* cr, const RGBA& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Scales the colour channels and keeps alpha, so a part derived from a transparent fill is
// transparent as well.
RGBA darker(const RGBA& c, double f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Fills and strokes the current path with the layer's colours.
void paintPath(cairo_t* cr, const Layer& l)
{
    // The fill goes first because a stroke is centred on the path: its inner half has to lie on
    // top of the fill to show at full width.
    if (l.fill.a > 0) {
        setColour(cr, l.fill);
        cairo_fill_preserve(cr);
    }
    if (l.stroke.a > 0 && l.line > 0) {
        setColour(cr, l.stroke);
        cairo_set_line_width(cr, l.line);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke_preserve(cr);
    }
    // The preserve calls keep the path, and with no visible fill or stroke nothing has consumed
    // it. Without this reset the next part would be added to the old path and paint it a second
    // time.
    cairo_new_path(cr);
}

void roundRect(cairo_t* cr, const Box& b, double r)
{
    // A radius over half the shorter side would make the corner arcs overlap. A 100 by 20 box with
    // radius 50 gets 10, which gives a pill.
    r = std::min({r, b.w / 2, b.h / 2});
    if (r <= 0) {
        cairo_rectangle(cr, b.x, b.y, b.w, b.h);
        return;
    }
    // cairo_arc draws a line from the current point to its start; a new sub-path prevents that
    // line for the first corner, while the later arcs rely on it for the straight sides.
    cairo_new_sub_path(cr);
    // With y pointing down, -90 degrees is up and growing angles run clockwise, so the corners go
    // top right, bottom right, bottom left, top left.
    cairo_arc(cr, b.x + b.w - r, b.y + r, r, -kPi / 2, 0);
    cairo_arc(cr, b.x + b.w - r, b.y + b.h - r, r, 0, kPi / 2);
    cairo_arc(cr, b.x + r, b.y + b.h - r, r, kPi / 2, kPi);
    cairo_arc(cr, b.x + r, b.y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry)
{
    // Scaling by zero would give cairo a matrix it can't invert and put the context into an error
    // state, so an empty ellipse adds no path.
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    // Points are transformed when they are added, so the ellipse keeps its shape after the
    // restore. Stroking under the stretched scale would make the line thicker along one axis.
    cairo_restore(cr);
}

// Points in fractions of the box, joined and closed.
void polygon(cairo_t* cr, const Box& b, std::initializer_list<std::pair<double, double>> pts)
{
    bool first = true;
    for (auto& p : pts) {
        if (first) cairo_move_to(cr, b.px(p.first), b.py(p.second));
        else cairo_line_to(cr, b.px(p.first), b.py(p.second));
        first = false;
    }
    cairo_close_path(cr);
}

// --- text -----------------------------------------------------------------

std::vector<std::string> wrap(cairo_t* cr, const std::string& text, double width)
{
    // Greedy wrapping: words join the line until the next one would pass the width. The caller
    // must have set font face and size, as the widths are measured with them. Runs of spaces
    // collapse to one, and a blank line in the text stays as an empty line.
    std::vector<std::string> lines;
    std::stringstream paragraphs(text);
    std::string paragraph;
    while (std::getline(paragraphs, paragraph, '\n')) {
        std::stringstream words(paragraph);
        std::string word, line;
        while (words >> word) {
            std::string candidate = line.empty() ? word : line + " " + word;
            cairo_text_extents_t ext;
            cairo_text_extents(cr, candidate.c_str(), &ext);
            // A word wider than the box still gets a line of its own rather than being split,
            // which is why drawText measures the widest line again.
            if (!line.empty() && ext.x_advance > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// Centred in the box; size 0 picks the largest size at which the wrapped text fits.
void drawText(cairo_t* cr, const std::string& text, const Box& box, double size, const RGBA& colour,
              const RGBA& outline, bool bold)
{
    if (text.empty() || box.w <= 0 || box.h <= 0) return;
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    std::vector<std::string> lines;
    // Automatic sizing starts from the box height: a box 100 high starts at 80, where a single
    // line takes 80 * 1.2 = 96 and fits. From there only the width or further lines force it
    // smaller.
    double s = size > 0 ? size : std::min(box.h * 0.8, 160.0);
    for (;;) {
        // The size must be set before wrap, because each new size changes the widths and so the
        // line breaks.
        cairo_set_font_size(cr, s);
        lines = wrap(cr, text, box.w);
        double widest = 0;
        for (auto& line : lines) {
            cairo_text_extents_t ext;
            cairo_text_extents(cr, line.c_str(), &ext);
            widest = std::max(widest, ext.x_advance);
        }
        bool fits = widest <= box.w && lines.size() * s * 1.2 <= box.h;
        // A given size is used after one pass, even if the text then runs out of the box.
        // Automatic sizing shrinks by 8% a round and gives up below 7, drawing at that size
        // whether it fits or not, so the loop ends for any text.
        if (size > 0 || fits || s < 7) break;
        s *= 0.92;
    }
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    double lineHeight = s * 1.2;
    double top = box.cy() - lineHeight * lines.size() / 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        cairo_text_extents_t ext;
        cairo_text_extents(cr, lines[i].c_str(), &ext);
        double x = box.cx() - ext.x_advance / 2;
        // Centres ascent plus descent within the line and yields the baseline. With a line height
        // of 24, ascent 18 and descent 4 it lies (24 + 14) / 2 = 19 below the line's top, leaving
        // 1 pixel above and 1 below.
        double y = top + lineHeight * i + (lineHeight + fe.ascent - fe.descent) / 2;
        cairo_move_to(cr, x, y);
        // All lines are collected in one path, so the outline of one line can't cover the letters
        // of another.
        cairo_text_path(cr, lines[i].c_str());
    }
    if (outline.a > 0) {
        setColour(cr, outline);
        cairo_set_line_width(cr, std::max(2.0, s / 7));
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The outline is stroked before the letters are filled, so the fill covers its inner half
        // and the strokes of the letters keep their thickness. About half the line width remains
        // visible, and the path is kept for the fill.
        cairo_stroke_preserve(cr);
    }
    setColour(cr, colour);
    cairo_fill(cr);
}

// --- shapes -----------------------------------------------------------------

void drawHouse(cairo_t* cr, const Layer& l)
{
    const Box& b = l.box;
    RGBA roof = l.col("roof", darker(l.fill, 0.6));
    RGBA door = l.col("door", darker(l.fill, 0.45));
    RGBA window = l.col("windows", {0.85, 0.95, 1.0, 1});
    // The walls start at 0.36 and the roof's base lies at 0.42, so the roof has to be painted
    // after them to cover their top edge.
    cairo_rectangle(cr, b.px(0.08), b.py(0.36), b.w * 0.84, b.h * 0.64);
    paintPath(cr, l);
    // The copy keeps stroke and line, so roof, door and windows get the same outline as the walls.
    Layer roofLayer = l;
    roofLayer.fill = roof;
    polygon(cr, b, {{0.0, 0.42}, {0.5, 0.0}, {1.0, 0.42}});
    paintPath(cr, roofLayer);
    Layer part = l;
    part.fill = door;
    roundRect(cr, {b.px(0.4), b.py(0.72), b.w * 0.2, b.h * 0.28}, b.w * 0.04);
    paintPath(cr, part);
    part.fill = window;
    cairo_rectangle(cr, b.px(0.16), b.py(0.74), b.w * 0.16, b.h * 0.14);
    cairo_rectangle(cr, b.px(0.68), b.py(0.74), b.w * 0.16, b.h * 0.14);
    paintPath(cr, part);
}

void drawFace(cairo_t* cr, const Layer& l)
{
    const Box& b = l.box;
    RGBA hair = l.col("hair", {0, 0, 0, 0});
    RGBA eyes = l.col("eyes", {0.25, 0.45, 0.75, 1});
    RGBA lips = l.col("lips", {0.85, 0.2, 0.35, 1});
    RGBA cheeks = l.col("cheeks", {0, 0, 0, 0});
    // The facial lines are drawn even when the layer has no stroke, in a dark default colour.
    RGBA ink = l.stroke.a > 0 ? l.stroke : RGBA{0.2, 0.15, 0.15, 1};
    double lw = std::max(1.5, b.w * 0.012);
    // Hair goes first so that the face covers its middle. The ellipse and the rectangle overlap,
    // but both run clockwise, so the winding rule fills them as one shape.
    if (hair.a > 0) {
        setColour(cr, hair);
        ellipse(cr, b.cx(), b.py(0.42), b.w * 0.5, b.h * 0.42);
        cairo_rectangle(cr, b.x, b.py(0.42), b.w, b.h * 0.55);
        cairo_fill(cr);
    }
    ellipse(cr, b.cx(), b.py(0.52), b.w * 0.38, b.h * 0.44);
    paintPath(cr, l);
    for (double side : {0.34, 0.66}) {
        setColour(cr, {1, 1, 1, 1});
        ellipse(cr, b.px(side), b.py(0.45), b.w * 0.085, b.h * 0.05);
        cairo_fill_preserve(cr);
        setColour(cr, ink);
        cairo_set_line_width(cr, lw);
        cairo_stroke(cr);
        setColour(cr, eyes);
        // Both radii come from the width, which keeps the iris round in a box that isn't square.
        ellipse(cr, b.px(side), b.py(0.45), b.w * 0.04, b.w * 0.04);
        cairo_fill(cr);
        setColour(cr, ink);
        cairo_set_line_width(cr, lw * 1.5);
        cairo_move_to(cr, b.px(side - 0.09), b.py(0.37));
        cairo_curve_to(cr, b.px(side - 0.03), b.py(0.33), b.px(side + 0.03), b.py(0.33), b.px(side + 0.09), b.py(0.37));
        cairo_stroke(cr);
        if (cheeks.a > 0) {
            setColour(cr, cheeks);
            // Moves each cheek away from the nose: the eyes sit at 0.34 and 0.66, the cheeks at
            // 0.30 and 0.70.
            ellipse(cr, b.px(side + (side < 0.5 ? -0.04 : 0.04)), b.py(0.6), b.w * 0.07, b.h * 0.035);
            cairo_fill(cr);
        }
    }
    setColour(cr, ink);
    cairo_set_line_width(cr, lw);
    cairo_move_to(cr, b.px(0.5), b.py(0.5));
    cairo_line_to(cr, b.px(0.47), b.py(0.6));
    cairo_line_to(cr, b.px(0.52), b.py(0.61));
    cairo_stroke(cr);
    setColour(cr, lips);
    cairo_move_to(cr, b.px(0.38), b.py(0.72));
    // The upper edge runs left to right and the lower one back to its start, so the two curves
    // enclose the mouth.
    cairo_curve_to(cr, b.px(0.44), b.py(0.67), b.px(0.56), b.py(0.67), b.px(0.62), b.py(0.72));
    cairo_curve_to(cr, b.px(0.56), b.py(0.79), b.px(0.44), b.py(0.79), b.px(0.38), b.py(0.72));
    cairo_fill(cr);
}

void drawGarment(cairo_t* cr, const Layer& l)
{
    const Box& b = l.box;
    // A missing 'kind' becomes an empty string, matches no branch and ends in the error that lists
    // the choices.
    std::string kind = l.str("kind", "");
    RGBA trim = l.col("trim", darker(l.fill, 0.7));
    Layer trimLayer = l;
    trimLayer.fill = trim;
    if (kind == "top") {
        polygon(cr, b, {{0.38, 0.05}, {0.5, 0.14}, {0.62, 0.05}, {0.95, 0.2}, {0.85, 0.42}, {0.75, 0.36},
                        {0.75, 0.95}, {0.25, 0.95}, {0.25, 0.36}, {0.15, 0.42}, {0.05, 0.2}});
        paintPath(cr, l);
    } else if (kind == "dress" || kind == "costume") {
        polygon(cr, b, {{0.38, 0.03}, {0.5, 0.1}, {0.62, 0.03}, {0.68, 0.1}, {0.62, 0.4}, {0.92, 0.97},
                        {0.08, 0.97}, {0.38, 0.4}, {0.32, 0.1}});
        paintPath(cr, l);
        cairo_rectangle(cr, b.px(0.37), b.py(0.38), b.w * 0.26, b.h * 0.05);
        paintPath(cr, trimLayer);
    } else if (kind == "skirt") {
        polygon(cr, b, {{0.25, 0.05}, {0.75, 0.05}, {0.95, 0.95}, {0.05, 0.95}});
        paintPath(cr, l);
        cairo_rectangle(cr, b.px(0.25), b.py(0.05), b.w * 0.5, b.h * 0.1);
        paintPath(cr, trimLayer);
    } else if (kind == "trousers" || kind == "bottoms") {
        polygon(cr, b, {{0.2, 0.03}, {0.8, 0.03}, {0.88, 0.97}, {0.58, 0.97}, {0.5, 0.35}, {0.42, 0.97}, {0.12, 0.97}});
        paintPath(cr, l);
    } else if (kind == "shoe" || kind == "shoes") {
        polygon(cr, b, {{0.08, 0.3}, {0.3, 0.3}, {0.42, 0.58}, {0.88, 0.66}, {0.95, 0.88}, {0.05, 0.88}});
        paintPath(cr, l);
        cairo_rectangle(cr, b.px(0.05), b.py(0.88), b.w * 0.15, b.h * 0.1);
        paintPath(cr, trimLayer);
    } else if (kind == "bag") {
        cairo_set_line_width(cr, std::max(2.0, b.w * 0.06));
        setColour(cr, trim);
        // The angles from pi to 2 pi trace the upper half circle. The handle is stroked before the
        // body, whose top at 0.38 then covers the handle's ends at 0.4.
        cairo_arc(cr, b.cx(), b.py(0.4), b.w * 0.25, kPi, 2 * kPi);
        cairo_stroke(cr);
        roundRect(cr, {b.px(0.1), b.py(0.38), b.w * 0.8, b.h * 0.58}, b.w * 0.08);
        paintPath(cr, l);
    } else if (kind == "hat" || kind == "headwear") {
        ellipse(cr, b.cx(), b.py(0.8), b.w * 0.48, b.h * 0.15);
        paintPath(cr, l);
        roundRect(cr, {b.px(0.25), b.py(0.2), b.w * 0.5, b.h * 0.6}, b.w * 0.12);
        paintPath(cr, l);
        cairo_rectangle(cr, b.px(0.25), b.py(0.62), b.w * 0.5, b.h * 0.1);
        paintPath(cr, trimLayer);
    } else if (kind == "necklace") {
        setColour(cr, l.fill);
        for (int i = 0; i <= 12; ++i) {
            // The angle runs from 0 to pi, and a positive sine points down, so the beads hang from
            // right to left. The middle one, i = 6, lies at 0.15 + 0.55 = 0.70, just above the
            // pendant that starts at 0.72.
            double a = kPi * i / 12.0;
            ellipse(cr, b.cx() + std::cos(a) * b.w * 0.4, b.py(0.15) + std::sin(a) * b.h * 0.55, b.w * 0.045, b.w * 0.045);
        }
        cairo_fill(cr);
        polygon(cr, b, {{0.5, 0.72}, {0.58, 0.84}, {0.5, 0.98}, {0.42, 0.84}});
        paintPath(cr, trimLayer);
    } else if (kind == "earrings") {
        for (double side : {0.25, 0.75}) {
            setColour(cr, trim);
            cairo_set_line_width(cr, std::max(1.5, b.w * 0.03));
            // From the left over the top and right to the bottom: three quarters of a circle, open
            // at the lower left.
            cairo_arc(cr, b.px(side), b.py(0.2), b.w * 0.08, kPi, 2.5 * kPi);
            cairo_stroke(cr);
            ellipse(cr, b.px(side), b.py(0.62), b.w * 0.12, b.h * 0.22);
            paintPath(cr, l);
        }
    } else if (kind == "hair") {
        // A hood of hair around an opening for the face.
        cairo_move_to(cr, b.x, b.py(1));
        cairo_line_to(cr, b.x, b.py(0.4));
        cairo_save(cr);
        cairo_translate(cr, b.cx(), b.py(0.4));
        cairo_scale(cr, b.w / 2, b.h * 0.4);
        // The outer edge: a half ellipse from the left side over the top of the box to the right
        // side.
        cairo_arc(cr, 0, 0, 1, kPi, 2 * kPi);
        cairo_restore(cr);
        cairo_line_to(cr, b.px(1), b.py(1));
        cairo_line_to(cr, b.px(0.8), b.py(1));
        cairo_line_to(cr, b.px(0.8), b.py(0.45));
        cairo_save(cr);
        cairo_translate(cr, b.cx(), b.py(0.45));
        cairo_scale(cr, b.w * 0.3, b.h * 0.3);
        // Goes back over the top of the opening, from right to left. cairo_arc would raise the end
        // angle until it exceeds the start and pass through the bottom instead.
        cairo_arc_negative(cr, 0, 0, 1, 0, -kPi);
        cairo_restore(cr);
        cairo_line_to(cr, b.px(0.2), b.py(1));
        cairo_close_path(cr);
        paintPath(cr, l);
    } else {
        throw ManifestError(l.where + ": garment 'kind' must be top, dress, costume, skirt, trousers, bottoms, "
                                      "shoe, shoes, bag, hat, headwear, necklace, earrings or hair");
    }
}

void drawStar(cairo_t* cr, const Layer& l)
{
    // The cast drops a fraction, so 5.9 gives 5 tips.
    int tips = static_cast<int>(l.num("tips", 5));
    double inner = l.num("inner", 0.45);
    if (tips < 2) throw ManifestError(l.where + ": a star needs at least 2 'tips'");
    double r = std::min(l.box.w, l.box.h) / 2;
    for (int i = 0; i < tips * 2; ++i) {
        // Corners alternate between the outer radius and the inner one, starting with a tip at the
        // top. Five tips give ten corners 36 degrees apart; with r = 50 and the default 'inner',
        // the odd ones lie 22.5 from the centre.
        double a = -kPi / 2 + kPi * i / tips;
        double rr = i % 2 ? r * inner : r;
        double x = l.box.cx() + std::cos(a) * rr, y = l.box.cy() + std::sin(a) * rr;
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    paintPath(cr, l);
}

void drawRuler(cairo_t* cr, const Layer& l, const Box& canvas)
{
    double step = l.num("step", 100);
    double offset = l.num("offset", 0);
    RGBA ink = l.col("color", {0, 0, 0, 0.6});
    // A step of zero or less would keep the loop below from advancing to its end, and a tiny one
    // would draw marks on top of each other.
    if (step < 10) throw ManifestError(l.where + ": a ruler's 'step' must be at least 10");
    const Box& b = l.box;
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, std::clamp(b.h * 0.5, 8.0, 18.0));
    setColour(cr, ink);
    cairo_set_line_width(cr, 2);
    // 'offset' is the value at the box's left edge, and one unit is one pixel. With offset 250 and
    // step 100 the first mark is ceil(2.5) * 100 = 300, drawn 50 pixels in; a box 500 wide ends
    // with mark 700.
    double firstMark = std::ceil(offset / step) * step;
    for (double v = firstMark; v - offset <= b.w; v += step) {
        double x = b.x + (v - offset);
        cairo_move_to(cr, x, b.y + b.h);
        cairo_line_to(cr, x, b.y + b.h * 0.4);
        cairo_stroke(cr);
        // Labels are whole numbers: a step of 12.5 from 0 reads 0, 13, 25, 38, while the ticks
        // keep their exact places.
        std::string mark = std::to_string(static_cast<long>(std::lround(v)));
        // Holds a label's start at least 40 pixels from the canvas's right edge, so the last
        // number isn't cut off.
        cairo_move_to(cr, std::min(x + 3, canvas.w - 40), b.y + b.h * 0.4);
        cairo_show_text(cr, mark.c_str());
    }
}

void drawLayer(cairo_t* cr, const json& spec, const Item& item, const std::string& where, const Box& canvas)
{
    if (!spec.is_object() || !spec.contains("shape") || !spec["shape"].is_string())
        throw ManifestError(where + ": a layer needs 'shape'");
    std::string shape = spec["shape"].get<std::string>();
    // Lists each shape with the keys it takes beyond the common ones. A new shape needs an entry
    // here and a branch below: without the entry it is refused, and without the branch it passes
    // the checks and draws nothing.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> kShapeKeys = {
        {"rect", {"radius"}},
        {"ellipse", {}},
        {"circle", {}},
        {"polygon", {"points"}},
        {"star", {"tips", "inner"}},
        {"arc", {"from", "to"}},
        {"glow", {}},
        {"house", {"roof", "door", "windows"}},
        {"face", {"hair", "eyes", "lips", "cheeks"}},
        {"garment", {"kind", "trim"}},
        {"cross", {}},
        {"check", {}},
        {"plus", {}},
        {"text", {"text", "size", "color", "outline", "bold"}},
        {"ruler", {"step", "offset", "color"}},
    };
    auto known = std::find_if(kShapeKeys.begin(), kShapeKeys.end(), [&](auto& s) { return s.first == shape; });
    std::string what = where + " (" + shape + ")";
    if (known == kShapeKeys.end()) {
        std::string names;
        for (auto& s : kShapeKeys) names += (names.empty() ? "" : ", ") + s.first;
        throw ManifestError(where + ": unknown shape '" + shape + "' (known: " + names + ")");
    }
    std::vector<std::string> keys = kCommonKeys;
    keys.insert(keys.end(), known->second.begin(), known->second.end());
    checkKeys(spec, keys, what);

    Layer l(spec, item, what);
    l.box = spec.contains("box") ? readBox(spec["box"], item, what + " 'box'", canvas) : canvas;
    l.fill = l.col("fill", {0, 0, 0, 0});
    l.stroke = l.col("stroke", {0, 0, 0, 0});
    // Depends on the stroke read just before: a visible stroke without 'line' gets 4 pixels, and
    // without a stroke the width is 0.
    l.line = l.num("line", l.stroke.a > 0 ? 4 : 0);
    double opacity = std::clamp(l.num("opacity", 1), 0.0, 1.0);

    cairo_save(cr);
    // Partial opacity applies to the finished layer, not to each part. Painted one by one at 0.5,
    // a house would show its walls through the roof.
    if (opacity < 1) cairo_push_group(cr);
    double rotate = l.num("rotate", 0), scale = l.num("scale", 1);
    if (rotate != 0 || scale != 1) {
        // Turns and scales about the centre of the box instead of the canvas origin. Angles are in
        // degrees, clockwise. A scale of zero or below is ignored, since zero would leave a matrix
        // cairo can't invert.
        cairo_translate(cr, l.box.cx(), l.box.cy());
        cairo_rotate(cr, rotate * kPi / 180);
        if (scale > 0) cairo_scale(cr, scale, scale);
        cairo_translate(cr, -l.box.cx(), -l.box.cy());
    }
    Box inner = l.box.inset(l.line / 2);

    if (shape == "rect") {
        roundRect(cr, inner, l.num("radius", 0));
        paintPath(cr, l);
    } else if (shape == "ellipse") {
        ellipse(cr, inner.cx(), inner.cy(), inner.w / 2, inner.h / 2);
        paintPath(cr, l);
    } else if (shape == "circle") {
        double r = std::min(inner.w, inner.h) / 2;
        ellipse(cr, inner.cx(), inner.cy(), r, r);
        paintPath(cr, l);
    } else if (shape == "polygon") {
        // The conditional yields a temporary copy, which the const reference keeps alive for the
        // rest of this block. Without 'points' it is null and fails the array check.
        const json& pts = spec.contains("points") ? spec["points"] : json();
        if (!pts.is_array() || pts.size() < 3) throw ManifestError(what + ": 'points' must list at least 3 [x, y] pairs");
        for (size_t i = 0; i < pts.size(); ++i) {
            if (!pts[i].is_array() || pts[i].size() != 2) throw ManifestError(what + ": each point is [x, y]");
            double x = l.box.px(number(pts[i][0], item, what + " point"));
            double y = l.box.py(number(pts[i][1], item, what + " point"));
            if (i == 0) cairo_move_to(cr, x, y);
            else cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
        paintPath(cr, l);
    } else if (shape == "star") {
        drawStar(cr, l);
    } else if (shape == "arc") {
        // Degrees run clockwise from the top. cairo counts from the right, hence the - 90: from 0
        // to 90 becomes -90 to 0, the upper right quarter. An arc whose end isn't past its start
        // draws nothing.
        double from = l.num("from", 0), to = l.num("to", 360);
        double r = std::min(l.box.w, l.box.h) / 2 - std::max(l.line, 1.0) / 2;
        if (to > from && r > 0) {
            cairo_arc(cr, l.box.cx(), l.box.cy(), r, (from - 90) * kPi / 180, (to - 90) * kPi / 180);
            Layer ring = l;
            // An arc is only a line; a fill would colour the area between it and its chord. The
            // fill colour serves as the stroke when no stroke is visible.
            ring.fill = {0, 0, 0, 0};
            if (ring.line <= 0) ring.line = std::max(2.0, r * 0.15);
            if (ring.stroke.a <= 0) ring.stroke = l.fill;
            paintPath(cr, ring);
        }
    } else if (shape == "glow") {
        double r = std::min(l.box.w, l.box.h) / 2;
        cairo_pattern_t* p = cairo_pattern_create_radial(l.box.cx(), l.box.cy(), 0, l.box.cx(), l.box.cy(), r);
        cairo_pattern_add_color_stop_rgba(p, 0, l.fill.r, l.fill.g, l.fill.b, l.fill.a);
        cairo_pattern_add_color_stop_rgba(p, 0.5, l.fill.r, l.fill.g, l.fill.b, l.fill.a * 0.45);
        // Beyond r the gradient continues its last stop, which is transparent, so the glow stays
        // round even though the ellipse below spans a wider box.
        cairo_pattern_add_color_stop_rgba(p, 1, l.fill.r, l.fill.g, l.fill.b, 0);
        cairo_set_source(cr, p);
        ellipse(cr, l.box.cx(), l.box.cy(), l.box.w / 2, l.box.h / 2);
        cairo_fill(cr);
        // The context holds its own reference to its source pattern, so this drops just the one
        // from the create call.
        cairo_pattern_destroy(p);
    } else if (shape == "house") {
        drawHouse(cr, l);
    } else if (shape == "face") {
        drawFace(cr, l);
    } else if (shape == "garment") {
        drawGarment(cr, l);
    } else if (shape == "cross" || shape == "check" || shape == "plus") {
        Layer mark = l;
        // These marks consist of strokes alone, so they fall back to the fill colour and then to
        // red. The fill is cleared because the open path of a check would otherwise be filled as a
        // triangle.
        if (mark.stroke.a <= 0) mark.stroke = l.fill.a > 0 ? l.fill : RGBA{0.8, 0.1, 0.1, 1};
        if (mark.line <= 0) mark.line = std::max(3.0, std::min(l.box.w, l.box.h) * 0.14);
        mark.fill = {0, 0, 0, 0};
        // Makes room for the mark's own width, which may have been chosen only just above. A box
        // of 100 without 'line' gets width 14 and leaves 86 for the strokes.
        const Box& b = inner.inset(mark.line / 2);
        if (shape == "cross") {
            cairo_move_to(cr, b.px(0.1), b.py(0.1));
            cairo_line_to(cr, b.px(0.9), b.py(0.9));
            cairo_move_to(cr, b.px(0.9), b.py(0.1));
            cairo_line_to(cr, b.px(0.1), b.py(0.9));
        } else if (shape == "check") {
            cairo_move_to(cr, b.px(0.1), b.py(0.55));
            cairo_line_to(cr, b.px(0.4), b.py(0.85));
            cairo_line_to(cr, b.px(0.9), b.py(0.15));
        } else {
            cairo_move_to(cr, b.px(0.5), b.py(0.1));
            cairo_line_to(cr, b.px(0.5), b.py(0.9));
            cairo_move_to(cr, b.px(0.1), b.py(0.5));
            cairo_line_to(cr, b.px(0.9), b.py(0.5));
        }
        paintPath(cr, mark);
    } else if (shape == "text") {
        // Text is bold unless the key is present with a value other than true.
        bool bold = !spec.contains("bold") || spec["bold"] == true;
        drawText(cr, l.str("text", ""), l.box, l.num("size", 0), l.col("color", {0.1, 0.1, 0.15, 1}),
                 l.col("outline", {0, 0, 0, 0}), bold);
    } else if (shape == "ruler") {
        drawRuler(cr, l, canvas);
    }

    if (opacity < 1) {
        // Popping the group also undoes the rotation and scale set after the push, so the finished
        // picture isn't transformed a second time when it is painted.
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, opacity);
    }
    cairo_restore(cr);
}

// Called by cairo for each chunk of the PNG; closure is the vector that paintImage passes in, and
// chunks are appended in the order they arrive.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// JPEG has no alpha: what is transparent comes out over white, as a photo would.
std::vector<uint8_t> encodeJpeg(cairo_surface_t* surface, const std::string& where)
{
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> rgb(size_t(w) * 3 * size_t(h));
    for (int y = 0; y < h; ++y) {
        // Rows are found by the stride, which cairo may make longer than four bytes per pixel.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x]; // premultiplied ARGB
            unsigned a = p >> 24;
            unsigned c[3] = {(p >> 16) & 255u, (p >> 8) & 255u, p & 255u};
            // Colours are already multiplied by alpha, so adding 255 - a puts them over white.
            // Half transparent red with a = 128 is stored as 128, 0, 0 and becomes 255, 127, 127.
            // As no channel exceeds a, the sum stays within a byte.
            for (int k = 0; k < 3; ++k) rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(k)] = (unsigned char)(c[k] + (255u - a));
        }
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself and enlarges it as needed. It belongs
    // to the caller, so it is copied and freed below; destroying the compressor doesn't release
    // it.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space and overwrite the quality tables, so this goes
    // after the former and before jpeg_set_quality.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[size_t(cinfo.next_scanline) * size_t(w) * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (!buffer || size == 0) throw ManifestError(where + ": JPEG encoding failed");
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

} // namespace

std::vector<uint8_t> paintImage(const Job& job)
{
    const json& e = job.spec;
    // Relies on 'size' being present as two integers.
    int w = e["size"][0].get<int>(), h = e["size"][1].get<int>();
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
    // Declared after the surface, so it is destroyed before it. cairo reports a failed creation
    // through the context's status instead of a null pointer, and that status is read after the
    // drawing.
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> ctx(cairo_create(surface.get()), cairo_destroy);
    cairo_t* cr = ctx.get();
    Box canvas{0, 0, double(w), double(h)};

    if (e.contains("background")) {
        setColour(cr, colour(e["background"], job.item, job.where + " 'background'"));
        cairo_paint(cr);
    }
    if (e.contains("draw")) {
        if (!e["draw"].is_array()) throw ManifestError(job.where + ": 'draw' must be a list of layers");
        for (size_t i = 0; i < e["draw"].size(); ++i)
            drawLayer(cr, e["draw"][i], job.item, job.where + ": draw[" + std::to_string(i) + "]", canvas);
    }
    if (e.contains("label")) {
        if (!e["label"].is_string()) throw ManifestError(job.where + ": 'label' must be a string");
        // Six percent of the shorter side, so a 200 by 100 image keeps 6 pixels free around the
        // label.
        double margin = std::max(2.0, std::min(w, h) * 0.06);
        Box box = e.contains("labelBox") ? readBox(e["labelBox"], job.item, job.where + " 'labelBox'", canvas)
                                         : canvas.inset(margin);
        RGBA ink = e.contains("labelColor") ? colour(e["labelColor"], job.item, job.where + " 'labelColor'")
                                            : RGBA{0.1, 0.1, 0.15, 1};
        RGBA outline = e.contains("labelOutline") ? colour(e["labelOutline"], job.item, job.where + " 'labelOutline'")
                                                  : RGBA{1, 1, 1, 0.9};
        double size = e.contains("labelSize") ? number(e["labelSize"], job.item, job.where + " 'labelSize'") : 0;
        drawText(cr, expand(e["label"].get<std::string>(), job.item), box, size, ink, outline, true);
    }

    // encodeJpeg reads the pixel memory directly, so pending drawing has to be written to it
    // first.
    cairo_surface_flush(surface.get());
    // A cairo error sticks to the context and turns later drawing calls into no-ops, so this one
    // check covers everything above.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        throw ManifestError(job.where + ": drawing failed: " + cairo_status_to_string(cairo_status(cr)));
    // The match is exact: other endings, including '.jpeg' and '.JPG', get PNG data.
    if (job.path.size() >= 4 && job.path.compare(job.path.size() - 4, 4, ".jpg") == 0)
        return encodeJpeg(surface.get(), job.where);
    std::vector<uint8_t> png;
    if (cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png) != CAIRO_STATUS_SUCCESS)
        throw ManifestError(job.where + ": PNG encoding failed");
    return png;
}

} // namespace assetgen
