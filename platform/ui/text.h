#pragma once
// Text: a text label on screen. RichText also reads tags (<b>, <color=#rrggbb>) and keeps tabs
// and CR LF line breaks as written.

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

class Text : public Component {
public:
    const std::string& text() const { return m_text; }
    void setText(std::string text); // traced as label.text

    // Scene fields: text, fontSize (reference pixels), color, alignment, bold.

protected:
    std::string m_text;
    float m_fontSize = 32;
    Color m_color{1, 1, 1, 1};
};

class RichText : public Text {};

} // namespace engine
