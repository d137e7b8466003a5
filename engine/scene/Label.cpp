/*
 * Lays text out with FreeType and turns it into one texture that is drawn as a quad. Setters that
 * affect glyphs, line breaks or size call relayout(), which gets a shared face from the font
 * cache, places the glyphs and sets the content size. Setters that affect only colours or
 * alignment just set _dirty. The pixels are made later, in updateTexture(), when visit() or
 * getTexture() finds _dirty set. It reuses the lines, pixel size and metrics that relayout()
 * stored, so layout must come first.
 */
#include "engine/scene/Label.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

namespace eng {

namespace {

// Fallback for a label with no font file or one that does not load. If this path fails too, the
// label has no face, gets no lines and draws nothing.
const char* const kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Limits the picture in pixels, not the layout: a longer text keeps its full content size and only
// its texture is cut.
constexpr int kMaxTextureSide = 4096;

// Faces stay open for the run; labels share them.
class FontCache {
public:
    static FontCache& get()
    {
        // One cache for all labels, built on first use. Labels keep bare face pointers taken from
        // it, so faces are closed only when the cache itself is destroyed.
        static FontCache cache;
        return cache;
    }

    FT_Library library()
    {
        // FreeType is started once. After a failure the flag stops further attempts, so the error
        // is logged once and later calls just return null.
        if (!_tried) {
            _tried = true;
            if (FT_Init_FreeType(&_library) != 0) {
                _library = nullptr;
                logError("Label: FreeType does not start; text is not drawn");
            }
        }
        return _library;
    }

    // The face for a font file as a label names it ("" for the default); `used` gets the path loaded.
    FT_Face faceFor(const std::string& fontFile, std::string& used)
    {
        // A named font is tried first, then the default. An unresolved path and a file that does
        // not open are treated alike, and both lead to the fallback.
        if (!fontFile.empty()) {
            std::string full = FileUtils::getInstance()->fullPathForFilename(fontFile);
            FT_Face face = full.empty() ? nullptr : open(full);
            if (face) {
                used = full;
                return face;
            }
            // insert() reports whether the name is new, so many labels asking for the same bad
            // font give a single log line.
            if (_warned.insert(fontFile).second)
                logWarn("Label: font '%s' cannot be loaded; using DejaVu Sans", fontFile.c_str());
        }
        FT_Face face = open(kDefaultFont);
        if (!face) {
            if (_warned.insert(kDefaultFont).second)
                logError("Label: the default font '%s' is missing; text is not drawn", kDefaultFont);
            used.clear();
            return nullptr;
        }
        used = kDefaultFont;
        return face;
    }

    // Advance of a glyph at a pixel size, in pixels.
    float advance(FT_Face face, int pixelSize, unsigned glyph)
    {
        // The size goes in the high 32 bits and the glyph in the low 32, so size 24 with glyph 5
        // and size 5 with glyph 24 do not collide. FreeType measures at the size currently set on
        // the face, so the caller must have set pixelSize on it before calling, as relayout()
        // does.
        uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | glyph;
        auto& table = _advances[face];
        auto it = table.find(key);
        if (it != table.end()) return it->second;
        float a = 0;
        // FreeType gives advances in 1/64 pixel: 704 becomes 11. A glyph that does not load counts
        // as 0 wide, and that result is cached too.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) a = static_cast<float>(face->glyph->advance.x) / 64.f;
        table[key] = a;
        return a;
    }

    ~FontCache()
    {
        // Faces belong to the library, so they are closed before it is shut down.
        for (auto& kv : _faces)
            if (kv.second) FT_Done_Face(kv.second);
        if (_library) FT_Done_FreeType(_library);
    }

private:
    FT_Face open(const std::string& path)
    {
        // A stored null also counts as found, so a file that failed once is not read again during
        // the run.
        auto it = _faces.find(path);
        if (it != _faces.end()) return it->second;
        FT_Face face = nullptr;
        FT_Library lib = library();
        if (!lib || FT_New_Face(lib, path.c_str(), 0, &face) != 0) face = nullptr;
        // Fonts with only fixed-size bitmaps are refused, because labels ask for any pixel size
        // and need outlines to stroke a border.
        if (face && !FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            face = nullptr;
        }
        // Failures are stored as well as faces; the lookup at the top relies on it.
        _faces[path] = face;
        return face;
    }

