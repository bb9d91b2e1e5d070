#pragma once
// Menu_Game, on the menu-controller object "MC": opens and closes the pause menu. Open, it
// freezes game time, pauses all audio and takes control away from the player.

#include "platform/core/component.h"
#include "platform/scene/component_class.h"

namespace game {

class Menu_Game : public engine::Component {
public:
    engine::Ref<engine::GameObject> canvas; // the pause panel: the menu is open while it is active
    bool Menu_Active = false;               // the menu may be opened or closed
    engine::Ref<engine::GameObject> gm;

    void Pause();
    void SetActMenu(bool val) { Menu_Active = val; }
    void SetAudio(bool val);
    void Exit();

    static void describe(engine::ClassBuilder<Menu_Game>& c);

private:
    void ATCPlayer(bool val);
};

} // namespace game
