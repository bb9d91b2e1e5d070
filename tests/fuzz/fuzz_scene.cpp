// One scene file, read and built with the game's real component classes, templates and assets:
// any bytes either build or give errors, and a scene with errors makes nothing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/log.h"
#include "platform/engine/engine_setup.h"
#include "platform/scene/scene_file.h"

namespace {

engine::SceneManager& scenes() {
    static engine::World* world = [] {
        engine::log::setSink([](engine::log::Level, std::string_view) {});
        auto* w = new engine::World(); // lives for the whole run, as the game's does
        engine::EngineConfig config;
        config.contentDir = LAB_FUZZ_CONTENT_DIR;
        config.generatedDir = engine::defaultGeneratedDir();
        engine::installEngine(*w, config);
        return w;
    }();
    return engine::SceneManager::of(*world);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::SceneManager& manager = scenes();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<engine::LoadError> errors;
    auto file = engine::SceneFile::parse("fuzz.scene.json", text, errors,
                                         std::filesystem::path(LAB_FUZZ_CONTENT_DIR) / "templates");
    if (!file) return errors.empty() ? (std::abort(), 0) : 0;
    engine::BuildOptions options;
    options.assets = &manager.assets();
    auto built = engine::buildScene(file, options, errors);
    // Every problem is reported, and a scene with one is never half-built.
    if (built.has_value() == !errors.empty()) std::abort();
    for (const auto& e : errors)
        if (e.file.empty() || e.message.empty()) std::abort();
    return 0;
}
