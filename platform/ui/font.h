#pragma once
// Fonts and text layout with stb_truetype: TrueType faces, glyph atlases per pixel size (an A8
// ImageData the renderer uploads when its version changes) and a layout that turns UTF-8 text
// into glyph quads. Used by the interface labels and by the renderer's world-space text.
//
// Sizes are em sizes in pixels (a 32 px font has 32 px from one em to the next). Positions are
// pixels with y down; a laid-out text starts at (0, 0), the top left of its first line.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/draw_list_2d.h"
#include "platform/ui/rect.h"
#include "platform/ui/text_alignment.h"

namespace engine {

enum class FontStyle { Regular, Bold };

// One TrueType file in memory.
class FontFace {
public:
    // Null and `error` set when the file cannot be read or is not a TrueType font.
    static std::shared_ptr<FontFace> load(const std::filesystem::path& file, std::string& error);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // 0 when the face has no glyph for the code point (its "missing glyph" box is drawn).
    int glyphIndex(char32_t codepoint) const;
    const std::filesystem::path& file() const { return m_file; }

private:
    friend class FontAtlas;
    FontFace() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::filesystem::path m_file;
};

struct Glyph {
    int index = 0;        // glyph index in the face, 0 for a missing glyph
    float advance = 0;    // pixels to the next pen position
    Vec2 offset{0, 0};    // top left of the bitmap relative to the pen on the baseline
    Vec2 size{0, 0};      // bitmap size in pixels (0 for blank glyphs such as space)
    int atlasX = 0, atlasY = 0;
};

// The glyphs of one face at one pixel size, rasterised on first use into a shared A8 image.
class FontAtlas {
public:
    FontAtlas(std::shared_ptr<const FontFace> face, int pixelSize);

    const Glyph& glyph(char32_t codepoint);
    float kerning(int glyphA, int glyphB) const; // pixels, usually <= 0
    int pixelSize() const { return m_pixelSize; }
    float ascent() const { return m_ascent; }       // pixels above the baseline
    float descent() const { return m_descent; }     // pixels below the baseline (positive)
    float lineHeight() const { return m_lineHeight; }
    std::shared_ptr<const ImageData> image() const { return m_image; }
    Vec2 imageSize() const { return {float(m_image->width), float(m_image->height)}; }

private:
    bool place(int w, int h, int& x, int& y);

    std::shared_ptr<const FontFace> m_face;
    int m_pixelSize;
    float m_scale = 1;
    float m_ascent = 0, m_descent = 0, m_lineHeight = 0;
    std::shared_ptr<ImageData> m_image;
    std::unordered_map<char32_t, Glyph> m_glyphs;
    int m_shelfX = 1, m_shelfY = 1, m_shelfHeight = 0; // shelf packing, 1 px gutters
    bool m_full = false;
};

// The game's faces (DejaVu Sans regular and bold) and their atlases.
class Fonts {
public:
    // Where DejaVu lives on Debian (fonts-dejavu-core); LAB_FONT_DIR overrides it.
    static std::filesystem::path defaultDirectory();
    static Fonts& shared();
    // Replaces the shared fonts (tests point it at a folder without fonts). Atlases handed out
    // before become invalid; `generation()` tells layouts to redo themselves.
    static void setSharedDirectory(std::filesystem::path directory);
    static std::uint64_t generation();

    explicit Fonts(std::filesystem::path directory);

    // Null when the face cannot be read; the error is logged once per face.
    FontAtlas* atlas(FontStyle style, int pixelSize);
    // Empty, or why the face of `style` cannot be used.
    std::string error(FontStyle style);
    std::filesystem::path fileOf(FontStyle style) const;

private:
    const FontFace* face(FontStyle style);

    std::filesystem::path m_directory;
    std::shared_ptr<FontFace> m_faces[2];
    std::string m_errors[2];
    bool m_tried[2] = {false, false};
    std::unordered_map<int, std::unique_ptr<FontAtlas>> m_atlases[2];
};

// UTF-8 to code points; a malformed sequence becomes U+FFFD.
std::u32string decodeUtf8(std::string_view text);

// A stretch of text in one style. A run without a colour takes the label's colour.
struct TextRun {
    std::u32string text;
    bool bold = false;
    std::optional<Color> color;
};

struct TextLayoutOptions {
    int pixelSize = 32;
    float wrapWidth = 0;   // pixels; 0 never wraps. Lines break after spaces.
    float tabWidth = 0;    // pixels between tab stops; 0 is four spaces of the regular face
};

struct PlacedGlyph {
    const FontAtlas* atlas = nullptr;
    Vec2 min{0, 0}, max{0, 0}; // pixels from the layout's top left
    int atlasX = 0, atlasY = 0;
    int run = 0;
    int line = 0;
    char32_t codepoint = 0;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs; // only glyphs with a bitmap
    std::vector<float> lineWidths;   // pixels, trailing spaces and tabs included
    std::vector<float> tabStops;     // pen x after each tab, for tests and tools
    float lineHeight = 0;
    Vec2 size{0, 0};
    bool fontMissing = false;        // a face could not be read: what needs it is left out
};

TextLayout layoutText(Fonts& fonts, const std::vector<TextRun>& runs, const TextLayoutOptions& options);

// Quads of a laid-out text aligned in `box`, in `color` (a run's own colour replaces its red,
// green and blue and multiplies its alpha).
void emitText(const TextLayout& layout, const std::vector<TextRun>& runs, const Rect& box, TextAlignment alignment,
              Color color, std::vector<Quad2D>& out);

} // namespace engine
