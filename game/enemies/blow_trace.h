#pragma once
// The trace line of an attack volume's blow on the player: `enemy.hit` for a blow that counts,
// `enemy.hit.ignored` (with the reason) for one the player shrugs off, dead, spared or immune.

#include <string>

#include "game/player/player.h"

namespace game {

void traceBlow(const std::string& volume, int dmg, const Player& victim);

} // namespace game
