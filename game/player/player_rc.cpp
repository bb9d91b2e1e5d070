/*
 * Carries out the button actions: Interact casts the ray and stores what it hit in tag and
 * objectCast, then EjecutarEventos reads those two, checks the distance and picks the event by
 * tag. Interact and Crouch do nothing while the player lacks control.
 */
#include "game/player/player_rc.h"

#include <cstdint>

#include "game/hub.h"
#include "game/level/doors.h"
#include "game/level/object_event.h"
#include "game/player/first_person_controller.h"
#include "game/player/player_control.h"
#include "game/shell/menu_game.h"
#include "platform/core/game_object.h"
#include "platform/core/trace.h"
#include "platform/physics/physics_query.h"

namespace game {

void PlayerRC::Interact() {
    if (!playerInControl()) return;
    const auto hit = engine::physics::raycast(fpsCam->position(), fpsCam->forward(), engine::physics::kInfinity,
                                              std::uint32_t(hitLayer), engine::QueryTriggers::UseGlobal);
    if (!hit || !hit->object) return;
    // Stored before the reach check, so lastTag and objectCast also describe a target that turns
    // out to be too far away.
    tag = hit->object->tag();
    objectCast = *hit->object;
    EjecutarEventos();
}

void PlayerRC::EjecutarEventos() {
    engine::GameObject& target = *objectCast;
    // Measured to the object's origin, not to the point the ray hit: a door whose origin is 2.5 m
    // away is refused even if its near edge is 1 m away.
    if (glm::distance(player->transform().position(), target.transform().position()) > kReach) return;
    const bool door = tag == "Door", object = tag == "Object", key = tag == "Panel_Puzzle";
    if (!door && !object && !key) return;
    engine::trace::emit("player.interact", tag + " " + target.name());
    if (door)
        on<Doors>(target).Door_Event();
    else if (object)
        on<Object_Event>(target).ObjectEvent();
    else
        on<Object_Event>(target).SetPuzzle(); // the key's id is the digit it enters
}

void PlayerRC::Crouch() {
    if (playerInControl()) on<FirstPersonController>(player).Agacharse();
}

// Not held back by playerInControl, so the call reaches Pause even while the controller is off.
void PlayerRC::Menu() { on<Menu_Game>(menuController).Pause(); }

void PlayerRC::describe(engine::ClassBuilder<PlayerRC>& c) {
    c.single();
    c.field("fpsCam", &PlayerRC::fpsCam)
        .field("hitLayer", &PlayerRC::hitLayer)
        .field("player", &PlayerRC::player)
        .field("objectCast", &PlayerRC::objectCast)
        .field("menuController", &PlayerRC::menuController)
        .method("Interact", &PlayerRC::Interact)
        .method("Crouch", &PlayerRC::Crouch)
        .method("Menu", &PlayerRC::Menu)
        .method("Shoot", &PlayerRC::Shoot);
}

LAB_COMPONENT(PlayerRC);

} // namespace game
