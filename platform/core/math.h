#pragma once
// Maths types of the engine. World axes: x right, y up, z forward (left-handed, as the renderer
// draws it). Angles in scene data and in the game are degrees; glm works in radians.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};

// Rotation from Euler angles in degrees, applied z, then x, then y (roll, pitch, yaw).
Quat quatFromEuler(Vec3 degrees);
// Inverse of quatFromEuler, degrees in [0, 360).
Vec3 eulerFromQuat(Quat q);
// Rotation that looks along `forward` with `up` as up; identity for a zero direction.
Quat lookRotation(Vec3 forward, Vec3 up = kUp);
// Spherical interpolation with t clamped to 0..1.
Quat slerpClamped(Quat from, Quat to, float t);

} // namespace engine
