#include "platform/app/engine_setup.h"

#include <cstdlib>

namespace engine {

namespace {
constexpr int kHeadlessLoadFrames = 3;
}

std::filesystem::path defaultContentDir() {
    if (const char* env = std::getenv("LAB_CONTENT")) return env;
    return LAB_CONTENT_DIR;
}

std::filesystem::path defaultGeneratedDir() {
    if (const char* env = std::getenv("LAB_GENERATED")) return env;
    return LAB_GENERATED_DIR;
}

SceneManager& installEngine(World& world, const EngineConfig& config) {
    SceneManager& scenes = world.addSystem<SceneManager>(config.contentDir);
    // Headless runs replay frame for frame: a background load takes a fixed number of frames.
    if (config.headless) scenes.setSettleFrames(kHeadlessLoadFrames);
    return scenes;
}

} // namespace engine
