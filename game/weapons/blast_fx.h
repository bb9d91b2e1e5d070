#pragma once
// BlastFx, on what a blast leaves behind (a barrel's or a canister's explosion, a wall
// charge's flash): what the player sees and feels of it. A flash of light at the blast that
// dies in a moment (the object's Light), a shake of the view and a vibration that weaken with
// the player's distance. Particles and dust are the object's own bursts. Traced as fx.blast.

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/scene/component_class.h"

namespace game {

class BlastFx : public engine::Component {
public:
    float flashIntensity = 9; // the light's brightness at the blast
    float flashTime = 0.35f;  // seconds for the flash to die out
    float reach = 18;         // metres beyond which the player feels nothing

    void onStart() override;
    static void describe(engine::ClassBuilder<BlastFx>& c);

private:
    engine::Routine flash();
};

} // namespace game
