#include "platform/engine/engine_setup.h"

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/services/application.h"
#include "platform/services/data_paths.h"

#include <cstdlib>

#include "platform/ads/local_ad_service.h"
#include "platform/anim/animation_system.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input_system.h"
#include "platform/nav/navigation_system.h"
#include "platform/physics/physics_query.h"
#include "platform/physics/physics_world.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_scene.h"
#include "platform/services/deployment.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"

namespace engine {

namespace {
constexpr int kHeadlessLoadFrames = 3;
// A sound source's own body (a mutant, a door panel) is within this of it: not in the way.
constexpr float kSourceClearance = 0.8f;

const Transform& rootOf(const Transform& t) {
    const Transform* r = &t;
    while (r->parent()) r = r->parent();
    return *r;
}

// Sound goes through the listener's own body and the source's; anything else solid on the
// straight line between them is a wall or a shut door.
AudioSystem::OcclusionTest occlusionThrough(PhysicsWorld& solids) {
    return [&solids](const GameObject* listener, Vec3 ears, Vec3 source) {
        const Vec3 line = source - ears;
        const float length = glm::length(line) - kSourceClearance;
        if (length <= 0) return false;
        const Vec3 direction = line / glm::length(line);
        const Transform* body = listener ? &rootOf(listener->transform()) : nullptr;
        float from = 0;
        for (int tries = 0; tries < 4 && from < length; ++tries) {
            auto hit = solids.raycast(ears + direction * from, direction, length - from, physics::kAllLayers,
                                       QueryTriggers::Ignore);
            if (!hit || !hit->object) return false;
            if (&rootOf(hit->object->transform()) != body) return true;
            from += hit->distance + 0.05f;
        }
        return false;
    };
}
constexpr int kInterfaceLayer = 0; // overlay layer of the interface (the --stats panel goes above)

std::vector<WorldSetup>& worldSetups() {
    static std::vector<WorldSetup> setups;
    return setups;
}
} // namespace

void addWorldSetup(WorldSetup setup) { worldSetups().push_back(std::move(setup)); }

std::filesystem::path defaultContentDir() {
    if (const char* env = std::getenv("LAB_CONTENT")) return env;
    return dataPaths().content;
}

std::filesystem::path defaultGeneratedDir() {
    if (const char* env = std::getenv("LAB_GENERATED")) return env;
    return dataPaths().generated;
}

SceneManager& installEngine(World& world, const EngineConfig& config) {
    allowContentLinksInto(defaultContentDir());
    allowContentLinksInto(defaultGeneratedDir());
    SceneManager& scenes = world.addSystem<SceneManager>(config.contentDir);
    // Headless runs replay frame for frame: a background load takes a fixed number of frames.
    if (config.headless) scenes.setSettleFrames(kHeadlessLoadFrames);
    // Input first: the interface routes the events it processed in the same phase.
    InputSystem& input = world.addSystem<InputSystem>();
    UiSystem& ui = world.addSystem<UiSystem>(&input);
    input.setWidgetLocator(&ui);
    ui.textures().addFolder(config.generatedDir / "textures");
    ui.textures().addFolder(config.contentDir / "textures");
    scenes.addBuildStep(checkButtonBindings);
    AudioSettings audio;
    audio.output = !config.headless || config.options.sound ? AudioOutput::OpenAl
                   : config.recordAudio ? AudioOutput::Recording
                                        : AudioOutput::Silent;
    audio.clipFolders = {config.contentDir / "sounds", config.generatedDir / "sounds"};
    if (config.headless) audio.mixFile = config.options.audioOut;
    scenes.assets().provide(&world.addSystem<AudioSystem>(world, std::move(audio)).library());
    PhysicsWorld& physics = world.addSystem<PhysicsWorld>(readPhysicsSettings(config.contentDir));
    AudioSystem::of(world)->setOcclusionTest(occlusionThrough(physics));
    installNavigation(world, scenes); // agents move before the animators pose them
    installAnimation(world, scenes);
    world.addSystem<ParticleSimulation>();
    installLocalAds(world, {config.headless, [] {
                                LocalAdSettings s = deployment().localAds;
                                applyAdEnvironment(s);
                                return s;
                            },
                            config.options.seed});
    // After the engine's systems: it draws what they prepared in the same render phase, the
    // interface's draw list above the 3D view. World set-ups may look it up.
    world.addSystem<RenderScene>().setOverlay(kInterfaceLayer, &ui.drawList());
    for (const WorldSetup& setup : worldSetups()) {
        std::vector<std::string> errors;
        if (setup(world, config, errors)) continue;
        for (const std::string& e : errors) log::error(e);
        app::quit(65);
    }
    return scenes;
}

} // namespace engine
