/*
 * Passes a head hit on to the mutant with the bonus added, so a shot of 20 costs it 35 points.
 */
#include "game/enemies/mutant_parts.h"

#include "game/shared_names.h"
#include "platform/core/game_object.h"

namespace game {

void Mutant_Parts::describe(engine::ClassBuilder<Mutant_Parts>& c) {
    c.single();
    c.field("mt", &Mutant_Parts::mt).method("TakeDamage", &Mutant_Parts::TakeDamage);
}
LAB_COMPONENT(Mutant_Parts);

void Mutant_Parts::TakeDamage(int dmg) {
    if (gameObject().name() == names::kHead) mt->TakeDamage(dmg + kHeadBonus);
}

} // namespace game
