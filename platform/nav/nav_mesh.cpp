#include "platform/nav/nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace engine {

namespace {
// Size of Detour's node pool for a path search; a search that runs out of nodes yields a partial
// path.
constexpr int kQueryNodes = 2048;
constexpr float kMaxQueryCoordinate = 1e7f; // metres: farther than any level reaches
constexpr int kMaxPathPolys = 512;
} // namespace

NavMesh::NavMesh(dtNavMesh* mesh) : m_mesh(mesh), m_query(dtAllocNavMeshQuery()) {
    m_query->init(m_mesh, kQueryNodes);
    // Through a const reference, since Detour's non-const getTile is private.
    const dtNavMesh& nav = *m_mesh;
    bool first = true;
    for (int i = 0; i < nav.getMaxTiles(); ++i) {
        const dtMeshTile* tile = nav.getTile(i);
        // Tile slots without a header are unused.
        if (!tile || !tile->header) continue;
        m_polygons += tile->header->polyCount;
        const Vec3 lo(tile->header->bmin[0], tile->header->bmin[1], tile->header->bmin[2]);
        const Vec3 hi(tile->header->bmax[0], tile->header->bmax[1], tile->header->bmax[2]);
        // The first tile replaces the zero defaults, which would otherwise stretch the bounds to
        // the world origin.
        m_min = first ? lo : glm::min(m_min, lo);
        m_max = first ? hi : glm::max(m_max, hi);
        first = false;
        const dtPolyRef base = nav.getPolyRefBase(tile);
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const unsigned char area = tile->polys[p].getArea();
            if (area >= m_areaPolygons.size()) m_areaPolygons.resize(std::size_t(area) + 1);
            // The base reference has polygon index 0 in its low bits, so OR-ing in p gives the
            // full reference.
            m_areaPolygons[area].push_back(base | dtPolyRef(p));
        }
    }
}

void NavMesh::setAreaBlocked(unsigned char area, bool blocked) {
    if (area >= m_areaPolygons.size()) return;
    // Overwrites the whole flag word: 3 when blocked, 1 when open. The walkable bit stays, so a
    // default dtQueryFilter still accepts the polygon.
    const unsigned short flags = blocked ? kWalkableFlag | kBlockedFlag : kWalkableFlag;
    for (std::uint64_t ref : m_areaPolygons[area]) m_mesh->setPolyFlags(dtPolyRef(ref), flags);
}

int NavMesh::polygonsInArea(unsigned char area) const {
    return area < m_areaPolygons.size() ? int(m_areaPolygons[area].size()) : 0;
}

NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(m_query);
    dtFreeNavMesh(m_mesh);
}

bool NavMesh::usable(Vec3 point, const char* query) const {
    // Phrased as "within the limit" so that NaN, which fails the comparison, is turned away too.
    if (glm::all(glm::lessThanEqual(glm::abs(point), Vec3(kMaxQueryCoordinate)))) return true;
    if (!m_reportedWildPoint)
        log::error("navigation: ", query, " was asked about the point (", point.x, ", ", point.y, ", ", point.z,
                   "), out of any level's reach; such queries find nothing");
    m_reportedWildPoint = true;
    return false;
}

std::optional<NavPoint> NavMesh::nearest(Vec3 point, Vec3 halfExtents) const {
    if (!usable(point, "a nearest-point search") || !usable(halfExtents, "a nearest-point search")) return std::nullopt;
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    float found[3];
    // A search can succeed and still find nothing; ref is then 0.
    if (dtStatusFailed(m_query->findNearestPoly(&point.x, &halfExtents.x, &filter, &ref, found)) || !ref)
        return std::nullopt;
    return NavPoint{Vec3(found[0], found[1], found[2]), ref};
}

std::optional<Vec3> NavMesh::nearestPoint(Vec3 point, Vec3 halfExtents) const {
    if (auto p = nearest(point, halfExtents)) return p->position;
    return std::nullopt;
}

namespace {

// Keeps the polygon whose closest point is nearest the asked point; the measure is Detour's
// own (over a polygon only the height beyond the climb counts).
class NearestToPoint : public dtPolyQuery {
public:
    NearestToPoint(const dtNavMeshQuery& query, Vec3 point) : m_query(query), m_point(point) {}
    void process(const dtMeshTile* tile, dtPoly**, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float closest[3];
            bool over = false;
            m_query.closestPointOnPoly(refs[i], &m_point.x, closest, &over);
            const Vec3 c(closest[0], closest[1], closest[2]);
            // Doubles: squared distances of a far point lose whole metres in a float.
            double d = 0;
            if (over) {
                const double above = std::abs(double(m_point.y) - c.y) - tile->header->walkableClimb;
                d = above > 0 ? above * above : 0.0;
            } else {
                const glm::dvec3 diff = glm::dvec3(m_point) - glm::dvec3(c);
                d = glm::dot(diff, diff);
            }
            if (!m_found || d < m_best) {
                m_found = NavPoint{c, refs[i]};
                m_best = d;
            }
        }
        m_examined += count;
    }
    std::optional<NavPoint> m_found;
    int m_examined = 0;

private:
    const dtNavMeshQuery& m_query;
    Vec3 m_point;
    double m_best = 0;
};

} // namespace

