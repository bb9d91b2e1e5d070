/*
 * Loads TrueType faces, rasterises their glyphs into one-channel atlases and turns runs of text
 * into textured quads. Fonts loads a face on first use and keeps one atlas per style and pixel
 * size. layoutText asks those atlases for glyphs, which draws the missing ones, and places them in
 * lines from a top left origin; emitText then aligns the lines in a box. A layout points into the
 * atlases, so the Fonts it came from must live until emitText is done with it.
 */
#include "platform/ui/font.h"

#include "platform/core/files.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/core/log.h"

namespace engine {

// --- faces

struct FontFace::Impl {
    // stb_truetype keeps a pointer into these bytes rather than a copy, so they must stay
    // unchanged for as long as `info` is used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

// Defined here because destroying m_impl needs the complete Impl, which the header does not have.
FontFace::~FontFace() = default;

std::shared_ptr<FontFace> FontFace::load(const std::filesystem::path& file, std::string& error) {
    std::string why;
    auto bytes = readBinaryFile(file, FileKind::Font, why);
    if (!bytes) {
        error = "cannot read the font file \"" + file.string() + "\": " + why;
        return nullptr;
    }
    auto face = std::shared_ptr<FontFace>(new FontFace);
    face->m_file = file;
    face->m_impl = std::make_unique<Impl>();
    face->m_impl->data = std::move(*bytes);
    const auto& data = face->m_impl->data;
    // The library is given no length, so a file too short for a font header is turned away before
    // it reads anything. Index 0 picks the first font of a collection.
    const int offset = data.size() >= 12 ? stbtt_GetFontOffsetForIndex(data.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&face->m_impl->info, data.data(), offset)) {
        error = "\"" + file.string() + "\" is not a TrueType font";
        return nullptr;
    }
    return face;
}

int FontFace::glyphIndex(char32_t codepoint) const {
    return stbtt_FindGlyphIndex(&m_impl->info, int(codepoint));
}

// --- atlases

namespace {
constexpr int kAtlasWidth = 512;
constexpr int kAtlasMaxHeight = 4096;
} // namespace

FontAtlas::FontAtlas(std::shared_ptr<const FontFace> face, int pixelSize)
    : m_face(std::move(face)), m_pixelSize(std::max(pixelSize, 1)) {
    const stbtt_fontinfo& info = m_face->m_impl->info;
    // Font units are scaled so that one em is m_pixelSize pixels. The library's descent is
    // normally negative, below the baseline, hence the sign change: at scale 0.01, ascent 1900,
    // descent -500 and gap 0 give 19, 5 and a line height of 24.
    m_scale = stbtt_ScaleForMappingEmToPixels(&info, float(m_pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    m_ascent = float(ascent) * m_scale;
    m_descent = -float(descent) * m_scale;
    m_lineHeight = float(ascent - descent + gap) * m_scale;
    m_image = std::make_shared<ImageData>();
    m_image->width = kAtlasWidth;
    // Starts at eight times the pixel size within fixed limits: 16 px gives 128 rows, 4 px gives
    // 64 and 512 px the full 4096.
    m_image->height = std::min(kAtlasMaxHeight, std::max(64, m_pixelSize * 8));
    m_image->channels = 1;
    m_image->pixels.assign(std::size_t(m_image->width) * m_image->height, 0);
}

// Packs glyphs left to right on shelves with one pixel between them, so that neighbours do not
// bleed into each other when sampled. A shelf is as high as its tallest glyph: one that starts at
// row 1 and is 20 high is followed by a shelf at row 22. False means the glyph is too wide or the
// atlas cannot grow enough.
bool FontAtlas::place(int w, int h, int& x, int& y) {
    if (w + 2 > m_image->width) return false;
    if (m_shelfX + w + 1 > m_image->width) {
        m_shelfY += m_shelfHeight + 1;
        m_shelfX = 1;
        m_shelfHeight = 0;
    }
    while (m_shelfY + h + 1 > m_image->height) {
        if (m_image->height >= kAtlasMaxHeight) return false;
        // Growing keeps every placed glyph where it is: rows are added at the bottom.
        m_image->height = std::min(kAtlasMaxHeight, m_image->height * 2);
        m_image->pixels.resize(std::size_t(m_image->width) * m_image->height, 0);
    }
    x = m_shelfX;
    y = m_shelfY;
    m_shelfX += w + 1;
    m_shelfHeight = std::max(m_shelfHeight, h);
    return true;
}

// Rasterises a glyph the first time it is asked for and answers from the cache afterwards. A glyph
// that found no room is cached as well, so it is not tried again and still moves the pen by its
// advance.
const Glyph& FontAtlas::glyph(char32_t codepoint) {
    if (auto it = m_glyphs.find(codepoint); it != m_glyphs.end()) return it->second;
    const stbtt_fontinfo& info = m_face->m_impl->info;
    Glyph g;
    g.index = stbtt_FindGlyphIndex(&info, int(codepoint));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, g.index, &advance, &bearing);
    g.advance = float(advance) * m_scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, g.index, m_scale, m_scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    if (w > 0 && h > 0 && codepoint != U' ') {
        int ax = 0, ay = 0;
        if (place(w, h, ax, ay)) {
            stbtt_MakeGlyphBitmap(&info, m_image->pixels.data() + std::size_t(ay) * m_image->width + ax, w, h,
                                  m_image->width, m_scale, m_scale, g.index);
            // The renderer uploads the image again only when the version changes, so this has to
            // follow each write to the pixels.
            ++m_image->version;
            g.offset = {float(x0), float(y0)};
            g.size = {float(w), float(h)};
            g.atlasX = ax;
            g.atlasY = ay;
        } else if (!m_full) {
            m_full = true;
            log::error("font atlas of ", m_face->file().filename().string(), " at ", m_pixelSize,
                       " px is full: further glyphs are left out");
        }
    }
    return m_glyphs.emplace(codepoint, g).first->second;
}

// Takes glyph indices, not code points, and converts the result from font units to pixels.
float FontAtlas::kerning(int glyphA, int glyphB) const {
    return float(stbtt_GetGlyphKernAdvance(&m_face->m_impl->info, glyphA, glyphB)) * m_scale;
}

// --- the game's fonts

namespace {
// Guards the shared pointer and the generation, not the caches inside Fonts. Face and atlas
// lookups change those without a lock, so calls on one Fonts must not overlap.
std::mutex g_sharedMutex;
std::unique_ptr<Fonts> g_shared;
std::uint64_t g_generation = 1;

const char* fileName(FontStyle style) { return style == FontStyle::Bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"; }
} // namespace

std::filesystem::path Fonts::defaultDirectory() {
    if (const char* env = std::getenv("LAB_FONT_DIR")) return env;
    return "/usr/share/fonts/truetype/dejavu";
}

Fonts& Fonts::shared() {
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared) g_shared = std::make_unique<Fonts>(defaultDirectory());
    return *g_shared;
}

void Fonts::setSharedDirectory(std::filesystem::path directory) {
    std::lock_guard lock(g_sharedMutex);
    // Destroys the previous Fonts, so references from shared() and pointers to its faces and
    // atlases become invalid. The raised generation lets a caller notice this.
    g_shared = std::make_unique<Fonts>(std::move(directory));
    ++g_generation;
}

std::uint64_t Fonts::generation() {
    std::lock_guard lock(g_sharedMutex);
    return g_generation;
}

Fonts::Fonts(std::filesystem::path directory) : m_directory(std::move(directory)) {}

std::filesystem::path Fonts::fileOf(FontStyle style) const { return m_directory / fileName(style); }

const FontFace* Fonts::face(FontStyle style) {
    const int i = style == FontStyle::Bold ? 1 : 0;
    // Marked as tried before loading, so a missing font is read and logged once per style rather
    // than at each request.
    if (!m_tried[i]) {
        m_tried[i] = true;
        m_faces[i] = FontFace::load(fileOf(style), m_errors[i]);
        if (!m_faces[i]) log::error(m_errors[i], ": text in ", i ? "bold" : "the regular style", " is not drawn");
    }
    return m_faces[i].get();
}

std::string Fonts::error(FontStyle style) {
    // Makes sure the load has been tried, since the error text is filled in only then.
    face(style);
    return m_errors[style == FontStyle::Bold ? 1 : 0];
}

FontAtlas* Fonts::atlas(FontStyle style, int pixelSize) {
    if (!face(style)) return nullptr;
    const int i = style == FontStyle::Bold ? 1 : 0;
    // Sizes beyond the limits share the atlas of the nearest one allowed: 600 uses that of 512.
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto& slot = m_atlases[i][pixelSize];
    if (!slot) slot = std::make_unique<FontAtlas>(m_faces[i], pixelSize);
    return slot.get();
}

// --- UTF-8

std::u32string decodeUtf8(std::string_view text) {
    // The lead byte gives the number of continuation bytes, and each adds six bits: E2 82 AC
    // starts with 2, becomes 0x82 and ends as U+20AC. Bad input yields U+FFFD and moves on by one
    // byte only, so a valid character right after a broken one is still found.
    std::u32string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The smallest code point for each length. Overlong forms fall below it: C0 80 decodes to
        // 0, less than 0x80, and is refused, as are surrogates and values above 0x10FFFF.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        out += cp;
        i += std::size_t(extra) + 1;
    }
    return out;
}

// --- layout

namespace {

struct Pen {
    float x = 0;
    int line = 0;
    // -1 means there is nothing to kern against, as at the start of a line or after a tab.
    int previousGlyph = -1;
    const FontAtlas* previousAtlas = nullptr;
    // Where the current line may break: the first glyph after the last space, and its pen x.
    std::size_t breakGlyph = 0;
    // Negative while the line has no space to break at; breakGlyph means nothing then.
    float breakX = -1;
};

} // namespace

TextLayout layoutText(Fonts& fonts, const std::vector<TextRun>& runs, const TextLayoutOptions& options) {
    TextLayout layout;
    FontAtlas* regular = fonts.atlas(FontStyle::Regular, options.pixelSize);
    FontAtlas* bold = fonts.atlas(FontStyle::Bold, options.pixelSize);
    // Line height, ascent and the default tab of four spaces come from the regular style even for
    // bold runs, so that mixed text shares one baseline.
    FontAtlas* metrics = regular ? regular : bold;
    if (!metrics) {
        layout.fontMissing = true;
        return layout;
    }
    layout.lineHeight = metrics->lineHeight();
    const float ascent = metrics->ascent();
    const float tab = options.tabWidth > 0 ? options.tabWidth : 4 * metrics->glyph(U' ').advance;

    Pen pen;
    auto newLine = [&] {
        layout.lineWidths.push_back(pen.x);
        ++pen.line;
        pen.x = 0;
        pen.previousGlyph = -1;
        pen.breakX = -1;
    };

    for (std::size_t r = 0; r < runs.size(); ++r) {
        const TextRun& run = runs[r];
        FontAtlas* atlas = run.bold ? bold : regular;
        if (!atlas) {
            // Only this run is skipped; runs in the other style are still laid out.
            layout.fontMissing = true;
            continue;
        }
        const std::u32string& text = run.text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char32_t c = text[i];
            if (c == U'\r' || c == U'\n') {
                // CR LF is one break, as are a lone CR and a lone LF.
                if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
                else if (c == U'\r' && i + 1 == text.size() && r + 1 < runs.size() && !runs[r + 1].text.empty() &&
                         runs[r + 1].text[0] == U'\n')
                    continue; // the LF in the next run ends this line
                newLine();
                continue;
            }
            if (c == U'\t') {
                // Moves to the next stop strictly after the pen: with stops every 40, both 40 and
                // 50 lead on to 80 and 120 respectively would follow 80. The small term makes a
                // pen that rounding left just short of a stop count as being on it.
                pen.x = (std::floor(pen.x / tab + 1e-4f) + 1) * tab;
                layout.tabStops.push_back(pen.x);
                pen.previousGlyph = -1;
                continue;
            }
            const Glyph& g = atlas->glyph(c);
            if (pen.previousGlyph >= 0 && pen.previousAtlas == atlas) pen.x += atlas->kerning(pen.previousGlyph, g.index);
            const bool space = c == U' ';
            // Tests the glyph's right edge, not its advance. With a wrap width of 100, a break at
            // 60 and a glyph ending at 105, the word's earlier glyphs move left by 60 and down a
            // line, and the pen drops by 60 too. A word with no space before it on its line runs
            // past the width.
            if (!space && options.wrapWidth > 0 && pen.x + g.offset.x + g.size.x > options.wrapWidth &&
                pen.breakX > 0) {
                // Move the word after the last space to a new line.
                const float shift = pen.breakX;
                const float widthBefore = pen.breakX;
                layout.lineWidths.push_back(widthBefore);
                ++pen.line;
                for (std::size_t k = pen.breakGlyph; k < layout.glyphs.size(); ++k) {
                    layout.glyphs[k].min.x -= shift;
                    layout.glyphs[k].max.x -= shift;
                    layout.glyphs[k].min.y += layout.lineHeight;
                    layout.glyphs[k].max.y += layout.lineHeight;
                    layout.glyphs[k].line = pen.line;
                }
                pen.x -= shift;
                pen.breakX = -1;
            }
            // Spaces and other glyphs without a bitmap only move the pen.
            if (g.size.x > 0) {
                PlacedGlyph p;
                p.atlas = atlas;
                const float baseline = float(pen.line) * layout.lineHeight + ascent;
                p.min = {pen.x + g.offset.x, baseline + g.offset.y};
                p.max = p.min + g.size;
                p.atlasX = g.atlasX;
                p.atlasY = g.atlasY;
                p.run = int(r);
                p.line = pen.line;
                p.codepoint = c;
                layout.glyphs.push_back(p);
            }
            pen.x += g.advance;
            pen.previousGlyph = g.index;
            pen.previousAtlas = atlas;
            if (space) {
                // The break lies after the space, so a wrapped line's width includes it and the
                // next line starts with the word itself.
                pen.breakX = pen.x;
                pen.breakGlyph = layout.glyphs.size();
            }
        }
    }
    // Closes the last line, so empty text still measures one line high with width 0.
    layout.lineWidths.push_back(pen.x);
    float width = 0;
    for (float w : layout.lineWidths) width = std::max(width, w);
    layout.size = {width, float(layout.lineWidths.size()) * layout.lineHeight};
    return layout;
}

