/*
 * Finds the player by tag and reports whether its first-person controller is active and enabled; a
 * player without that controller also counts as in control.
 */
#include "game/player/player_control.h"

#include "game/player/first_person_controller.h"
#include "game/shared_names.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace game {

bool playerInControl() {
    const engine::GameObject* player = engine::World::current().findWithTag(names::kPlayerTag);
    if (!player) return true;
    const auto* controller = player->tryGetComponent<FirstPersonController>();
    return !controller || controller->isActiveAndEnabled();
}

} // namespace game
