#pragma once
// Whether a blow can reach: nothing fixed in the level (walls, shut door leaves, kinematic or
// body-less colliders) lies on the straight line between two points. Mutants, the target
// itself, trigger volumes and loose bodies do not block it.

#include "platform/core/game_object.h"
#include "platform/core/math.h"

namespace game {

bool clearStaticLine(engine::Vec3 from, engine::Vec3 to, const engine::GameObject& target);

} // namespace game
