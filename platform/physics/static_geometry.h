#pragma once
// The level's static geometry as triangles, for the navmesh builder. Computed from component
// fields and transforms only, so it runs on objects that have not joined a world (the
// background loading thread builds the navmesh this way).

#include "platform/core/game_object.h"
#include "platform/core/math.h"

#include <vector>

namespace engine {

// Appends, in world space, the triangles of every collider under `root` (root included) that
// is enabled, not a trigger, not a character controller, has `navStatic` set, and whose
// object and parents carry no Rigidbody and are active themselves. Indices are appended into
// `triangles` (three per triangle) relative to the whole `vertices` list. Each triangle faces
// outwards: its normal is (v1 - v0) x (v2 - v0), so floors face +y.
void appendStaticGeometry(const GameObject& root, std::vector<Vec3>& vertices, std::vector<int>& triangles);

} // namespace engine
