#pragma once
// A rigid body: the colliders on its object and its children (triggers excepted) move as one
// body under gravity, forces and contacts, and the body writes its placement back to the
// object's transform after every physics step. A kinematic body is moved by its transform and
// pushes dynamic bodies without being pushed. Bodies come to rest and sleep.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/scene/component_class.h"

namespace engine {

namespace physics_detail {
struct BodyProxy;
class Backend;
} // namespace physics_detail

enum class ForceMode {
    Force,          // newtons, spread over the next physics step (depends on mass)
    Impulse,        // newton-seconds, at once (depends on mass)
    Acceleration,   // metres per second squared over the next step (ignores mass)
    VelocityChange, // metres per second, at once (ignores mass)
};

class Rigidbody : public Component {
public:
    float mass = 1;            // kilograms [Limit: > 0]
    float drag = 0;            // linear drag, per second [Limit: >= 0]
    float angularDrag = 0.05f; // per second [Limit: >= 0]
    bool useGravity = true;
    bool isKinematic = false; // switch at run time with setIsKinematic (or the field)

    void setIsKinematic(bool kinematic);

    // No effect on a kinematic body or one that is not in the physics world.
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    // `position` in world space: the force also turns the body about its centre of mass.
    void addForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
    void addImpulseAtPosition(Vec3 impulse, Vec3 position) {
        addForceAtPosition(impulse, position, ForceMode::Impulse);
    }

    Vec3 velocity() const; // metres per second, world
    void setVelocity(Vec3 velocity);
    Vec3 angularVelocity() const; // radians per second, world
    void setAngularVelocity(Vec3 velocity);
    Vec3 worldCenterOfMass() const;

    bool isSleeping() const;
    void wakeUp();
    void sleep();
    bool isRegistered() const { return m_proxy != nullptr; }

    void onEnable() override;
    void onDisable() override;
    static void describe(ClassBuilder<Rigidbody>& c);

private:
    friend class physics_detail::Backend;
    physics_detail::BodyProxy* m_proxy = nullptr;
};

} // namespace engine
