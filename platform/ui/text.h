#pragma once
// Text: a text label on screen. RichText also reads tags (<b>, <color=#rrggbb>) and keeps tabs
// and CR LF line breaks as written.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/font.h"
#include "platform/ui/widget_edits.h"

namespace engine {

template <class T>
class ClassBuilder;

class Text : public Component {
public:
    static void describe(ClassBuilder<Text>& c);

    const std::string& text() const { return m_text; }
    void setText(std::string text); // traced as label.text

    float fontSize() const { return m_fontSize; }
    void setFontSize(float size) { edit(m_fontSize, size); }
    const Color& color() const { return m_color; }
    void setColor(Color color) { edit(m_color, color); }
    // A drop shadow below and right of the glyphs, which keeps a label readable over a bright or
    // busy view; alpha 0 (the default) draws none.
    const Color& shadow() const { return m_shadow; }
    void setShadow(Color shadow) { edit(m_shadow, shadow); }
    // A plain plate behind the laid-out text, `platePadding` reference pixels beyond it on every
    // side, so a label holds its contrast over any view; alpha 0 (the default) draws none.
    const Color& plate() const { return m_plate; }
    void setPlate(Color plate) { edit(m_plate, plate); }
    float platePadding() const { return m_platePadding; }
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment) { edit(m_alignment, alignment); }
    bool raycastTarget() const { return m_raycastTarget; }

    // The styled runs the text is drawn with.
    virtual std::vector<TextRun> runs() const;
    // Laid out at `pixelSize`, wrapped at `wrapWidth` pixels (0 never); cached until the text
    // or the sizes change.
    const TextLayout& layout(int pixelSize, float wrapWidth, float scale);

    // Scene fields: text, fontSize (reference pixels), color, shadow, plate, platePadding
    // (reference pixels), alignment, bold, wrap, tabWidth (reference pixels between tab stops;
    // 0 is four spaces), raycastTarget.

protected:
    std::string m_text;
    float m_fontSize = 32;
    Color m_color{1, 1, 1, 1};
    Color m_shadow{0, 0, 0, 0};
    Color m_plate{0, 0, 0, 0};
    float m_platePadding = 12;
    TextAlignment m_alignment = TextAlignment::UpperLeft;
    bool m_bold = false;
    bool m_wrap = true;
    float m_tabWidth = 0;
    bool m_raycastTarget = false;

private:
    friend class UiSystem;
    template <class T>
    void edit(T& field, const T& value) { editWidget(field, value); }
    struct Cache {
        bool valid = false;
        int pixelSize = 0;
        float wrapWidth = 0;
        float tabWidth = 0;
        std::uint64_t fontGeneration = 0;
        std::vector<TextRun> runs;
        TextLayout layout;
    } m_cache;
};

class RichText : public Text {
public:
    static void describe(ClassBuilder<RichText>& c);
    std::vector<TextRun> runs() const override;
};

// Splits text with <b>...</b> and <color=#rrggbb>...</color> (also #rrggbbaa) into runs. Tags
// nest; anything that is not one of these tags is kept as text.
std::vector<TextRun> parseRichText(std::string_view text, bool bold = false);

} // namespace engine
