#pragma once
// ShotImpacts, on a firearm: what a shot shows where it lands. On a wall, a spray of sparks and
// a small dark mark (the oldest mark makes way once there are `maxMarks`; marks belong to the
// scene they are in and go with it); on a mutant, a burst of blood, a short flinch, and blood
// splashed on the wall behind it (within `bloodReach` along the shot) and the floor below: the
// renderer's decals, which stay until newer ones push them out or the level goes. Traced as
// fx.impact. It changes nothing of the shot itself.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/render/particle_system.h"
#include "platform/scene/component_class.h"

namespace engine {
struct RaycastHit;
class GameObject;
} // namespace engine

namespace game {

enum class ImpactKind { Wall, Flesh, Explosive };

class ShotImpacts : public engine::Component {
public:
    static constexpr int kSparks = 14;
    static constexpr int kBlood = 18;

    engine::Ref<engine::ParticleSystem> sparks; // moved to each wall hit, facing out of the wall
    engine::Ref<engine::ParticleSystem> blood;  // moved to each mutant hit, facing the shooter
    int maxMarks = 16;
    float markSize = 0.07f;                     // metres
    engine::Color markColor{0.05f, 0.045f, 0.04f, 1};

    float bloodReach = 2.5f; // metres past the hit that blood reaches a wall
    float bloodSize = 0.55f; // metres across a splash on the wall; on the floor a little less

    // `shot`: the shot's direction (blood flies on along it); zero leaves the wall behind out.
    void impact(const engine::RaycastHit& hit, ImpactKind kind, engine::Vec3 shot = engine::Vec3(0));

    std::size_t markCount() const { return m_marks.size(); }

    static void describe(engine::ClassBuilder<ShotImpacts>& c);

private:
    void mark(const engine::RaycastHit& hit);
    void splash(const engine::RaycastHit& hit, engine::Vec3 shot);

    std::vector<engine::Ref<engine::GameObject>> m_marks;
    std::size_t m_nextMark = 0;
};

} // namespace game
