/*
 * Turns contact with the weapon's volume into damage once the swing window, the player's tag, the
 * lock and a clear line all allow it. SetHit() reopens the lock after a delay.
 */
#include "game/enemies/weapon_melee.h"

#include "game/enemies/blow_trace.h"
#include "game/hub.h"
#include "game/player/player.h"
#include "game/shared_names.h"
#include "platform/core/game_object.h"
#include "platform/core/trace.h"

namespace game {

void Weapon_Melee::describe(engine::ClassBuilder<Weapon_Melee>& c) {
    c.field("dmg", &Weapon_Melee::dmg).field("mt", &Weapon_Melee::mt).method("GetState", &Weapon_Melee::GetState);
}
LAB_COMPONENT(Weapon_Melee);

void Weapon_Melee::onTriggerEnter(engine::Collider& other) {
    if (!mt->isAttacking || other.gameObject().tag() != names::kPlayerTag || hit) return;
    if (!mt->canReachPlayer()) return; // no blow through a wall or a shut door
    // Locked only once every test has passed, so a blow stopped by a wall does not use up the
    // swing.
    hit = true;
    Player& victim = on<Player>(other.gameObject());
    traceBlow(gameObject().name(), dmg, victim);
    victim.TakeDamage(dmg);
    startRoutine(SetHit(kHitLock, false));
}

engine::Routine Weapon_Melee::SetHit(float seg, bool val) {
    co_await engine::Wait::Seconds(seg);
    hit = val;
}

} // namespace game