std::optional<NavPoint> NavMesh::nearestAnywhere(Vec3 point) const {
    if (!usable(point, "a nearest-point search")) return std::nullopt;
    if (auto p = nearest(point)) return p;
    ++m_stats.wideSearches;
    // A point beyond the mesh's bounds is brought to them first, so the work is the mesh's
    // size and never the distance (Detour walks every tile cell a box covers, mesh or not);
    // from far away every point of the near edge is as near to a float's precision, and the
    // one straight towards the point is the one meant.
    const Vec3 lo = m_min - 1.0f, hi = m_max + 1.0f;
    const Vec3 from = glm::clamp(point, lo, hi);
    const Vec3 reach = glm::max(from - lo, hi - from);
    dtQueryFilter filter;
    for (Vec3 extents(8, 16, 8);; extents *= 4.0f) {
        const Vec3 boxLo = glm::max(from - extents, lo), boxHi = glm::min(from + extents, hi);
        const Vec3 centre = (boxLo + boxHi) * 0.5f, half = (boxHi - boxLo) * 0.5f;
        NearestToPoint nearestTo(*m_query, from);
        ++m_stats.boxes;
        m_query->queryPolygons(&centre.x, &half.x, &filter, &nearestTo);
        m_stats.polygonsExamined += std::uint64_t(nearestTo.m_examined);
        m_stats.widestBox = std::max(m_stats.widestBox, std::max({half.x, half.y, half.z}));
        if (nearestTo.m_found) return nearestTo.m_found;
        if (glm::all(glm::greaterThan(extents, reach))) return std::nullopt;
    }
}

std::vector<Vec3> NavMesh::findPath(Vec3 from, Vec3 to) const {
    // The start must have mesh within the default box, while the goal is searched for in growing
    // boxes.
    const auto startPoint = nearest(from);
    if (!startPoint) return {};
    const auto startRef = dtPolyRef(startPoint->polygon);
    const float* start = &startPoint->position.x;
    dtQueryFilter filter;
    auto endPoint = nearestAnywhere(to);
    if (!endPoint) return {};
    const auto endRef = dtPolyRef(endPoint->polygon);
    float end[3] = {endPoint->position.x, endPoint->position.y, endPoint->position.z};
    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int count = 0;
    m_query->findPath(startRef, endRef, start, end, &filter, polys.data(), &count, kMaxPathPolys);
    if (count == 0) return {};
    // A partial path ends in the polygon nearest the goal: aim at the goal's closest point in it.
    float target[3] = {end[0], end[1], end[2]};
    if (polys[std::size_t(count - 1)] != endRef)
        m_query->closestPointOnPoly(polys[std::size_t(count - 1)], end, target, nullptr);
    std::vector<float> corners(std::size_t(kMaxPathPolys) * 3);
    int cornerCount = 0;
    m_query->findStraightPath(start, target, polys.data(), count, corners.data(), nullptr, nullptr, &cornerCount,
                              kMaxPathPolys);
    std::vector<Vec3> out;
    out.reserve(std::size_t(cornerCount));
    for (int i = 0; i < cornerCount; ++i)
        out.emplace_back(corners[std::size_t(3 * i)], corners[std::size_t(3 * i + 1)], corners[std::size_t(3 * i + 2)]);
    return out;
}

bool NavMesh::straightWalkable(Vec3 from, Vec3 to) const {
    const auto start = nearest(from);
    if (!start || !usable(to, "a walkability test")) return false;
    dtQueryFilter filter;
    float hit = 0;
    float normal[3];
    int visited = 0;
    dtPolyRef polys[kMaxPathPolys];
    // The end is not snapped to the mesh, and Detour's raycast ignores its height.
    const dtStatus status = m_query->raycast(dtPolyRef(start->polygon), &start->position.x, &to.x, &filter, &hit,
                                             normal, polys, &visited, kMaxPathPolys);
    // Detour reports a line that reaches its end with a hit parameter of FLT_MAX.
    return dtStatusSucceed(status) && hit > 1.0f;
}

} // namespace engine
