#pragma once
// Death_Watch, on the hub: what starts the death sequence. Nothing else reacts when the
// player's health runs out (Player only clears `alive`), so this watches for it: when the
// player is dead while in control (the first-person controller switched on), it calls
// Death_Script.Death_Event once for that death. A death while control is off (a scripted
// moment) is raised as soon as control comes back, so every death is raised once and always
// while the player is in control; from a death until control returns after its respawn the
// player takes no hits at all. The player comes from
// PlayerManager when it starts.

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"

namespace game {

class Player;
class FirstPersonController;

class Death_Watch : public engine::Component {
public:
    engine::Ref<engine::GameObject> gm; // the hub (Death_Script)

    void onStart() override;
    void onFrame() override;
    static void describe(engine::ClassBuilder<Death_Watch>& c);

private:
    engine::Ref<Player> m_player;
    engine::Ref<FirstPersonController> m_controller;
    bool m_raised = false; // Death_Event was called for the current death
};

} // namespace game
