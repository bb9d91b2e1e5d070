#pragma once
// Project-wide physics settings, read from `physics.json` in the content folder when it is
// there: { "gravity": [0, -9.81, 0], "queriesHitTriggers": false }.

#include "platform/core/math.h"

#include <filesystem>

namespace engine {

struct PhysicsSettings {
    Vec3 gravity{0, -9.81f, 0}; // metres per second squared
    // Whether ray and sphere casts that do not say otherwise stop at trigger volumes.
    bool queriesHitTriggers = false;
};

// Defaults when the file is absent; a malformed file is logged (file and line) and its bad
// entries keep their defaults.
PhysicsSettings readPhysicsSettings(const std::filesystem::path& contentDir);

} // namespace engine
