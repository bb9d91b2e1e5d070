/*
 * Gives a character its upright capsule and carries out its moves through the physics back end, or
 * directly on the transform when the object has no physics world. Each move stores its flags and
 * velocity for the accessors to read until the next one.
 */
#include "platform/physics/character_controller.h"

#include "platform/core/world.h"
#include "platform/physics/bullet_backend.h"
#include "platform/physics/physics_world.h"

namespace engine {

ColliderShape CharacterController::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center();
    s.radius = m_radius;
    s.height = m_height;
    s.axis = 1;
    return s;
}

int CharacterController::move(Vec3 delta) {
    World* w = gameObject().world();
    PhysicsWorld* physics = w ? PhysicsWorld::of(*w) : nullptr;
    const float dt = w ? w->time().deltaTime() : 0.0f;
    if (physics) {
        // m_flags still holds the previous move's result during this call: the back end reads it
        // through isGrounded() to decide whether a step may be climbed.
        m_flags = physics->backend().moveController(*this, delta, dt, m_velocity);
    } else {
        transform().setPosition(transform().position() + delta);
        m_velocity = dt > 0 ? delta / dt : Vec3(0);
        m_flags = kCollidedNone;
    }
    return m_flags;
}

void CharacterController::setRadius(float radius) {
    change(m_radius, radius);
}

void CharacterController::setHeight(float newHeight) {
    m_height = newHeight;
    World* w = gameObject().world();
    // Refreshes directly, where change() would wait for the next sync. As the centre stays put,
    // going from height 2 to 1 raises the capsule's bottom by 0.5.
    if (PhysicsWorld* physics = w ? PhysicsWorld::of(*w) : nullptr) physics->backend().refresh(*this);
}

void CharacterController::describe(ClassBuilder<CharacterController>& c) {
    c.single();
    describeCollider(c);
    c.field("height", &CharacterController::m_height, engine::above(0))
        .field("radius", &CharacterController::m_radius, engine::above(0))
        .field("stepOffset", &CharacterController::stepOffset, engine::atLeast(0))
        .field("slopeLimit", &CharacterController::slopeLimit, engine::within(0, 90))
        .field("skinWidth", &CharacterController::skinWidth, engine::above(0));
}

LAB_COMPONENT(CharacterController);

} // namespace engine
