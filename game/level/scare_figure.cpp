/*
 * Works out the figure's position and yaw from the eye's view by plain arithmetic, without
 * touching the scene.
 */
#include "game/level/scare_figure.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace game {

std::optional<FigurePose> figureInView(engine::Vec3 eye, engine::Vec3 forward, float floorY,
                                       float clearAhead) {
    engine::Vec3 heading(forward.x, 0, forward.z);
    const float length = glm::length(heading);
    // For a unit forward vector, 0.2 rules out views within about 11.5 degrees of vertical.
    if (!(length > 0.2f)) return std::nullopt;
    heading /= length;
    // A wall 2 m ahead gives 1.7 m; one at 0.5 m gives 0.2, raised to 0.6.
    const float distance = std::clamp(clearAhead - kFigureWallGap, kFigureNear, kFigureFar);
    const engine::Vec3 at = eye + heading * distance;
    // The negated heading points back at the eye: looking along -z gives yaw 0, looking along +x
    // gives -90.
    return FigurePose{{at.x, floorY, at.z}, glm::degrees(std::atan2(-heading.x, -heading.z))};
}

} // namespace game
