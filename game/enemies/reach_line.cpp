#include "game/enemies/reach_line.h"

#include "game/layers.h"
#include "game/shared_names.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_query.h"
#include "platform/physics/rigidbody.h"

namespace game {

namespace {

bool within(const engine::GameObject& object, const engine::GameObject& root) {
    // The climb starts at the object itself, so the root counts as being within itself.
    for (const engine::Transform* t = &object.transform(); t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}

bool partOfAMutant(const engine::GameObject& object) {
    for (const engine::Transform* t = &object.transform(); t; t = t->parent())
        if (t->gameObject().tag() == names::kMutantTag) return true;
    return false;
}

bool blocks(const engine::Collider& collider) {
    if (partOfAMutant(collider.gameObject())) return false;
    const engine::Rigidbody* body = collider.attachedRigidbody();
    // A body moved by physics does not block; a kinematic one or none at all does.
    return !body || body->isKinematic;
}

} // namespace

bool clearStaticLine(engine::Vec3 from, engine::Vec3 to, const engine::GameObject& target) {
    // A pass steps just past a mutant off the mutants' layer (a test range's own), so a few
    // crowded ones cannot hide a wall.
    constexpr int kMaxPasses = 8;
    constexpr float kStepPast = 0.01f;
    engine::Vec3 origin = from;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const engine::Vec3 toTarget = to - origin;
        const float length = glm::length(toTarget);
        if (length < 1e-4f) return true;
        const engine::Vec3 dir = toTarget / length;
        // Only what stays put, and no mutant: one ray, as a rule, decides it.
        const auto hit = engine::physics::raycastFixed(origin, dir, length, ~layerBit(kMutantLayer));
        if (!hit || !hit->collider) return true;
        if (within(hit->collider->gameObject(), target)) return true;
        if (blocks(*hit->collider)) return false;
        origin = hit->point + dir * kStepPast;
    }
    return false;
}

} // namespace game