void emitText(const TextLayout& layout, const std::vector<TextRun>& runs, const Rect& box, TextAlignment alignment,
              Color color, std::vector<Quad2D>& out) {
    const int a = int(alignment);
    // The alignment's value is read as row * 3 + column: 5 is row 1, column 2, which is centred
    // vertically and set to the right.
    const int column = a % 3, row = a / 3;
    const Vec2 boxSize = box.size();
    float top = box.min.y;
    if (row == 1) top += (boxSize.y - layout.size.y) * 0.5f;
    else if (row == 2) top += boxSize.y - layout.size.y;
    for (const PlacedGlyph& g : layout.glyphs) {
        const float lineWidth = layout.lineWidths[std::size_t(g.line)];
        float left = box.min.x;
        if (column == 1) left += (boxSize.x - lineWidth) * 0.5f;
        else if (column == 2) left += boxSize.x - lineWidth;
        // Whole pixels keep the glyphs as sharp as they were rasterised.
        const Vec2 origin{std::round(left), std::round(top)};
        Quad2D q;
        q.min = origin + Vec2(std::round(g.min.x), g.min.y);
        q.max = q.min + (g.max - g.min);
        // Texture coordinates are worked out here from pixel positions because the atlas may have
        // grown since the layout was made, which changes the height to divide by.
        const Vec2 atlasSize = g.atlas->imageSize();
        q.uvMin = Vec2(float(g.atlasX), float(g.atlasY)) / atlasSize;
        q.uvMax = Vec2(float(g.atlasX) + (g.max.x - g.min.x), float(g.atlasY) + (g.max.y - g.min.y)) / atlasSize;
        q.color = color;
        if (std::size_t(g.run) < runs.size() && runs[std::size_t(g.run)].color) {
            const Color& c = *runs[std::size_t(g.run)].color;
            // A run's own colour replaces the text's, but the alphas multiply, so fading the text
            // fades coloured runs as well: 0.5 and 0.5 give 0.25.
            q.color = {c.r, c.g, c.b, c.a * color.a};
        }
        q.image = g.atlas->image();
        out.push_back(q);
    }
}

} // namespace engine
