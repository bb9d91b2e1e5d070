#pragma once
// PanelDisplay, on the code panel's little screen (with a TextMesh): shows how many digits are
// in, "* * _ _", empty slots again after a wrong code, and "OK" once the panel is solved, so a
// player sees each press land and knows when the code was taken.

#include <string>

#include "game/level/panel_puzzle.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/render/render_types.h"
#include "platform/scene/component_class.h"

namespace game {

class PanelDisplay : public engine::Component {
public:
    engine::Ref<Panel_Puzzle> panel;
    engine::Color entering{1, 0.72f, 0.3f, 1}; // the glow while digits go in (amber)
    engine::Color solved{0.35f, 1, 0.45f, 1};  // the glow of "OK" (green)

    void onFrame() override;
    static void describe(engine::ClassBuilder<PanelDisplay>& c);

    // What the screen shows for this entry (0 marks an empty slot) and state.
    static std::string textFor(const std::vector<int>& entry, bool solvedPanel);

private:
    bool m_shown = false;
};

} // namespace game
