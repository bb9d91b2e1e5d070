/*
 * Swaps the object for an instance of its explosion template, at the same place and rotation.
 */
#include "game/weapons/explosive_object.h"

#include "platform/core/game_object.h"
#include "platform/core/trace.h"

namespace game {

void Explosive_Object::describe(engine::ClassBuilder<Explosive_Object>& c) {
    c.field("explosionPref", &Explosive_Object::explosionPref).method("InvokeExplosion", &Explosive_Object::InvokeExplosion);
}
LAB_COMPONENT(Explosive_Object);

void Explosive_Object::InvokeExplosion() {
    if (used) return;
    // Set before anything is spawned, so a further call while this one runs or before the object
    // is gone returns at once.
    used = true;
    engine::trace::emit("explosion", gameObject().name());
    engine::instantiate(explosionPref, transform().position(), transform().rotation());
    gameObject().destroy();
}

} // namespace game
