#pragma once
// Where the jump scare's figure stands when the white flashes: straight ahead of the eye on
// its level heading, short of the first wall, turned to face the eye, feet on its own floor.

#include <optional>

#include "platform/core/math.h"

namespace game {

struct FigurePose {
    engine::Vec3 position;
    float yawDegrees; // about +y; 0 faces +z
};

// The most and least distance from the eye the figure stands at, and what it keeps from a wall.
inline constexpr float kFigureFar = 3.2f;
inline constexpr float kFigureNear = 0.6f; // right in the face when a wall is that close
inline constexpr float kFigureWallGap = 0.3f;

// `clearAhead`: how far the eye sees level ahead before something blocks it. None when the
// eye looks (nearly) straight up or down and has no heading.
std::optional<FigurePose> figureInView(engine::Vec3 eye, engine::Vec3 forward, float floorY,
                                       float clearAhead);

} // namespace game
