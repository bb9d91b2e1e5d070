#pragma once
// NavigationSystem: the current navigation mesh and the Detour crowd of every agent on it.
// Runs in the animation phase, so agents move after the frame hooks and routines that set
// their destinations and before the animators run.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/system.h"

class dtCrowd;

namespace engine {

class NavMesh;
class NavMeshAgent;
class NavMeshObstacle;
class SceneManager;
struct BuiltScene;

class NavigationSystem : public System {
public:
    NavigationSystem();
    ~NavigationSystem() override;

    static NavigationSystem* of(World& world);

    // The mesh agents walk on; a later surface replaces an earlier one until it is withdrawn.
    // `owner` identifies the surface, so only it can withdraw its mesh.
    void setNavMesh(const void* owner, std::shared_ptr<NavMesh> mesh);
    void removeNavMesh(const void* owner);
    const NavMesh* navMesh() const { return m_mesh.get(); }
    int agentsOnMesh() const;

    void animate(float frameTime) override;

private:
    friend class NavMeshAgent;
    friend class NavMeshObstacle;
    struct Saved;

    void addAgent(NavMeshAgent& agent);
    void removeAgent(NavMeshAgent& agent);
    bool place(NavMeshAgent& agent);
    void unplace(NavMeshAgent& agent);
    void pushParameters(NavMeshAgent& agent);
    void applyDestination(NavMeshAgent& agent);
    void writeBack(NavMeshAgent& agent, float frameTime);
    void keepAway(NavMeshAgent& agent);
    void use(const void* owner, std::shared_ptr<NavMesh> mesh);
    void makeCrowd(int capacity);
    bool growCrowd();
    void reportOffMesh(NavMeshAgent& agent, const char* why);
    void addObstacle(NavMeshObstacle& obstacle);
    void removeObstacle(NavMeshObstacle& obstacle);
    // Shuts or opens the ground of each obstacle as it stands now.
    void updateObstacles();

    std::vector<std::pair<const void*, std::shared_ptr<NavMesh>>> m_surfaces; // latest last
    std::shared_ptr<NavMesh> m_mesh;
    const void* m_owner = nullptr;
    std::uint64_t m_meshSerial = 1; // bumps with each mesh; agents remember the one they tried
    dtCrowd* m_crowd = nullptr;
    int m_capacity = 0;
    std::vector<NavMeshAgent*> m_agents;
    std::vector<NavMeshAgent*> m_slots; // crowd index -> agent
    std::vector<NavMeshObstacle*> m_obstacles;
    double m_clock = 0;                 // seconds of game time this system has run
    int m_wideSearchesLeft = 0;         // this frame's off-mesh destination searches
};

// The build step: finds the scene's NavMeshSurface among freshly built objects, gathers the
// scene's static collider geometry and builds the surface's mesh. Safe on the loading thread.
void buildSceneNavMesh(BuiltScene& scene);

// Adds the navigation service to a world and the navmesh build step to its scene loads.
void installNavigation(World& world, SceneManager& scenes);

} // namespace engine
