/*
 * Registers both components, whose code is entirely in the header.
 */
#include "game/shell/player_manager.h"

namespace game {

LAB_COMPONENT(PlayerManager);
LAB_COMPONENT(GameManager);

} // namespace game
