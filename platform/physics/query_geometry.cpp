/*
 * Answers ray tests against rounded boxes and capsules in closed form, writing distance and normal
 * into a GeometryHit. Both tests first measure how far the start lies from the shape's core and
 * stop there when it is within the radius. Otherwise rayRoundedBox finds where the ray enters the
 * grown box and passes entries near an edge or corner on to rayCapsule. The quadratics rely on the
 * unit direction and leave its length out.
 */
#include "platform/physics/query_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::physics_detail {
namespace {

constexpr float kParallel = 1e-8f;

// Slab test against the box [-half, half]: entry and exit along the ray, and the axis entered.
bool slabs(Vec3 origin, Vec3 dir, Vec3 half, float& tEnter, float& tExit, int& axis) {
    tEnter = -std::numeric_limits<float>::infinity();
    tExit = std::numeric_limits<float>::infinity();
    axis = -1;
    for (int i = 0; i < 3; ++i) {
        // An axis the ray barely moves along has no usable crossing; it only decides whether the
        // origin lies between the two planes.
        if (std::abs(dir[i]) < kParallel) {
            if (origin[i] < -half[i] || origin[i] > half[i]) return false;
            continue;
        }
        const float inv = 1.0f / dir[i];
        float t0 = (-half[i] - origin[i]) * inv, t1 = (half[i] - origin[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > tEnter) {
            tEnter = t0;
            axis = i;
        }
        tExit = std::min(tExit, t1);
        if (tEnter > tExit) return false;
    }
    return tExit >= 0;
}

// Outward normal of the box surface nearest to a point inside it.
Vec3 nearestFaceNormal(Vec3 p, Vec3 half) {
    int best = 0;
    float depth = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        // Depth below the nearer face on this axis: for half (1, 2, 3) and p (0.5, 0, 0) the
        // depths are 0.5, 2 and 3, so the normal is +x.
        const float d = half[i] - std::abs(p[i]);
        if (d < depth) {
            depth = d;
            best = i;
        }
    }
    Vec3 n(0);
    n[best] = p[best] < 0 ? -1.0f : 1.0f;
    return n;
}

Vec3 corner(Vec3 half, int bits) {
    return {bits & 1 ? half.x : -half.x, bits & 2 ? half.y : -half.y, bits & 4 ? half.z : -half.z};
}

} // namespace

Vec3 closestOnSegment(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    if (len2 <= 0) return a;
    return a + ab * std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
}

bool rayCapsule(Vec3 origin, Vec3 dir, Vec3 a, Vec3 b, float radius, float maxT, GeometryHit& hit) {
    const Vec3 nearest = closestOnSegment(origin, a, b);
    const Vec3 off = origin - nearest;
    const float r2 = radius * radius;
    if (glm::dot(off, off) <= r2) {
        hit.t = 0;
        const float len = glm::length(off);
        hit.normal = len > 1e-7f ? off / len : -dir;
        return true;
    }
    float best = std::numeric_limits<float>::infinity();
    // The cylinder between the ends.
    const Vec3 ba = b - a, oa = origin - a;
    const float baba = glm::dot(ba, ba), bard = glm::dot(ba, dir), baoa = glm::dot(ba, oa);
    // Zero when the ray runs along the segment. The side wall cannot be met first then, and the
    // round ends decide alone.
    const float A = baba - bard * bard;
    if (baba > 0 && A > kParallel * baba) {
        const float B = baba * glm::dot(oa, dir) - baoa * bard;
        const float C = baba * glm::dot(oa, oa) - baoa * baoa - r2 * baba;
        const float h = B * B - A * C;
        if (h >= 0) {
            const float t = (-B - std::sqrt(h)) / A;
            // Position of the hit along the segment, where 0 is end a and baba is end b; outside
            // that span the infinite cylinder was hit beyond the capsule.
            const float y = baoa + t * bard;
            if (t >= 0 && y > 0 && y < baba) best = t;
        }
    }
    // The two round ends.
    for (const Vec3& c : {a, b}) {
        const Vec3 oc = origin - c;
        const float B = glm::dot(oc, dir), C = glm::dot(oc, oc) - r2;
        const float h = B * B - C;
        if (h < 0) continue;
        const float t = -B - std::sqrt(h);
        if (t >= 0 && t < best) best = t;
    }
    if (!(best <= maxT)) return false;
    hit.t = best;
    const Vec3 p = origin + dir * best;
    hit.normal = glm::normalize(p - closestOnSegment(p, a, b));
    return true;
}

bool rayRoundedBox(Vec3 origin, Vec3 dir, Vec3 half, float radius, float maxT, GeometryHit& hit) {
    // Starting inside: touching already.
    const Vec3 q = closestOnBox(origin, half);
    const Vec3 off = origin - q;
    const float dist2 = glm::dot(off, off);
    if (dist2 <= radius * radius) {
        hit.t = 0;
        // A start inside the bare box is its own closest point and gives no direction, so the
        // nearest face supplies the normal.
        hit.normal = dist2 > 1e-14f ? off / std::sqrt(dist2) : nearestFaceNormal(origin, half);
        return true;
    }
    float tEnter, tExit;
    int axis;
    if (!slabs(origin, dir, half + Vec3(radius), tEnter, tExit, axis) || tEnter > maxT || axis < 0)
        return false;
    // Inside the grown box but off its rounded corners: only the edges can be met.
    tEnter = std::max(tEnter, 0.0f);
    const Vec3 p = origin + dir * tEnter;
    // Each set bit is an axis on which the entry point lies past the bare box: at most one means a
    // flat face, two an edge, three a corner.
    int below = 0, above = 0;
    for (int i = 0; i < 3; ++i) {
        if (p[i] < -half[i]) below |= 1 << i;
        if (p[i] > half[i]) above |= 1 << i;
    }
    // With half (1, 1, 1), radius 0.5 and p (1.5, 1.2, 0), above is 3 and below is 0. Region 3
    // then selects the edge from corner 7 to corner 3, which runs along z.
    const int region = below | above;
    if ((region & (region - 1)) == 0) {
        // A face of the grown box.
        hit.t = tEnter;
        hit.normal = Vec3(0);
        hit.normal[axis] = dir[axis] > 0 ? -1.0f : 1.0f;
        return true;
    }
    if (region == 7) {
        // Near a corner: the three rounded edges that meet there.
        GeometryHit best;
        best.t = std::numeric_limits<float>::infinity();
        const Vec3 c = corner(half, above);
        // Flipping one bit of the corner leads to its neighbour along that axis; the nearest hit
        // of the three wins.
        for (int bit : {1, 2, 4}) {
            GeometryHit h;
            if (rayCapsule(origin, dir, c, corner(half, above ^ bit), radius, maxT, h) && h.t < best.t)
                best = h;
        }
        if (!std::isfinite(best.t)) return false;
        hit = best;
        return true;
    }
    // Near an edge: the rounded edge along the free axis.
    return rayCapsule(origin, dir, corner(half, below ^ 7), corner(half, above), radius, maxT, hit);
}

} // namespace engine::physics_detail
