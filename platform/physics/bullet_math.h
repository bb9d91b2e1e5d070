#pragma once
// Conversions between the engine's vectors and Bullet's, for the physics module's own files.

#include <btBulletDynamicsCommon.h>

#include "platform/core/math.h"

namespace engine::physics_detail {

inline btVector3 bt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 vec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

} // namespace engine::physics_detail
