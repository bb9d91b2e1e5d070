#pragma once
// A navigation mesh: the walkable surface of a level as Detour polygons, built by Recast from
// triangles (platform/nav/nav_mesh_builder.h). Queries here are for the main thread; the crowd
// of agents lives in NavigationSystem.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/math.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace engine {

// A point on the mesh and the polygon it lies in (a Detour polygon reference).
struct NavPoint {
    Vec3 position{0};
    std::uint64_t polygon = 0;
};

// What the wide searches of nearestAnywhere have cost (tests and benchmarks).
struct NavSearchStats {
    std::uint64_t wideSearches = 0;     // calls the small box around the point did not answer
    std::uint64_t boxes = 0;            // Detour polygon queries they made
    std::uint64_t polygonsExamined = 0; // polygons those queries measured
    float widestBox = 0;                // metres: the largest half extent any box had
};

// Polygon flags. Every walkable polygon has kWalkableFlag; the crowd leaves out polygons that
// also have kBlockedFlag (under an obstacle in place), while direct queries take them.
constexpr unsigned short kWalkableFlag = 1;
constexpr unsigned short kBlockedFlag = 2;
// Areas: each obstacle's polygons form an area of their own, from kFirstObstacleArea on.
constexpr unsigned char kFirstObstacleArea = 1;
constexpr int kMaxObstacles = 62; // Recast's plain walkable area is 63
constexpr unsigned char obstacleArea(std::size_t index) { return (unsigned char)(kFirstObstacleArea + index); }

class NavMesh {
public:
    // Takes ownership of a Detour mesh (made by buildNavMesh).
    explicit NavMesh(dtNavMesh* mesh);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    dtNavMesh& detour() const { return *m_mesh; }
    // The mesh's own query object, for main-thread work (the crowd's path slides).
    dtNavMeshQuery& query() const { return *m_query; }
    int polygonCount() const { return m_polygons; }
    Vec3 boundsMin() const { return m_min; }
    Vec3 boundsMax() const { return m_max; }

    // The point of the mesh nearest to `point` within `halfExtents` (metres per axis), or none.
    std::optional<Vec3> nearestPoint(Vec3 point, Vec3 halfExtents = {2, 4, 2}) const;
    std::optional<NavPoint> nearest(Vec3 point, Vec3 halfExtents = {2, 4, 2}) const;
    // Like nearest, searching ever wider boxes until the whole mesh is covered. However far the
    // point, a search costs at most a few queries of the mesh's own bounds.
    std::optional<NavPoint> nearestAnywhere(Vec3 point) const;
    const NavSearchStats& searchStats() const { return m_stats; }
    // Corner points of the shortest walkable path (start and end included); empty when either
    // end is off the mesh. When `to` cannot be reached the path ends at the nearest reachable
    // point.
    std::vector<Vec3> findPath(Vec3 from, Vec3 to) const;
    // Whether the straight line from `from` (taken to its nearest mesh point) to `to` stays on
    // the mesh: an agent can walk it without meeting a wall or anything baked in.
    bool straightWalkable(Vec3 from, Vec3 to) const;

    // Shuts the polygons of an obstacle's area to the crowd, or opens them again.
    void setAreaBlocked(unsigned char area, bool blocked);
    // Polygons of an area (tests).
    int polygonsInArea(unsigned char area) const;

private:
    // False for a point no query can use (NaN, infinite, beyond any level); the first such point
    // a mesh is given is logged.
    bool usable(Vec3 point, const char* query) const;

    dtNavMesh* m_mesh;
    dtNavMeshQuery* m_query;
    int m_polygons = 0;
    std::vector<std::vector<std::uint64_t>> m_areaPolygons; // by area: Detour polygon references
    Vec3 m_min{0}, m_max{0};
    mutable bool m_reportedWildPoint = false;
    mutable NavSearchStats m_stats;
};

} // namespace engine
