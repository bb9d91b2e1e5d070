#pragma once
// Weapon_Melee: a volume on a mutant's weapon that hurts the player who enters it while the
// mutant is swinging (its isAttacking window), at most once every 1.1 s.

#include "game/enemies/mutant.h"
#include "platform/physics/collider.h"

namespace game {

class Weapon_Melee : public engine::Component {
public:
    // Seconds from a hit until the weapon may hurt again.
    static constexpr float kHitLock = 1.1f;

    int dmg = 0;

private:
    bool isAtacking = false; // declared; nothing reads or writes it
    bool hit = false;

public:
    engine::Ref<Mutant> mt;

    void onTriggerEnter(engine::Collider& other) override;
    void GetState() {}
    bool locked() const { return hit; }

    static void describe(engine::ClassBuilder<Weapon_Melee>& c);

private:
    engine::Routine SetHit(float seg, bool val);
};

} // namespace game
