#pragma once
// Small effect components that belong with the firearm: CasingScript (an ejected shell casing
// that stops following the weapon 0.3 s after it appears), BloodFX (an effect that removes
// itself after 3 s) and HitEffect (a marker with no behaviour).

#include "platform/core/component.h"
#include "platform/scene/component_class.h"

namespace game {

class CasingScript : public engine::Component {
public:
    // Seconds before the casing leaves its parent.
    static constexpr float kDetachDelay = 0.3f;

    void onCreate() override;
    void DetachParent();

    static void describe(engine::ClassBuilder<CasingScript>& c);

private:
    engine::Routine detachLater();
};

class BloodFX : public engine::Component {
public:
    // Seconds the effect stays.
    static constexpr float kLifetime = 3.0f;

    void onStart() override;
    engine::Routine DestoyrFX(float sec);

    static void describe(engine::ClassBuilder<BloodFX>& c);
};

class HitEffect : public engine::Component {};

} // namespace game