    FT_Library _library = nullptr;
    bool _tried = false;
    std::map<std::string, FT_Face> _faces; // null for a file that does not load
    std::set<std::string> _warned;
    std::unordered_map<FT_Face, std::unordered_map<uint64_t, float>> _advances;
};

// UTF-8 to code points; a broken sequence gives U+FFFD and reading goes on.
std::vector<uint32_t> decodeUtf8(const std::string& s)
{
    std::vector<uint32_t> out;
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0;
        size_t len = 0;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The lead byte promises more bytes than the string has left, so one replacement mark ends
        // the decoding instead of reading past the end.
        if (i + len > n) {
            out.push_back(0xFFFD);
            break;
        }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits. For C3 A9 the lead gives 3, then 3 * 64 + 0x29
            // is 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the lead byte is skipped, so the byte that broke the sequence is read again on
            // its own: C3 followed by "a" gives U+FFFD and then "a".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Copies a glyph bitmap into a coverage buffer, keeping the larger value where glyphs meet.
void blit(std::vector<uint8_t>& dst, int w, int h, const FT_Bitmap& bm, int left, int top)
{
    for (unsigned row = 0; row < bm.rows; ++row) {
        int y = top + static_cast<int>(row);
        // Pixels outside the buffer are dropped one by one. This matters when text is taller or
        // wider than the box, since alignment can then give negative positions.
        if (y < 0 || y >= h) continue;
        // Rows are stepped by pitch, not width, because FreeType may pad them.
        const unsigned char* src = bm.buffer + static_cast<long>(row) * bm.pitch;
        for (unsigned col = 0; col < bm.width; ++col) {
            int x = left + static_cast<int>(col);
            if (x < 0 || x >= w) continue;
            uint8_t& d = dst[static_cast<size_t>(y) * w + x];
            d = std::max<uint8_t>(d, src[col]);
        }
    }
}

// Renders a glyph (its outline border when stroker is set) into a coverage buffer.
void renderGlyph(FT_Face face, unsigned index, FT_Stroker stroker, std::vector<uint8_t>& dst, int w, int h, int penX,
                 int baseline)
{
    // Uses whatever pixel size is set on the face, so updateTexture() sets it before the first
    // call. A glyph that fails here is left out and the rest of the text still draws.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return;
    FT_Glyph glyph = nullptr;
    // Takes a copy out of the face's slot, which the next load overwrites. The copy is owned here
    // and must be freed on each way out.
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) return;
    if (stroker) {
        // The arguments 0 and 1 ask for the outer border and for the source glyph to be replaced
        // by it. On failure the glyph is still the old one and needs freeing.
        if (glyph->format != FT_GLYPH_FORMAT_OUTLINE || FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1) != 0) {
            FT_Done_Glyph(glyph);
            return;
        }
    }
    // The last argument makes the call free the outline and put the bitmap glyph in its place, so
    // the single FT_Done_Glyph below is right whether or not it succeeds.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
        auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
        // bg->top counts upwards from the baseline while rows count downwards: baseline 30 and top
        // 18 start the bitmap at row 12.
        blit(dst, w, h, bg->bitmap, penX + bg->left, baseline - bg->top);
    }
    FT_Done_Glyph(glyph);
}

} // namespace

// Centre anchor, so a label's position marks the middle of its text box.
Label::Label() { _anchorPoint = Vec2(0.5f, 0.5f); }
Label::~Label() { safeRelease(_texture); }

Label* Label::create() { return createWith<Label>(); }

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize)
{
    // Font and size are stored directly rather than through their setters, so the one setString()
    // call lays the text out with all three values.
    Label* l = create();
    l->_fontFile = fontFile;
    l->_fontSize = fontSize;
    l->setString(text);
    return l;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize)
{
    // A system font name is no file here; only a font file name is looked up.
    auto lower = fontName;
    // Taking unsigned char matters: std::tolower is undefined for negative values, which plain
    // char can give for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The name must be longer than the extension, so ".ttf" alone does not count as a file.
    bool isFile = lower.size() > 4 && (lower.compare(lower.size() - 4, 4, ".ttf") == 0 ||
                                       lower.compare(lower.size() - 4, 4, ".otf") == 0);
    return createWithTTF(text, isFile ? fontName : "", fontSize);
}

