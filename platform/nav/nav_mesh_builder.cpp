/*
 * Turns level triangles and obstacle boxes into a Detour navigation mesh. Callers fill a
 * NavGeometry, and buildNavMesh runs it through Recast: triangles become a voxel height field,
 * then regions, contours and polygons, which Detour packs into a single tile. Later stages read
 * what earlier ones made, so their order is fixed, and a stage that fails ends the build with a
 * message in place of a mesh. Obstacle ground stays walkable but gets an area of its own, so
 * NavMesh can block it later without a rebuild.
 */
#include "platform/nav/nav_mesh_builder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/nav/nav_mesh.h"

namespace engine {

namespace {

// Recast's grid is one tile; beyond this many cells a side the level needs a coarser cell size.
constexpr int kMaxGridCells = 4096;

// Lets unique_ptr release Recast objects with their own free functions, on early returns too.
template <class T, void (*Free)(T*)>
struct RecastDeleter {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RecastDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield, RecastDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, RecastDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RecastDeleter<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail = std::unique_ptr<rcPolyMeshDetail, RecastDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

NavMeshBuildResult fail(std::string why) { return {nullptr, std::move(why)}; }

// The ground an obstacle closes: its corners seen from above, as a convex outline (x, y, z
// floats for Recast).
std::vector<float> footprint(const std::array<Vec3, 8>& corners) {
    // Seen from above, so Vec2's y holds the world's z.
    std::array<Vec2, 8> p;
    for (std::size_t i = 0; i < 8; ++i) p[i] = {corners[i].x, corners[i].z};
    std::sort(p.begin(), p.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Vec2> hull; // Andrew's monotone chain
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t start = hull.size();
        for (std::size_t k = 0; k < 8; ++k) {
            const Vec2 q = pass == 0 ? p[k] : p[7 - k];
            // Popping on a zero turn also removes repeated and in-line points: an upright box
            // gives four spots twice over, and four points remain.
            while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), q) <= 0)
                hull.pop_back();
            hull.push_back(q);
        }
        // The last point of each pass is the first of the other.
        hull.pop_back();
    }
    std::vector<float> out;
    for (Vec2 q : hull) out.insert(out.end(), {q.x, 0.0f, q.y});
    return out;
}

std::string checkSettings(const NavMeshSettings& s) {
    // Written as !(x > 0) so that NaN is refused as well.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0)) return "the cell size and cell height must be above 0";
    if (!(s.agentHeight > 0)) return "the agent height must be above 0";
    if (s.agentRadius < 0 || s.maxClimb < 0) return "the agent radius and maximum climb cannot be negative";
    if (!(s.maxSlope >= 0 && s.maxSlope < 90)) return "the maximum slope must be 0 to 89 degrees";
    return {};
}

} // namespace

