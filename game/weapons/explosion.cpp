#include "game/weapons/explosion.h"

#include "game/enemies/mutant.h"
#include "game/hub.h"
#include "game/shared_names.h"
#include "platform/core/game_object.h"

namespace game {

void Explosion::describe(engine::ClassBuilder<Explosion>& c) {
    c.field("damage", &Explosion::damage).field("sounds", &Explosion::sounds).method("HitExplosion", &Explosion::HitExplosion);
}
LAB_COMPONENT(Explosion);

void Explosion::onStart() { startRoutine("HitExplosion", kLiveTime); }

engine::Routine Explosion::HitExplosion(float sec) {
    co_await engine::Wait::Seconds(sec);
    gameObject().getComponent<engine::SphereCollider>().setEnabled(false);
}

void Explosion::onTriggerEnter(engine::Collider& other) {
    // Only entries into this object's own volume count (the hook also hears about this object
    // entering others).
    if (other.gameObject().tag() != names::kMutantTag || &other.gameObject() == &gameObject()) return;
    on<Mutant>(other.gameObject()).TakeDamage(damage);
}

} // namespace game
