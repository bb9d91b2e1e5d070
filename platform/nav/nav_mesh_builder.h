#pragma once
// Building a navigation mesh from triangles with Recast: the level's static geometry in, a
// Detour mesh out. Safe on the background loading thread; nothing here touches a world.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace engine {

class NavMesh;

struct NavMeshSettings {
    float agentRadius = 0.4f;  // metres the walkable area keeps from walls [Limit: >= 0]
    float agentHeight = 1.8f;  // metres of headroom an agent needs [Limit: > 0]
    float maxClimb = 0.4f;     // metres: the highest step an agent walks up [Limit: >= 0]
    float maxSlope = 45.0f;    // degrees: the steepest walkable slope [Limit: 0..89]
    float cellSize = 0.2f;     // metres: horizontal voxel size [Limit: > 0]
    float cellHeight = 0.05f;  // metres: vertical voxel size; surfaces sit up to this high [Limit: > 0]
};

// Triangles in world space: three indices into `vertices` per triangle. The winding does not
// matter: surfaces that face up or down count as floors, as boxes seen from either side do.
struct NavGeometry {
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    // Boxes whose ground becomes an area of its own, kFirstObstacleArea + index: the eight
    // corners of each, world space, already grown by the agent radius (see addObstacle).
    std::vector<std::array<Vec3, 8>> obstacles;

    // An obstacle box: centre and half extents along three world axes (rotated and scaled); the
    // axes that lie more flat than upright grow by `grow` metres, the reach of an agent.
    // Returns the area its ground will have.
    unsigned char addObstacle(Vec3 centre, const std::array<Vec3, 3>& halfAxes, float grow);

    void addBox(Vec3 centre, Vec3 size);
    void addQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d);
};

struct NavMeshBuildResult {
    std::shared_ptr<NavMesh> mesh; // null on failure
    std::string error;             // why there is no mesh
};

NavMeshBuildResult buildNavMesh(const NavGeometry& geometry, const NavMeshSettings& settings);

} // namespace engine