// Corners go round the outline, and the quad is split along a-c. With 4 vertices already stored
// the triangles are 4, 5, 6 and 4, 6, 7.
void NavGeometry::addQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    const int base = int(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void NavGeometry::addBox(Vec3 centre, Vec3 size) {
    const Vec3 h = size * 0.5f;
    const int base = int(vertices.size());
    for (int i = 0; i < 8; ++i)
        vertices.push_back(centre + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    // Corner i has x from bit 0, y from bit 1, z from bit 2.
    const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : faces)
        triangles.insert(triangles.end(),
                         {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
}

unsigned char NavGeometry::addObstacle(Vec3 centre, const std::array<Vec3, 3>& halfAxes, float grow) {
    std::array<Vec3, 3> axes = halfAxes;
    for (Vec3& a : axes) {
        const float length = glm::length(a);
        // Only axes less than about 44 degrees from level grow, so an upright obstacle widens
        // without getting taller: (2, 0, 0) with grow 0.5 becomes (2.5, 0, 0). The length test
        // avoids dividing by zero on a flat box.
        if (length > 0 && std::abs(a.y) < 0.7f * length) a += a / length * grow;
    }
    std::array<Vec3, 8> corners;
    for (int i = 0; i < 8; ++i)
        corners[std::size_t(i)] = centre + axes[0] * (i & 1 ? 1.0f : -1.0f) + axes[1] * (i & 2 ? 1.0f : -1.0f) +
                                  axes[2] * (i & 4 ? 1.0f : -1.0f);
    obstacles.push_back(corners);
    return obstacleArea(obstacles.size() - 1);
}

NavMeshBuildResult buildNavMesh(const NavGeometry& geometry, const NavMeshSettings& s) {
    if (std::string bad = checkSettings(s); !bad.empty()) return fail(bad);
    const int vertexCount = int(geometry.vertices.size());
    const int triangleCount = int(geometry.triangles.size() / 3);
    if (triangleCount == 0 || vertexCount < 3) return fail("there is no static geometry to build it from");
    if (geometry.triangles.size() % 3 != 0) return fail("the triangle list is not a multiple of three indices");
    // Recast reads vertices by index without a bounds check, so a bad index must be caught here.
    for (int index : geometry.triangles)
        if (index < 0 || index >= vertexCount)
            return fail("a triangle names vertex " + std::to_string(index) + " of " + std::to_string(vertexCount));

    // Recast takes flat floats, so Vec3 must have no padding.
    const float* verts = &geometry.vertices[0].x;
    static_assert(sizeof(Vec3) == 3 * sizeof(float));
    const int* tris = geometry.triangles.data();

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    // Height and radius round up and climb rounds down, which errs on the side of too little room.
    // With 0.25 m cells both ways, height 1.8 gives 8, climb 0.4 gives 1 and radius 0.4 gives 2.
    // Recast needs a height of at least 3.
    cfg.walkableHeight = std::max(3, int(std::ceil(s.agentHeight / s.cellHeight)));
    cfg.walkableClimb = int(std::floor(s.maxClimb / s.cellHeight));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = int(12.0f / s.cellSize);
    cfg.maxSimplificationError = 1.3f;
    // Counted in cells: at 0.25 m an isolated region under 4 square metres is dropped, and one
    // under 25 is merged into a neighbour where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = s.cellSize * 6;
    cfg.detailSampleMaxError = s.cellHeight;
    rcCalcBounds(verts, vertexCount, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width > kMaxGridCells || cfg.height > kMaxGridCells)
        return fail("the level is " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                    " cells; raise the cell size to stay within " + std::to_string(kMaxGridCells));
    // Recast rounds to the nearest cell, so a level narrower than half a cell would come out as 0.
    cfg.width = std::max(cfg.width, 1);
    cfg.height = std::max(cfg.height, 1);

    rcContext ctx(false);
    Heightfield solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("out of memory for the height field");

    // Walkable by the upward part of the normal, whichever way the triangle winds.
    std::vector<unsigned char> areas(std::size_t(triangleCount), RC_NULL_AREA);
    // At 45 degrees this is about 0.707; a level floor scores 1 and a wall 0. Steeper triangles
    // keep RC_NULL_AREA but are still rasterised, so they go on blocking the way.
    const float minUp = std::cos(glm::radians(s.maxSlope));
    for (int t = 0; t < triangleCount; ++t) {
        const Vec3& a = geometry.vertices[std::size_t(tris[3 * t])];
        const Vec3& b = geometry.vertices[std::size_t(tris[3 * t + 1])];
        const Vec3& c = geometry.vertices[std::size_t(tris[3 * t + 2])];
        const Vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        if (len > 0 && std::abs(n.y) / len > minUp) areas[std::size_t(t)] = RC_WALKABLE_AREA;
    }
    if (!rcRasterizeTriangles(&ctx, verts, vertexCount, tris, areas.data(), triangleCount, *solid, cfg.walkableClimb))
        return fail("the triangles could not be rasterised");

    // This filter makes low steps such as kerbs walkable again and would undo the ledge filter, so
    // it runs first. The other two remove spans beside drops higher than the climb and spans
    // without headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactHeightfield compact(rcAllocCompactHeightfield());
    if (!compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *compact))
        return fail("out of memory for the compact height field");
    solid.reset();
    // Pulls the walkable area in from walls and edges, leaving room for the agent's body when its
    // centre follows a path. Obstacles keep their ground here; their margin comes from `grow` in
    // addObstacle.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *compact)) return fail("the walkable area could not be eroded");
    // Obstacle areas run from 1 to 62, just below Recast's 63; obstacles past the 62nd are not
    // marked.
    const std::size_t obstacles = std::min(geometry.obstacles.size(), std::size_t(kMaxObstacles));
    for (std::size_t i = 0; i < obstacles; ++i) {
        const std::array<Vec3, 8>& box = geometry.obstacles[i];
        float low = box[0].y, high = box[0].y;
        for (const Vec3& c : box) {
            low = std::min(low, c.y);
            high = std::max(high, c.y);
        }
        const std::vector<float> outline = footprint(box);
        // The band reaches one climb below the box to catch the ground under a slightly raised
        // one: a box from 0.5 to 2 with climb 0.4 marks 0.1 to 2. Unwalkable ground stays so, and
        // where boxes overlap the later one wins.
        rcMarkConvexPolyArea(&ctx, outline.data(), int(outline.size() / 3), low - s.maxClimb, high,
                             obstacleArea(i), *compact);
    }
    // rcBuildRegions needs this field. Regions do not span two areas, which is what gives an
    // obstacle polygons of its own.
    if (!rcBuildDistanceField(&ctx, *compact)) return fail("the distance field could not be built");
    if (!rcBuildRegions(&ctx, *compact, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("the walkable regions could not be built");

    ContourSet contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return fail("the region contours could not be built");
    if (contours->nconts == 0) return fail("no surface is walkable for an agent of this size");

    PolyMesh polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys))
        return fail("the polygon mesh could not be built");
    PolyMeshDetail detail(rcAllocPolyMeshDetail());
    if (!detail ||
        !rcBuildPolyMeshDetail(&ctx, *polys, *compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
        return fail("the detail mesh could not be built");
    if (polys->npolys == 0) return fail("no surface is walkable for an agent of this size");
    // Detour's vertex indices are 16 bits wide.
    if (polys->nverts >= 0xffff) return fail("the mesh has too many vertices for one tile");

    // Recast leaves the flags at 0, and Detour's default filter skips polygons with no flag set.
    for (int i = 0; i < polys->npolys; ++i)
        polys->flags[i] = polys->areas[i] != RC_NULL_AREA ? kWalkableFlag : 0;

    dtNavMeshCreateParams params{};
    // Borrowed pointers: polys and detail must live until dtCreateNavMeshData has copied from
    // them.
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.maxClimb;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("Detour could not make the mesh data");
    dtNavMesh* mesh = dtAllocNavMesh();
    if (!mesh) {
        dtFree(data);
        return fail("out of memory for the navigation mesh");
    }
    // With DT_TILE_FREE_DATA the mesh owns the data once loaded; on failure it does not, so both
    // are freed here.
    if (dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        dtFreeNavMesh(mesh);
        return fail("Detour could not load the mesh data");
    }
    return {std::make_shared<NavMesh>(mesh), {}};
}

} // namespace engine
