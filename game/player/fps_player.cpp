/*
 * Switches the player's first-person controller on or off, counting and tracing each call even
 * when the state stays the same.
 */
#include "game/player/fps_player.h"

#include "game/player/first_person_controller.h"
#include "platform/core/game_object.h"
#include "platform/core/trace.h"

namespace game {

void FPSPlayer::ATCPlayer(bool opc) {
    ++m_switches;
    Player->gameObject().getComponent<FirstPersonController>().setEnabled(opc);
    engine::trace::emit("player.control", opc ? "on" : "off");
}

LAB_COMPONENT(FPSPlayer);

} // namespace game
