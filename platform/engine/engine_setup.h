#pragma once
// Puts the engine's services into a world: the one place that decides which systems a run has
// and in which order they take part in the frame. The game, the tests and the benchmarks all
// build their worlds through it.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/engine/command_line.h"
#include "platform/scene/scene_manager.h"

namespace engine {

struct EngineConfig {
    std::filesystem::path contentDir;   // scenes.json and the scene files
    std::filesystem::path generatedDir; // content made by the build (sounds, textures)
    bool headless = true;               // no window, no sound card
    // Headless: keep a record of what would have played (the last 100,000 events, about
    // 12 MB once full), for tests to read; the program itself reads none.
    bool recordAudio = true;
    AppOptions options;                 // the command line, for the services that read it
};

// The content folders of this run (platform/services/data_paths.h), or what LAB_CONTENT and
// LAB_GENERATED name.
std::filesystem::path defaultContentDir();
std::filesystem::path defaultGeneratedDir();

SceneManager& installEngine(World& world, const EngineConfig& config);

// Extra set-up of every world a run makes, after the engine's (the game's tools add themselves
// here: the autoplay bot). A setup that fails logs why and ends the run with exit code 65.
using WorldSetup = std::function<bool(World&, const EngineConfig&, std::vector<std::string>& errors)>;
void addWorldSetup(WorldSetup setup);

} // namespace engine
