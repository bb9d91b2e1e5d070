#pragma once
// Dead_Menu, on the hub: the death menu's two buttons. The extra-life button asks for the
// rewarded video once until the video closes or the life is granted; restart starts the game
// over. It also knows whether the video it asked for is still to close: the respawn after a
// granted life gives control back only once it has. While the video it asked for is still
// loading, the button's note says so (`note`, optional); a failed load is not reported.

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"
#include "platform/ui/text.h"

namespace game {

class Dead_Menu : public engine::Component {
public:
    engine::Ref<engine::GameObject> gm; // the hub
    engine::Ref<engine::Text> note;     // the extra-life button's second line

    void AddExtraLife();
    void RestartGame();
    void SetPressed(bool val) { pressed = val; }
    // From a press that asked for the video until the video reports closed.
    bool videoUp() const { return m_videoUp; }

    void onStart() override;
    void onFrame() override;

    static void describe(engine::ClassBuilder<Dead_Menu>& c);

private:
    bool pressed = false; // from a press of the extra-life button until the video closes
    bool m_videoUp = false;
    std::string m_idleNote; // the note as the scene wrote it
};

} // namespace game
