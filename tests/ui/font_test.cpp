// Fonts: DejaVu through stb_truetype, UTF-8, the atlas, line breaks, tabs, wrapping and a
// missing font.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/font.h"
#include "tests/support/captures.h"

using namespace engine;

namespace {

// Wraps the text in a single run with bold off and no colour, which is the smallest input
// layoutText accepts from these tests.
std::vector<TextRun> plain(std::u32string text) { return {TextRun{std::move(text), false, {}}}; }

TEST(Font, TypographicApostropheHasItsOwnGlyph) {
    Fonts fonts(Fonts::defaultDirectory());
    FontAtlas* atlas = fonts.atlas(FontStyle::Regular, 32);
    ASSERT_NE(atlas, nullptr) << fonts.error(FontStyle::Regular);
    const Glyph& curly = atlas->glyph(U'\u2019');
    // The index is copied out at once, so the comparison below does not read through the reference
    // after the next glyph() call has added to the atlas.
    const int curlyIndex = curly.index;
    const int straightIndex = atlas->glyph(U'\'').index;
    EXPECT_NE(curlyIndex, 0) << "DejaVu has U+2019, so it must not fall back to the missing-glyph box";
    EXPECT_NE(curlyIndex, straightIndex);
    EXPECT_GT(atlas->glyph(U'\u2019').size.x, 0);

    // Its pixels really are in the atlas.
    const Glyph& g = atlas->glyph(U'\u2019');
    // The image is fetched after the glyph() calls, so the apostrophe's pixels have already been
    // written into it.
    const auto image = atlas->image();
    int inked = 0;
    // Row y of the glyph starts at (atlasY + y) * width + atlasX, one byte per pixel. Only pixels
    // above 128, about half coverage, count as ink, so faint edge pixels cannot pass the test
    // alone.
    for (int y = 0; y < int(g.size.y); ++y)
        for (int x = 0; x < int(g.size.x); ++x)
            inked += image->pixels[std::size_t(g.atlasY + y) * image->width + g.atlasX + x] > 128;
    EXPECT_GT(inked, 4);

    // The three UTF-8 bytes become one code point, so WHAT, the apostrophe and S make six glyphs
    // with the apostrophe at index 4. The \x99 escape ends before the S because S is not a hex
    // digit.
    const TextLayout layout = layoutText(fonts, plain(decodeUtf8("WHAT\xE2\x80\x99S")), {});
    ASSERT_EQ(layout.glyphs.size(), 6u);
    EXPECT_EQ(layout.glyphs[4].codepoint, U'\u2019');
}

TEST(Font, Utf8Decoding) {
    struct Case {
        const char* bytes;
        std::u32string expected;
    };
    // The malformed cases expect one U+FFFD for each bad byte, with decoding resuming at the next
    // byte. That is why the cut-off pair gives two, the surrogate gives three, and the z after
    // 0xFF survives.
    const Case cases[] = {
        {"abc", U"abc"},
        {"\xE2\x80\x99", U"\u2019"},               // three bytes
        {"\xC3\xB1", U"\u00F1"},                   // two bytes
        {"\xF0\x9F\x98\x80", U"\U0001F600"},       // four bytes
        {"a\xFFz", U"a\uFFFDz"},                   // not a lead byte
        {"a\xE2\x80", U"a\uFFFD\uFFFD"},           // cut short at the end
        {"\xC0\xAF", U"\uFFFD\uFFFD"},             // overlong form
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},   // a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.bytes), c.expected) << c.bytes;
}

TEST(Font, LineBreaksTabsAndWrapping) {
    Fonts fonts(Fonts::defaultDirectory());
    struct Case {
        std::u32string text;
        std::size_t lines;
    };
    // Every break opens a new line even when nothing follows it, so "one\r\n" has two lines, the
    // second empty, and "a\r\n\r\nb" has an empty one in the middle.
    const Case cases[] = {
        {U"one", 1}, {U"one\r\ntwo", 2}, {U"one\ntwo", 2}, {U"one\rtwo", 2}, {U"one\r\n", 2}, {U"a\r\n\r\nb", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(layoutText(fonts, plain(c.text), {}).lineWidths.size(), c.lines);

    // A CR at the end of one run and its LF at the start of the next are still one break.
    const std::vector<TextRun> split = {TextRun{U"a\r", false, {}}, TextRun{U"\nb", true, {}}};
    EXPECT_EQ(layoutText(fonts, split, {}).lineWidths.size(), 2u);

    TextLayoutOptions tabs;
    tabs.tabWidth = 100;
    // W is narrower than 100, so its three tabs reach 100, 200 and 300. LONGER WORD ends between
    // 200 and 300, so its single tab goes to 300. A tab moves to the next multiple of tabWidth
    // past the text, not by a fixed distance.
    const TextLayout t = layoutText(fonts, plain(U"W\t\t\tX\r\nLONGER WORD\tY"), tabs);
    EXPECT_EQ(t.tabStops, (std::vector<float>{100, 200, 300, 300}));
    const auto x = std::find_if(t.glyphs.begin(), t.glyphs.end(), [](const PlacedGlyph& g) { return g.codepoint == U'X'; });
    // The iterator is dereferenced on the next line, so a missing X has to stop the test here.
    ASSERT_NE(x, t.glyphs.end());
    // The tolerance is there because a glyph's box need not begin exactly at the pen position.
    EXPECT_NEAR(x->min.x, 300, 3) << "X starts at the third tab stop";

    TextLayoutOptions wrap;
    wrap.wrapWidth = 300;
    const TextLayout w = layoutText(fonts, plain(U"A C4 bomb. I can destroy the wall in the maintenance room with this."), wrap);
    EXPECT_GE(w.lineWidths.size(), 3u);
    // The right edge of each glyph is checked, with half a pixel of slack. This holds only because
    // no word in the sentence is wider than 300 by itself.
    for (const PlacedGlyph& g : w.glyphs) EXPECT_LE(g.max.x, 300.5f);
    // A word longer than the line stays whole on a line of its own.
    wrap.wrapWidth = 100;
    const TextLayout longWord = layoutText(fonts, plain(U"a maintenance b"), wrap);
    ASSERT_EQ(longWord.lineWidths.size(), 3u);
    for (const PlacedGlyph& g : longWord.glyphs)
        if (g.codepoint == U'm' || g.codepoint == U'c') {
            EXPECT_EQ(g.line, 1);
        }
    const TextLayout unwrapped = layoutText(fonts, plain(U"A C4 bomb. I can destroy the wall"), {});
    EXPECT_EQ(unwrapped.lineWidths.size(), 1u);
}

TEST(Font, AtlasGrowsWithoutMovingGlyphs) {
    Fonts fonts(Fonts::defaultDirectory());
    FontAtlas* atlas = fonts.atlas(FontStyle::Bold, 96);
    ASSERT_NE(atlas, nullptr);
    // Copied by value, because the entry is compared after hundreds of further glyphs have been
    // added.
    const Glyph first = atlas->glyph(U'A');
    const int height = atlas->image()->height;
    // These two loops ask for 93 and 191 code points at size 96, enough to outgrow the starting
    // height. Growth must leave the position of earlier glyphs alone, or positions already handed
    // out would point at other pixels.
    for (char32_t c = U'!'; c < U'~'; ++c) atlas->glyph(c);
    for (char32_t c = 0xC0; c < 0x17F; ++c) atlas->glyph(c);
    EXPECT_GT(atlas->image()->height, height);
    EXPECT_EQ(atlas->glyph(U'A').atlasX, first.atlasX);
    EXPECT_EQ(atlas->glyph(U'A').atlasY, first.atlasY);
}

TEST(Font, MissingFontIsAClearErrorAndDrawsNothing) {
    testing_support::LogCapture log;
    Fonts fonts("/no/such/folder");
    EXPECT_EQ(fonts.atlas(FontStyle::Regular, 32), nullptr);
    // A second size of the same face fails again but must not log again, which the count of errors
    // below depends on.
    EXPECT_EQ(fonts.atlas(FontStyle::Regular, 20), nullptr);
    EXPECT_NE(fonts.error(FontStyle::Regular).find("/no/such/folder/DejaVuSans.ttf"), std::string::npos);
    // Laying out text without a font returns an empty layout with fontMissing set, so a caller can
    // carry on.
    const TextLayout layout = layoutText(fonts, plain(U"text"), {});
    EXPECT_TRUE(layout.fontMissing);
    EXPECT_TRUE(layout.glyphs.empty());
    ASSERT_EQ(log.errors().size(), 2u) << "one line per face, not one per use: " << log.joined();
    EXPECT_NE(log.errors()[0].find("cannot read the font file"), std::string::npos);
}

TEST(Font, FileThatIsNotAFont) {
    std::string error;
    // The path is joined from two string literals at compile time. The file can be read, so the
    // failure comes from parsing it and the message differs from the one for an unreadable file.
    EXPECT_EQ(FontFace::load(LAB_SOURCE_DIR "/README.md", error), nullptr);
    EXPECT_NE(error.find("is not a TrueType font"), std::string::npos) << error;
}

} // namespace
