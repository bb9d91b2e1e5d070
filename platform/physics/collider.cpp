#include "platform/physics/collider.h"

#include "platform/core/world.h"
#include "platform/physics/bullet_backend.h"
#include "platform/physics/physics_world.h"

namespace engine {

Rigidbody* Collider::attachedRigidbody() const {
    if (m_proxy) return m_proxy->body ? m_proxy->body->rb : nullptr;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().tryGetComponent<Rigidbody>()) return rb;
    return nullptr;
}

std::uint32_t Collider::triggerMask() const {
    if (triggerLayers.empty()) return 0xffffffffu;
    std::uint32_t mask = 0;
    for (int layer : triggerLayers)
        if (layer >= 0 && layer < 32) mask |= 1u << layer;
    return mask;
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
    s.center = center;
    s.halfExtents = size * 0.5f;
    return s;
}

void BoxCollider::describe(ClassBuilder<BoxCollider>& c) {
    describeCollider(c);
    c.field("size", &BoxCollider::size, engine::above(0));
}

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

void SphereCollider::describe(ClassBuilder<SphereCollider>& c) {
    describeCollider(c);
    c.field("radius", &SphereCollider::radius, engine::above(0));
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.axis = direction;
    return s;
}

void CapsuleCollider::describe(ClassBuilder<CapsuleCollider>& c) {
    describeCollider(c);
    c.field("radius", &CapsuleCollider::radius, engine::above(0))
        .field("height", &CapsuleCollider::height, engine::atLeast(0))
        .field("direction", &CapsuleCollider::direction);
}

LAB_COMPONENT(Collider);
LAB_COMPONENT(BoxCollider);
LAB_COMPONENT(SphereCollider);
LAB_COMPONENT(CapsuleCollider);

} // namespace engine
