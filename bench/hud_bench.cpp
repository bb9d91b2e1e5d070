// The game's HUD on the real boot scene: one whole frame of the world while the player has
// control, with the feedback widgets (crosshair, ammo count, boss bar, hurt feedback) shown
// (1) and switched off (0), so their share of a frame stays known.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "game/player/fps_player.h"
#include "platform/core/game_object.h"
#include "platform/core/screen.h"
#include "platform/core/world.h"
#include "platform/engine/engine_setup.h"
#include "platform/ui/ui_system.h"

using namespace engine;

namespace {

void BM_HudFrame(benchmark::State& state) {
    setScreen({2340, 1080, 2.75f});
    {
        World world;
        EngineConfig config;
        config.contentDir = defaultContentDir();
        config.generatedDir = defaultGeneratedDir();
        SceneManager& scenes = installEngine(world, config);
        std::vector<LoadError> errors;
        if (!scenes.loadBootScene(errors)) {
            state.SkipWithError("the boot scene does not load");
            return;
        }
        for (int i = 0; i < 3; ++i) world.runFrame(1.0f / 60);
        world.requireWithTag("GM").getComponent<game::FPSPlayer>().ATCPlayer(true);
        if (state.range(0) == 0)
            for (const char* name : {"Crosshair", "AmmoCounter", "BossBar", "HurtFeedback"})
                if (GameObject* o = world.findByName(name)) o->setActive(false);
        world.runFrame(1.0f / 60);
        std::size_t quads = 0;
        for (auto _ : state) {
            world.runFrame(1.0f / 60);
            quads = world.requireSystem<UiSystem>().drawList().quads.size();
        }
        state.counters["quads"] = double(quads);
    }
    setScreen({});
}
BENCHMARK(BM_HudFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
