#pragma once
// Puts the autoplay bot into a run that asked for it (--autoplay), with the route of the
// content folder (autoplay/chapter_one.json).

#include "platform/engine/engine_setup.h"

namespace autoplay {

// False (and errors) when the route cannot be read; the run should not start then.
bool install(engine::World& world, const engine::EngineConfig& config, std::vector<std::string>& errors);

} // namespace autoplay
