/*
 * The two working components wait in a routine and then act on their own object: one lets go of
 * its parent, the other destroys itself.
 */
#include "game/weapons/effects.h"

#include "platform/core/game_object.h"

namespace game {

void CasingScript::describe(engine::ClassBuilder<CasingScript>& c) { c.method("DetachParent", &CasingScript::DetachParent); }
LAB_COMPONENT(CasingScript);

// Scheduling the detach is the one set-up that belongs to the creation step.
void CasingScript::onCreate() { startRoutine(detachLater()); }

engine::Routine CasingScript::detachLater() {
    co_await engine::Wait::Seconds(kDetachDelay);
    DetachParent();
}

void CasingScript::DetachParent() { transform().setParent(nullptr, true); }

void BloodFX::describe(engine::ClassBuilder<BloodFX>& c) { c.method("DestoyrFX", &BloodFX::DestoyrFX); }
LAB_COMPONENT(BloodFX);

// The routine is started by the name registered in describe, so the two strings must stay the
// same.
void BloodFX::onStart() { startRoutine("DestoyrFX", kLifetime); }

engine::Routine BloodFX::DestoyrFX(float sec) {
    co_await engine::Wait::Seconds(sec);
    gameObject().destroy();
}

LAB_COMPONENT(HitEffect);

} // namespace game
