/*
 * Passes a rumble request to the input system unless the run's settings turn it off.
 */
#include "game/presentation/vibration.h"

#include "game/shell/run_settings.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"

namespace game {

void vibrate(engine::World& world, float strength, float seconds) {
    // A world without settings still vibrates: only settings that are present and switched off
    // stop the request.
    if (const RunSettings* s = RunSettings::find(world); s && !s->vibration) return;
    if (engine::InputSystem* input = engine::InputSystem::find(world)) input->rumble(strength, seconds);
}

} // namespace game
