#pragma once
// What the bot sees of the player: where the body stands and faces, where the camera looks,
// and whether control is in the player's hands. Read from the world as a person reads the
// screen; nothing here changes the game.

#include <optional>
#include <string>

#include "platform/core/math.h"

namespace engine {
class GameObject;
class World;
} // namespace engine

namespace autoplay {

struct BodyView {
    engine::Vec3 position{0};     // the player object's position
    engine::Vec3 forward{0, 0, 1}; // flat, unit
    engine::Vec3 eye{0};          // the camera's position
    engine::Vec3 look{0, 0, 1};   // the camera's forward
};

std::optional<BodyView> viewBody(engine::World& world);
// The player's first-person controller is enabled.
bool inControl(engine::World& world);
// An active object of that name, or null.
engine::GameObject* findObject(engine::World& world, const std::string& name);

// Signed yaw in degrees from `from` to `to` about +y (positive turns right), both flattened.
float yawBetween(engine::Vec3 from, engine::Vec3 to);
// Signed pitch in degrees from `from` to `to` (positive looks up).
float pitchBetween(engine::Vec3 from, engine::Vec3 to);

} // namespace autoplay
