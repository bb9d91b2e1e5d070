/*
 * Polls the linked puzzle each frame and turns its entry and solved state into label text, writing
 * to the label only when that text changes.
 */
#include "game/level/panel_display.h"

#include "platform/core/game_object.h"
#include "platform/render/text_mesh.h"

namespace game {

namespace {
constexpr std::size_t kShownSlots = 4;
} // namespace

void PanelDisplay::describe(engine::ClassBuilder<PanelDisplay>& c) {
    c.field("panel", &PanelDisplay::panel).field("entering", &PanelDisplay::entering).field("solved", &PanelDisplay::solved);
}
LAB_COMPONENT(PanelDisplay);

std::string PanelDisplay::textFor(const std::vector<int>& entry, bool solvedPanel) {
    if (solvedPanel) return "OK";
    std::string text;
    for (std::size_t i = 0; i < kShownSlots; ++i) {
        if (i) text += ' ';
        // An entry of 3, 7, 0, 0 gives "* * _ _"; slots past the end of a shorter entry count as
        // empty.
        text += i < entry.size() && entry[i] != 0 ? '*' : '_';
    }
    return text;
}

void PanelDisplay::onFrame() {
    if (!panel) return;
    auto* label = gameObject().tryGetComponent<engine::TextMesh>();
    if (!label) return;
    const std::string text = textFor(panel->code_user, panel->panelActive);
    // Solving always changes the text, so the glow needs no check of its own. m_shown forces the
    // first write even if the label already matches.
    if (m_shown && label->text() == text) return;
    m_shown = true;
    label->setText(text);
    label->setEmission(panel->panelActive ? solved : entering);
}

} // namespace game
