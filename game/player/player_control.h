#pragma once
// Whether the player has control now (its first-person controller is on). The action buttons
// ask before acting: a tap while control is off (dying, paused, a scripted moment) must not
// carry into the moment control returns. A world without a player holds nobody back.

namespace game {

bool playerInControl();

} // namespace game