bool Label::init()
{
    if (!Node::init()) return false;
    relayout();
    return true;
}

void Label::setString(const std::string& text)
{
    // The same text is skipped only if it already has lines. An empty text has none, so
    // createWithTTF("") still lays out and picks up the font just assigned.
    if (text == _text && !_lines.empty()) return;
    _text = text;
    relayout();
}

void Label::setFontSize(float size)
{
    _fontSize = size;
    relayout();
}

void Label::setFontFile(const std::string& file)
{
    _fontFile = file;
    relayout();
}

void Label::setTextColor(const Color4B& color)
{
    // Colour changes neither the glyphs nor the size, so the picture is redrawn without a new
    // layout.
    _textColor = color;
    _dirty = true;
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v)
{
    // Alignment is applied when the picture is drawn; line breaks and content size do not depend
    // on it.
    _hAlign = h;
    _vAlign = v;
    _dirty = true;
}

void Label::setDimensions(float width, float height)
{
    // Negative values become 0, which means that side follows the text.
    _dimensions = Size(std::max(0.f, width), std::max(0.f, height));
    relayout();
}

void Label::enableOutline(const Color4B& color, int size)
{
    _outlineColor = color;
    _outlineSize = std::max(0, size);
    // The outline takes room on both sides, so it changes the wrap width and the content size as
    // well as the picture.
    relayout();
}

void Label::disableEffect()
{
    _outlineSize = 0;
    relayout();
}

