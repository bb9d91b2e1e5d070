/*
 * Plays the recoil on its own animator layer and fades that layer's weight. Flinch() fills a
 * countdown, and one blend() routine at a time drains it and derives the weight from what is left.
 */
#include "game/enemies/mutant_flinch.h"

#include <algorithm>

#include "game/enemies/mutant.h"
#include "platform/anim/animator.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace game {

void MutantFlinch::describe(engine::ClassBuilder<MutantFlinch>& c) {
    c.single().method("Flinch", &MutantFlinch::Flinch);
}
LAB_COMPONENT(MutantFlinch);

void MutantFlinch::Flinch() {
    if (const Mutant* m = gameObject().tryGetComponent<Mutant>(); m && (m->isDead || m->hp <= 0)) return;
    auto* a = gameObject().tryGetComponentInChildren<engine::Animator>(true);
    if (!a) return;
    // Index 0 is the base layer, which must keep its weight, so only a layer above it will do.
    const int layer = a->layerIndex("Flinch");
    if (layer <= 0) return;
    a->play("Flinch", layer, 0);
    a->setLayerWeight(layer, 1);
    m_left = kHold + kFade;
    // A hit during a flinch only refills the countdown; the routine already running carries on
    // with it.
    if (!m_running) startRoutine(blend());
}

engine::Routine MutantFlinch::blend() {
    m_running = true;
    // From 0.25 s the clamp holds the weight at 1 until 0.17 s are left; at 0.085 s it is 0.5.
    while (m_left > 0) {
        co_await engine::Wait::NextFrame();
        m_left -= world().time().deltaTime();
        auto* a = gameObject().tryGetComponentInChildren<engine::Animator>(true);
        if (!a) break;
        const int layer = a->layerIndex("Flinch");
        const bool dead = [&] {
            const Mutant* m = gameObject().tryGetComponent<Mutant>();
            return m && (m->isDead || m->hp <= 0);
        }();
        // A death lets the base layer's fall show at once.
        const float w = dead ? 0.0f : std::clamp(m_left / kFade, 0.0f, 1.0f);
        if (layer > 0) a->setLayerWeight(layer, w);
        if (dead) m_left = 0;
    }
    m_running = false;
}

} // namespace game
