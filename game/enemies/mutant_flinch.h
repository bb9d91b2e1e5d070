#pragma once
// MutantFlinch: a mutant's short recoil from a shot, the animator's "Flinch" layer blended in
// and out over a quarter of a second. Only the pose changes: the chase, the attack and the
// hit points go on as they were. A controller without that layer, or a dead mutant, shows
// nothing.

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/scene/component_class.h"

namespace game {

class MutantFlinch : public engine::Component {
public:
    static constexpr float kHold = 0.08f; // seconds at full weight
    static constexpr float kFade = 0.17f; // seconds back to no weight

    void Flinch();
    bool flinching() const { return m_left > 0; }
    // A routine ends with its object's deactivation; the next flinch starts a new one.
    void onDisable() override { m_running = false, m_left = 0; }

    static void describe(engine::ClassBuilder<MutantFlinch>& c);

private:
    engine::Routine blend();

    float m_left = 0; // seconds of flinch left
    bool m_running = false;
};

} // namespace game