void Label::relayout()
{
    _dirty = true;
    _lines.clear();
    _textHeight = 0;
    FontCache& fonts = FontCache::get();
    // The face is fetched on each layout since the font file may have changed, and it is kept for
    // updateTexture(). It stays null when even the default font fails.
    auto face = static_cast<FT_Face>(_face = fonts.faceFor(_fontFile, _usedFont));
    std::vector<uint32_t> text = decodeUtf8(_text);
    float outline = static_cast<float>(_outlineSize);
    float textWidth = 0;
    if (face && !text.empty()) {
        // At least one pixel, whatever font size was set; halves round away from zero, so 12.5
        // becomes 13.
        _pixelSize = std::max(1, static_cast<int>(std::lround(_fontSize)));
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(_pixelSize));
        _ascender = std::ceil(static_cast<float>(face->size->metrics.ascender) / 64.f);
        _lineHeight = std::ceil(static_cast<float>(face->size->metrics.height) / 64.f);
        // The outline is taken off both sides: width 200 with outline 2 wraps at 196. The floor of
        // 1 keeps a very narrow box wrapping, since 0 here means no wrapping.
        float wrap = _dimensions.width > 0 ? std::max(1.f, _dimensions.width - 2 * outline) : 0;
        bool kerning = FT_HAS_KERNING(face);

        Line line;
        float pen = 0;
        unsigned prev = 0;
        size_t lastBreak = 0; // glyphs before it end a line cleanly (after a space)
        bool wrapped = false; // the line being built was opened by a wrap
        auto lineWidth = [&](const Line& l) {
            // Trailing spaces take no room.
            float wdt = 0;
            for (const Glyph& g : l.glyphs) {
                float right = g.x + fonts.advance(face, _pixelSize, g.index);
                if (g.index != FT_Get_Char_Index(face, ' ')) wdt = right;
            }
            return wdt;
        };
        // Closes the current line and resets all per-line state. Code that still needs a value
        // from the old line, such as the carried word's offset, must read it before this call.
        auto finish = [&](bool byWrap) {
            line.width = lineWidth(line);
            _lines.push_back(std::move(line));
            line = Line();
            pen = 0;
            prev = 0;
            lastBreak = 0;
            wrapped = byWrap;
        };
        for (uint32_t cp : text) {
            if (cp == '\n') {
                finish(false);
                continue;
            }
            if (cp == '\r') continue;
            unsigned index = FT_Get_Char_Index(face, cp);
            float kern = 0;
            if (kerning && prev && index) {
                FT_Vector delta;
                if (FT_Get_Kerning(face, prev, index, FT_KERNING_DEFAULT, &delta) == 0)
                    kern = static_cast<float>(delta.x) / 64.f;
            }
            float adv = fonts.advance(face, _pixelSize, index);
            bool space = cp == ' ' || cp == '\t';
            // Spaces do not cause a wrap, they may hang past the edge. A line needs at least one
            // glyph before it can wrap, so a glyph wider than the box still gets a line.
            if (wrap > 0 && !space && !line.glyphs.empty() && pen + kern + adv > wrap) {
                // With glyphs 10 wide and wrap at 50, "ab cdef" reaches e with pen 50. The word
                // began at index 3, so c and d move down from x 30 and 40 to 0 and 10, and e
                // follows at 20. With no space yet, or a space just before this glyph, there is
                // nothing to carry and the line simply ends.
                if (lastBreak > 0 && lastBreak < line.glyphs.size()) {
                    // Carry the word begun after the last space to the next line.
                    std::vector<Glyph> carried(line.glyphs.begin() + static_cast<long>(lastBreak), line.glyphs.end());
                    line.glyphs.resize(lastBreak);
                    float shift = carried.front().x;
                    finish(true);
                    for (Glyph g : carried) {
                        g.x -= shift;
                        line.glyphs.push_back(g);
                    }
                    const Glyph& last = line.glyphs.back();
                    pen = last.x + fonts.advance(face, _pixelSize, last.index);
                    prev = last.index;
                    kern = 0;
                    if (kerning && prev && index) {
                        FT_Vector delta;
                        if (FT_Get_Kerning(face, prev, index, FT_KERNING_DEFAULT, &delta) == 0)
                            kern = static_cast<float>(delta.x) / 64.f;
                    }
                    // The carried part plus this glyph can still be too wide, for example 30 plus
                    // 20 against 45. The word is then split in front of this glyph.
                    if (pen + kern + adv > wrap) {
                        finish(true);
                        kern = 0;
                    }
                } else {
                    finish(true);
                    kern = 0;
                }
            }
            // After a "\n" wrapped is false, so spaces typed at the start of a paragraph are kept
            // as an indent.
            if (space && line.glyphs.empty() && wrapped) continue; // no space opens a wrapped line
            pen += kern;
            line.glyphs.push_back({index, pen});
            pen += adv;
            prev = index;
            if (space) lastBreak = line.glyphs.size();
        }
        // Closes the last line even when it is empty, so "a\n" counts as two lines.
        finish(false);
        for (const Line& l : _lines) textWidth = std::max(textWidth, l.width);
        _textHeight = static_cast<float>(_lines.size()) * _lineHeight;
    }

    Size size;
    // Rounded up so that no partial pixel is lost: 41.3 wide with outline 2 gives 46. Each
    // dimension that is set then replaces its own side only.
    if (!_lines.empty()) size = Size(std::ceil(textWidth + 2 * outline), std::ceil(_textHeight + 2 * outline));
    if (_dimensions.width > 0) size.width = _dimensions.width;
    if (_dimensions.height > 0) size.height = _dimensions.height;
    setContentSize(size);
}

