#pragma once
// The six planes of a view-projection's clip volume, for culling bounding spheres.

#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/core/math.h"

namespace engine {

struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        // Gribb and Hartmann: each plane is a sum or difference of rows of the matrix.
        const Vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
        const Vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
        const Vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
        const Vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
        planes[0] = r3 + r0;
        planes[1] = r3 - r0;
        planes[2] = r3 + r1;
        planes[3] = r3 - r1;
        planes[4] = r3 + r2;
        planes[5] = r3 - r2;
        for (auto& p : planes) p /= std::max(glm::length(Vec3(p)), 1e-12f);
    }
    bool sees(Vec3 centre, float radius) const {
        for (const auto& p : planes)
            if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
        return true;
    }
};

} // namespace engine
