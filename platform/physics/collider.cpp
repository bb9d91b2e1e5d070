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

void Collider::setTrigger(bool trigger) {
    if (trigger == m_isTrigger) return;
    m_isTrigger = trigger;
    fieldsChanged();
}

void Collider::setCenter(Vec3 center) {
    if (center == m_center) return;
    m_center = center;
    fieldsChanged();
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
    s.halfExtents = m_size * 0.5f;
    return s;
}

void BoxCollider::setSize(Vec3 size) {
    if (size == m_size) return;
    m_size = size;
    fieldsChanged();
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
    if (radius == m_radius) return;
    m_radius = radius;
    fieldsChanged();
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
    s.height = m_height;
    s.axis = m_direction;
    return s;
}

void CapsuleCollider::setRadius(float radius) {
    if (radius == m_radius) return;
    m_radius = radius;
    fieldsChanged();
}

void CapsuleCollider::setHeight(float height) {
    if (height == m_height) return;
    m_height = height;
    fieldsChanged();
}

void CapsuleCollider::setDirection(int direction) {
    if (direction == m_direction) return;
    m_direction = direction;
    fieldsChanged();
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