void Label::updateTexture()
{
    _dirty = false;
    auto face = static_cast<FT_Face>(_face);
    int w = static_cast<int>(std::ceil(_contentSize.width));
    int h = static_cast<int>(std::ceil(_contentSize.height));
    // With nothing to draw the old picture is dropped, so a label whose text was cleared does not
    // go on showing it.
    if (!face || _lines.empty() || w <= 0 || h <= 0 || !Director::getInstance()->getRenderer()->isReady()) {
        safeRelease(_texture);
        _texture = nullptr;
        return;
    }
    if (w > kMaxTextureSide || h > kMaxTextureSide) {
        logWarn("Label: text of %dx%d is cut to %d", w, h, kMaxTextureSide);
        w = std::min(w, kMaxTextureSide);
        h = std::min(h, kMaxTextureSide);
    }
    // Needed again although relayout() did it: labels share the face, and another one may have set
    // a different size since.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(_pixelSize));
    std::vector<uint8_t> fill(static_cast<size_t>(w) * h, 0);
    std::vector<uint8_t> border;
    FT_Stroker stroker = nullptr;
    // If no stroker can be made, the text is drawn without its outline, in the space laid out for
    // it.
    if (_outlineSize > 0 && FT_Stroker_New(FontCache::get().library(), &stroker) == 0) {
        // The radius is in 1/64 pixel: outline 2 becomes 128.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(_outlineSize) * 64, FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
        border.assign(fill.size(), 0);
    }

    auto outline = static_cast<float>(_outlineSize);
    float top = 0;
    float blockHeight = _textHeight + 2 * outline;
    // Height 100 with a 60 high block puts the top at 20. A block taller than the box gives a
    // negative top, and blit() clips what falls outside.
    if (_vAlign == TextVAlignment::CENTER) top = std::floor((static_cast<float>(h) - blockHeight) / 2);
    else if (_vAlign == TextVAlignment::BOTTOM) top = static_cast<float>(h) - blockHeight;
    for (size_t i = 0; i < _lines.size(); ++i) {
        const Line& line = _lines[i];
        // Left-aligned text starts one outline in, so the border of the first glyph has room.
        float x0 = outline;
        if (_hAlign == TextHAlignment::CENTER) x0 = std::floor((static_cast<float>(w) - line.width) / 2);
        else if (_hAlign == TextHAlignment::RIGHT) x0 = static_cast<float>(w) - outline - line.width;
        // Counted down from the picture's top: top 0, outline 2, ascender 23 and line height 28
        // put the second line's baseline at 53.
        int baseline = static_cast<int>(top + outline + _ascender + static_cast<float>(i) * _lineHeight);
        for (const Glyph& g : line.glyphs) {
            int penX = static_cast<int>(std::lround(x0 + g.x));
            // Borders go into their own buffer. Drawn straight into the picture, one glyph's
            // border could cover its neighbour's body.
            if (stroker) renderGlyph(face, g.index, stroker, border, w, h, penX, baseline);
            renderGlyph(face, g.index, nullptr, fill, w, h, penX, baseline);
        }
    }
    if (stroker) FT_Stroker_Done(stroker);

    // The text over its outline, premultiplied.
    std::vector<uint8_t> rgba(fill.size() * 4);
    float ta = _textColor.a / 255.f, oa = _outlineColor.a / 255.f;
    for (size_t i = 0; i < fill.size(); ++i) {
        float f = fill[i] / 255.f * ta;
        // The outline shows only where the text leaves room, so f + o stays within 1. Opaque white
        // text at coverage 128 over a full opaque black border gives colour 128 and alpha 255.
        float o = border.empty() ? 0.f : border[i] / 255.f * oa * (1 - f);
        uint8_t* p = &rgba[i * 4];
        p[0] = static_cast<uint8_t>(std::lround(_textColor.r * f + _outlineColor.r * o));
        p[1] = static_cast<uint8_t>(std::lround(_textColor.g * f + _outlineColor.g * o));
        p[2] = static_cast<uint8_t>(std::lround(_textColor.b * f + _outlineColor.b * o));
        p[3] = static_cast<uint8_t>(std::lround(255 * (f + o)));
    }
    if (!_texture) _texture = new Texture2D();
    // The same texture object is refilled on later changes. If that fails it is released and
    // cleared, and draw() then has nothing to show.
    if (!_texture->initWithData(rgba.data(), w, h, true)) {
        safeRelease(_texture);
        _texture = nullptr;
    }
}

Texture2D* Label::getTexture()
{
    // Draws on demand, so a caller gets a current picture even for a label that is hidden or
    // outside the scene.
    if (_dirty) updateTexture();
    return _texture;
}

void Label::visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags)
{
    // Must run before Node::visit(), which calls draw(). A hidden label stays dirty and is drawn
    // once when it is next visible, however many changes were made meanwhile.
    if (_dirty && _visible) updateTexture();
    Node::visit(renderer, parentTransform, parentFlags);
}

void Label::draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags)
{
    if (!_texture || _displayedOpacity == 0) return;
    auto w = static_cast<float>(_texture->getPixelsWide());
    auto h = static_cast<float>(_texture->getPixelsHigh());
    // The picture's top edge sits on the top of the content box.
    Rect local(0, _contentSize.height - h, w, h);
    renderer.addTextureQuad(transform, local, _texture, Rect(0, 0, w, h), false, false,
                            Color4B(_displayedColor, _displayedOpacity), _blendFunc, _glProgram, _globalZOrder);
}

} // namespace eng
