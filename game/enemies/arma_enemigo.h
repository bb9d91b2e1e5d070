#pragma once
// Arma_Enemigo: a mutant's attack volume. The player walking into it is hurt once; the volume
// then switches itself off until the attack animation re-arms it (Atacando), and a 0.8 s lock
// keeps a re-armed volume from hurting again too soon.

#include "game/enemies/mutant.h"
#include "platform/physics/collider.h"

namespace game {

class Arma_Enemigo : public engine::Component {
public:
    // Seconds from a hit until the volume may hurt again.
    static constexpr float kHitLock = 0.8f;

    engine::Ref<engine::GameObject> player; // found by the tag "Player" when it starts
    engine::Ref<Mutant> mt;                 // the owning mutant: its line to the player gates a blow
    int dmg = 0;
    bool retrasoAt = false;

    void onStart() override;
    void onTriggerEnter(engine::Collider& other) override;

    void Atacando();
    engine::Routine Retraso();

    static void describe(engine::ClassBuilder<Arma_Enemigo>& c);
};

} // namespace game
