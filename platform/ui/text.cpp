/*
 * Turns a label's string into styled runs and caches their layout. A plain label is a single run,
 * while rich text is split by the tag parser at the end; layout() calls the virtual runs(), so
 * both kinds share one cache. The layout is redone when the text, pixel size, wrap width, tab
 * width or font generation differs from what it was made with.
 */
#include "platform/ui/text.h"

#include <charconv>

#include "platform/core/game_object.h"
#include "platform/core/trace.h"
#include "platform/scene/component_class.h"

namespace engine {

void Text::describe(ClassBuilder<Text>& c) {
    c.single();
    c.field("text", &Text::m_text)
        .field("fontSize", &Text::m_fontSize)
        .field("color", &Text::m_color)
        .field("shadow", &Text::m_shadow)
        .field("plate", &Text::m_plate)
        .field("platePadding", &Text::m_platePadding)
        .field("alignment", &Text::m_alignment)
        .field("bold", &Text::m_bold)
        .field("wrap", &Text::m_wrap)
        .field("tabWidth", &Text::m_tabWidth)
        .field("raycastTarget", &Text::m_raycastTarget);
}
LAB_COMPONENT(Text);

void RichText::describe(ClassBuilder<RichText>& c) {
    c.single();
    c.field("text", &RichText::m_text)
        .field("fontSize", &RichText::m_fontSize)
        .field("color", &RichText::m_color)
        .field("shadow", &RichText::m_shadow)
        .field("plate", &RichText::m_plate)
        .field("platePadding", &RichText::m_platePadding)
        .field("alignment", &RichText::m_alignment)
        .field("bold", &RichText::m_bold)
        .field("wrap", &RichText::m_wrap)
        .field("tabWidth", &RichText::m_tabWidth)
        .field("raycastTarget", &RichText::m_raycastTarget);
}
LAB_COMPONENT(RichText);

// Drops the cache and notes an edit even when the new string equals the old one.
void Text::setText(std::string text) {
    m_text = std::move(text);
    m_cache.valid = false;
    noteWidgetEdit();
    if (trace::enabled()) trace::emit("label.text", gameObject().name() + " " + trace::quoted(m_text));
}

std::vector<TextRun> Text::runs() const {
    TextRun run;
    run.text = decodeUtf8(m_text);
    run.bold = m_bold;
    return {std::move(run)};
}

std::vector<TextRun> RichText::runs() const { return parseRichText(m_text, m_bold); }

// The returned reference points into the cache, so a later call with other sizes overwrites what
// it refers to.
const TextLayout& Text::layout(int pixelSize, float wrapWidth, float scale) {
    const float tab = m_tabWidth > 0 ? m_tabWidth * scale : 0;
    // With wrapping off the width becomes 0, so a resized box does not force a new layout.
    const float wrap = m_wrap ? wrapWidth : 0;
    // Placed glyphs point at font atlases, which become invalid when the shared fonts are
    // replaced, so the generation is part of the cache key.
    const std::uint64_t generation = Fonts::generation();
    if (!m_cache.valid || m_cache.pixelSize != pixelSize || m_cache.wrapWidth != wrap || m_cache.tabWidth != tab ||
        m_cache.fontGeneration != generation) {
        // Kept beside the layout because its glyphs name their run by index.
        m_cache.runs = runs();
        TextLayoutOptions options;
        options.pixelSize = pixelSize;
        options.wrapWidth = wrap;
        options.tabWidth = tab;
        m_cache.layout = layoutText(Fonts::shared(), m_cache.runs, options);
        m_cache.pixelSize = pixelSize;
        m_cache.wrapWidth = wrap;
        m_cache.tabWidth = tab;
        m_cache.fontGeneration = generation;
        m_cache.valid = true;
    }
    return m_cache.layout;
}

// --- rich-text tags

namespace {

// Writes `out` only on success. Six digits leave alpha at 1: ff8000 gives about (1, 0.5, 0, 1).
bool parseHexColor(std::string_view hex, Color& out) {
    if (hex.size() != 6 && hex.size() != 8) return false;
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        unsigned value = 0;
        auto [ptr, ec] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, value, 16);
        // The end check rejects a pair such as 1g, where from_chars succeeds after one digit.
        if (ec != std::errc() || ptr != hex.data() + 2 * i + 2) return false;
        c[i] = float(value) / 255.0f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

} // namespace

// Collects bytes in `pending` and, at each recognised tag, flushes them as a run in the old style
// before changing it. Working on bytes is sound because no byte of a multi-byte UTF-8 character
// equals an angle bracket.
std::vector<TextRun> parseRichText(std::string_view text, bool bold) {
    std::vector<TextRun> runs;
    // A bold label starts at depth 1 and a closing bold tag counts only above the starting depth,
    // so a stray one stays as text and cannot turn the label's own weight off.
    int boldDepth = bold ? 1 : 0;
    std::vector<Color> colors;
    std::string pending;
    auto flush = [&] {
        // Neighbouring tags with nothing between them produce no empty run.
        if (pending.empty()) return;
        TextRun run;
        run.text = decodeUtf8(pending);
        run.bold = boldDepth > 0;
        if (!colors.empty()) run.color = colors.back();
        runs.push_back(std::move(run));
        pending.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                const std::string_view tag = text.substr(i + 1, close - i - 1);
                Color color;
                bool known = true;
                if (tag == "b") {
                    flush();
                    ++boldDepth;
                } else if (tag == "/b" && boldDepth > (bold ? 1 : 0)) {
                    flush();
                    --boldDepth;
                } else if (tag.starts_with("color=#") && parseHexColor(tag.substr(7), color)) {
                    flush();
                    colors.push_back(color);
                } else if (tag == "/color" && !colors.empty()) {
                    flush();
                    colors.pop_back();
                } else {
                    // Only the opening bracket is then taken as text and scanning resumes right
                    // after it, so a real tag behind a lone less-than sign is still found.
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        pending += text[i++];
    }
    flush();
    // Empty text, or text made only of tags, still yields one empty run.
    if (runs.empty()) runs.push_back(TextRun{{}, boldDepth > 0, {}});
    return runs;
}

} // namespace engine
