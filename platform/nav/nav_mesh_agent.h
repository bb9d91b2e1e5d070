#pragma once
// NavMeshAgent: moves its object over the navigation mesh toward a destination, at a speed,
// avoiding other agents (a Detour crowd in NavigationSystem, updated once a frame after the
// frame hooks and routines). The object's world position follows the agent; moving the object
// by hand warps the agent there.

#include <cstdint>
#include <optional>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/nav/nav_mesh.h"

namespace engine {

class NavigationSystem;
template <class T>
class ClassBuilder;

class NavMeshAgent : public Component {
public:
    // A destination off the mesh is replaced by the nearest point of the mesh; one that cannot
    // be reached leads to the nearest reachable point.
    void setDestination(Vec3 destination);
    Vec3 destination() const { return m_destination; }
    bool hasDestination() const { return m_hasDestination; }
    // Forgets the destination; the agent slows to a stop.
    void resetPath();

    float speed() const { return m_speed; }
    // Metres per second [Limit: >= 0]; 0 stops the agent at once.
    void setSpeed(float metresPerSecond);
    float acceleration() const { return m_acceleration; }
    void setAcceleration(float metresPerSecondSquared);
    float angularSpeed() const { return m_angularSpeed; }
    void setAngularSpeed(float degreesPerSecond) { m_angularSpeed = degreesPerSecond; }
    float stoppingDistance() const { return m_stoppingDistance; }
    void setStoppingDistance(float metres) { m_stoppingDistance = metres; }
    float radius() const { return m_radius; }
    float height() const { return m_height; }
    void setRadius(float metres);
    void setHeight(float metres);

    // The agent stands on the mesh and is moved by the crowd.
    bool isOnNavMesh() const { return m_crowdIndex >= 0; }
    // World velocity, metres per second.
    Vec3 velocity() const { return m_velocity; }
    // Along the path to the destination, metres; infinity while the end is not in sight.
    float remainingDistance() const { return m_remaining; }
    // Keeps the agent at least `metres` across the ground from `point` (the player's eye): after
    // each crowd step an agent inside that circle slides out along the mesh, whatever the
    // others pushed. 0 metres ends it.
    void keepAwayFrom(Vec3 point, float metres);
    float keepAwayMetres() const { return m_keepAwayMetres; }

    // Puts the agent (and its object) at the mesh point nearest `position`; false if there is
    // none near it, in which case the object is moved there and stays off the mesh.
    bool warp(Vec3 position);

    void onEnable() override;
    void onDisable() override;

    static void describe(ClassBuilder<NavMeshAgent>& c);

private:
    friend class NavigationSystem;

    float m_speed = 3.5f;            // metres per second
    float m_acceleration = 8.0f;     // metres per second squared
    float m_angularSpeed = 120.0f;   // degrees per second the object turns toward its motion
    float m_stoppingDistance = 0.0f; // metres short of the destination where it stops
    float m_radius = 0.4f;           // metres
    float m_height = 1.8f;           // metres
    float m_baseOffset = 0.0f;       // metres from the mesh up to the object's origin
    bool m_updateRotation = true;    // turn the object toward its motion
    Vec3 m_keepAwayPoint{0};
    float m_keepAwayMetres = 0;      // metres across the ground; 0: none

    NavigationSystem* m_system = nullptr;
    int m_crowdIndex = -1;
    Vec3 m_destination{0};
    Vec3 m_requested{0};       // the mesh point last asked of the crowd
    double m_requestedAt = -1; // navigation clock of the last full path request
    bool m_hasDestination = false;
    bool m_destinationDirty = false;
    bool m_arrived = false;
    bool m_reportedOffMesh = false;
    Vec3 m_writtenPosition{0}; // where the last write-back put the object
    Vec3 m_triedPosition{0};   // where placement on the mesh was last tried
    std::uint64_t m_triedMesh = 0;
    Vec3 m_velocity{0};
    float m_remaining = 0;
    // The last wide search for an off-mesh destination, kept (found or not) until the
    // destination or the mesh changes.
    Vec3 m_searchedFor{0};
    double m_searchedAt = -1;
    std::uint64_t m_searchedMesh = 0;
    std::optional<NavPoint> m_searchFound;
};

} // namespace engine
