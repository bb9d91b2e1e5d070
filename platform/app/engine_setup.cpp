#include "platform/app/engine_setup.h"

#include <cstdlib>

namespace engine {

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
    return scenes;
}

} // namespace engine
