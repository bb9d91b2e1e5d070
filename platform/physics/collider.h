#pragma once
// Colliders: the shapes an object has for the physics world. A collider on an object (or a
// child of an object) with a Rigidbody is part of that body; any other collider is static or
// moved by its transform (doors, a mutant walking its path). A trigger collider blocks nothing
// and reports the colliders that start to overlap it (Component::onTriggerEnter).
//
// Enabling is the component's enabled flag; the layer is the object's layer (0..31), matched
// against 32-bit masks by queries. The shape's fields change through their setters, which tell
// the physics world; the change is taken at the next physics step (or the next query), as are
// moves of the transform and changes of the layer.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/scene/component_class.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class Rigidbody;
namespace physics_detail {
struct ColliderProxy;
class Backend;
} // namespace physics_detail

// What a collider is made of, in its object's local space before scale: what the physics
// back end and the static geometry export build from.
struct ColliderShape {
    enum class Kind { None, Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::None;
    Vec3 center{0};                              // local offset, metres
    Vec3 halfExtents{0};                         // box
    float radius = 0;                            // sphere, capsule
    float height = 0;                            // capsule: tip to tip, metres
    int axis = 1;                                // capsule: 0 x, 1 y, 2 z
    const std::vector<Vec3>* vertices = nullptr; // mesh
    const std::vector<int>* triangles = nullptr; // mesh: three indices per triangle
};

class Collider : public Component {
public:
    bool isTrigger() const { return m_isTrigger; }
    void setTrigger(bool trigger);
    Vec3 center() const { return m_center; } // offset from the object's origin, local axes, metres
    void setCenter(Vec3 center);
    // Part of the level's static geometry (the navmesh) when the object has no rigid body.
    bool navStatic = true;
    // A trigger's: the layers whose colliders it reports (empty: every layer). A strike volume
    // that only the player can meet need not be tested against everything near it.
    std::vector<int> triggerLayers;

    // The shape as the fields describe it now.
    virtual ColliderShape shape() const = 0;

    // The rigid body this collider belongs to (on its object or a parent), or null.
    Rigidbody* attachedRigidbody() const;
    // triggerLayers as a mask; numbers outside 0..31 add nothing.
    std::uint32_t triggerMask() const;
    // In the physics world: enabled, on an active object, with a valid shape.
    bool isRegistered() const { return m_proxy != nullptr; }

    void onEnable() override;
    void onDisable() override;
    void onLayerChanged() override { fieldsChanged(); }
    // For animation events: a strike volume that is live only during the swing.
    void Enable() { setEnabled(true); }
    void Disable() { setEnabled(false); }

    template <class T>
    static void describeCollider(ClassBuilder<T>& c) {
        c.field("isTrigger", &Collider::m_isTrigger)
            .field("center", &Collider::m_center)
            .field("navStatic", &Collider::navStatic)
            .field("triggerLayers", &Collider::triggerLayers)
            .method("Enable", &Collider::Enable)
            .method("Disable", &Collider::Disable);
    }
    static void describe(ClassBuilder<Collider>& c) { describeCollider(c); }

protected:
    // A field the physics world reads changed, or the layer: it is taken at the next sync.
    void fieldsChanged();
    template <class T>
    void change(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        fieldsChanged();
    }

private:
    friend class physics_detail::Backend;
    bool m_isTrigger = false;
    Vec3 m_center{0};
    physics_detail::ColliderProxy* m_proxy = nullptr;
};

class BoxCollider : public Collider {
public:
    Vec3 size() const { return m_size; } // full extents along the local axes, metres [Limit: > 0]
    void setSize(Vec3 size);
    ColliderShape shape() const override;
    static void describe(ClassBuilder<BoxCollider>& c);

private:
    Vec3 m_size{1};
};

class SphereCollider : public Collider {
public:
    float radius() const { return m_radius; } // metres [Limit: > 0]
    void setRadius(float radius);
    ColliderShape shape() const override;
    static void describe(ClassBuilder<SphereCollider>& c);

private:
    float m_radius = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    float radius() const { return m_radius; } // metres [Limit: > 0]
    void setRadius(float radius);
    float height() const { return m_height; } // tip to tip, metres; below 2 x radius it is a sphere
    void setHeight(float height);
    int direction() const { return m_direction; } // axis of the capsule: 0 x, 1 y, 2 z
    void setDirection(int direction);
    ColliderShape shape() const override;
    static void describe(ClassBuilder<CapsuleCollider>& c);

private:
    float m_radius = 0.5f;
    float m_height = 2;
    int m_direction = 1;
};

} // namespace engine
