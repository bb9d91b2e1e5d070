#pragma once
// Geometry shared by the navigation tests: two rooms side by side, split by a wall with one
// doorway near its north end.
//
//   z = +5 +-----------+-----------+
//          |  west     |   east    |
//          |  room     D   room    |    D: doorway, z 2.5 .. 4.5 in the wall at x = 0
//          |           |           |
//   z = -5 +-----------+-----------+
//        x = -10      x = 0       x = 10

#include "platform/nav/nav_mesh_builder.h"

namespace nav_fixtures {

inline constexpr float kDoorwayLow = 2.5f;  // z of the doorway's south jamb
inline constexpr float kDoorwayHigh = 4.5f; // z of its north jamb

inline engine::NavGeometry twoRooms() {
    using engine::Vec3;
    engine::NavGeometry g;
    g.addBox({0, -0.25f, 0}, {20, 0.5f, 10});                 // floor, top at y = 0
    g.addBox({0, 1.5f, -5.25f}, {20.5f, 3, 0.5f});            // south wall
    g.addBox({0, 1.5f, 5.25f}, {20.5f, 3, 0.5f});             // north wall
    g.addBox({-10.25f, 1.5f, 0}, {0.5f, 3, 10});              // west wall
    g.addBox({10.25f, 1.5f, 0}, {0.5f, 3, 10});               // east wall
    const float southLength = kDoorwayLow + 5;                // from z = -5 to the doorway
    g.addBox({0, 1.5f, -5 + southLength / 2}, {0.4f, 3, southLength});
    const float northLength = 5 - kDoorwayHigh;
    g.addBox({0, 1.5f, 5 - northLength / 2}, {0.4f, 3, northLength});
    return g;
}

} // namespace nav_fixtures
