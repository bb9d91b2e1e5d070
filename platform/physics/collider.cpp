/*
 * Keeps colliders and the physics world in step. Enabling adds a collider to the back end and
 * disabling removes it; in between, a setter that really changes a value notifies through the
 * collider's proxy, and the change is taken at the next sync. The concrete colliders build a
 * ColliderShape from their fields on request, so shape() shows new values even before that sync.
 */
#include "platform/physics/collider.h"

#include "platform/core/world.h"
#include "platform/physics/bullet_backend.h"
#include "platform/physics/physics_world.h"

namespace engine {

Rigidbody* Collider::attachedRigidbody() const {
    // A registered collider answers from its proxy, even when that means null; an unregistered one
    // searches from its own object upwards, so the nearest body wins.
    if (m_proxy) return m_proxy->body ? m_proxy->body->rb : nullptr;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().tryGetComponent<Rigidbody>()) return rb;
    return nullptr;
}

std::uint32_t Collider::triggerMask() const {
    if (triggerLayers.empty()) return 0xffffffffu;
    std::uint32_t mask = 0;
    // The range test also keeps the shift defined. Layers {0, 3, 40} give 1 + 8 = 9; a list of
    // only out-of-range numbers gives 0, not the full mask.
    for (int layer : triggerLayers)
        if (layer >= 0 && layer < 32) mask |= 1u << layer;
    return mask;
}

void Collider::setTrigger(bool trigger) {
    change(m_isTrigger, trigger);
}

void Collider::setCenter(Vec3 center) {
    change(m_center, center);
}

void Collider::fieldsChanged() {
    if (m_proxy) m_proxy->owner->noteChanged(*m_proxy);
}

void Collider::onEnable() {
    if (PhysicsWorld* physics = PhysicsWorld::of(world())) physics->backend().addCollider(*this);
}

void Collider::onDisable() {
    if (PhysicsWorld* physics = PhysicsWorld::of(world())) physics->backend().removeCollider(*this);
}

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center();
    // A size of (2, 1, 4) gives half extents of (1, 0.5, 2).
    s.halfExtents = m_size * 0.5f;
    return s;
}

void BoxCollider::setSize(Vec3 size) {
    change(m_size, size);
}

void BoxCollider::describe(ClassBuilder<BoxCollider>& c) {
    describeCollider(c);
    c.field("size", &BoxCollider::m_size, engine::above(0));
}

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center();
    s.radius = m_radius;
    return s;
}

void SphereCollider::setRadius(float radius) {
    change(m_radius, radius);
}

void SphereCollider::describe(ClassBuilder<SphereCollider>& c) {
    describeCollider(c);
    c.field("radius", &SphereCollider::m_radius, engine::above(0));
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center();
    s.radius = m_radius;
    // Includes both caps: height 2 with radius 0.5 leaves a straight part of 1.
    s.height = m_height;
    s.axis = m_direction;
    return s;
}

void CapsuleCollider::setRadius(float radius) {
    change(m_radius, radius);
}

void CapsuleCollider::setHeight(float height) {
    change(m_height, height);
}

void CapsuleCollider::setDirection(int direction) {
    change(m_direction, direction);
}

void CapsuleCollider::describe(ClassBuilder<CapsuleCollider>& c) {
    describeCollider(c);
    c.field("radius", &CapsuleCollider::m_radius, engine::above(0))
        .field("height", &CapsuleCollider::m_height, engine::atLeast(0))
        .field("direction", &CapsuleCollider::m_direction);
}

LAB_COMPONENT(Collider);
LAB_COMPONENT(BoxCollider);
LAB_COMPONENT(SphereCollider);
LAB_COMPONENT(CapsuleCollider);

} // namespace engine
