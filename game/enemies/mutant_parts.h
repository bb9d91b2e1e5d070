#pragma once
// Mutant_Parts: a part of a mutant that the firearm can hit on its own. A hit on the part
// named "Head" is a stronger hit on its mutant; any other part absorbs the hit.

#include "game/enemies/mutant.h"

namespace game {

class Mutant_Parts : public engine::Component {
public:
    // What a head hit adds to the weapon's damage.
    static constexpr int kHeadBonus = 15;

    engine::Ref<Mutant> mt;

    void TakeDamage(int dmg);

    static void describe(engine::ClassBuilder<Mutant_Parts>& c);
};

} // namespace game
