/*
 * Deals a mutant's blow when the player enters its volume. Two separate guards follow a hit: the
 * collider stays off until Atacando, and retrasoAt blocks damage until Retraso has waited out
 * kHitLock. Both must be lifted before the next blow.
 */
#include "game/enemies/arma_enemigo.h"

#include "game/enemies/blow_trace.h"
#include "game/hub.h"
#include "game/player/player.h"
#include "game/shared_names.h"
#include "platform/core/game_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace game {

void Arma_Enemigo::describe(engine::ClassBuilder<Arma_Enemigo>& c) {
    c.field("mt", &Arma_Enemigo::mt)
        .field("dmg", &Arma_Enemigo::dmg)
        .method("Atacando", &Arma_Enemigo::Atacando)
        .method("Retraso", &Arma_Enemigo::Retraso);
}
LAB_COMPONENT(Arma_Enemigo);

void Arma_Enemigo::onStart() { player = world().requireWithTag(names::kPlayerTag); }

void Arma_Enemigo::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().tag() != names::kPlayerTag || retrasoAt) return;
    // No blow through a wall or a shut door; a volume with no mutant has no line to check.
    if (mt && !mt->canReachPlayer()) return;
    gameObject().getComponent<engine::Collider>().setEnabled(false);
    retrasoAt = true;
    Player& victim = on<Player>(player);
    // Traced before the damage, since a killing blow traced afterwards would be reported as one on
    // a dead player.
    traceBlow(gameObject().name(), dmg, victim);
    victim.TakeDamage(dmg);
    startRoutine("Retraso");
}

void Arma_Enemigo::Atacando() { gameObject().getComponent<engine::Collider>().setEnabled(true); }

engine::Routine Arma_Enemigo::Retraso() {
    co_await engine::Wait::Seconds(kHitLock);
    retrasoAt = false;
}

} // namespace game
