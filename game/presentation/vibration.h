#pragma once
// A short vibration of the device, where it has a motor and the player has not switched
// vibration off for the run. Elsewhere it does nothing.

namespace engine {
class World;
}

namespace game {

// strength 0..1, for `seconds`.
void vibrate(engine::World& world, float strength, float seconds);

} // namespace game
