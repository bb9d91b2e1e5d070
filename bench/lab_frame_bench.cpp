// The whole frame of the real game: the Lab loaded over the boot scene, the player standing in
// the storage room with N mutants running at it. Game, physics, navigation, animation, audio
// (the recording back end) and the render packet, without GL; then the same frames drawn on
// this machine's GL (Mesa's software renderer here), reported as gl_ms, at 1280x720 or the
// LAB_BENCH_SIZE=WxH of the environment.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <epoxy/gl.h>
#include <filesystem>
#include <vector>

#include "bench/peer_scene_export.h"
#include "game/player/player.h"
#include "platform/app/offscreen_gl.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/engine/engine_setup.h"
#include "platform/engine/headless_runner.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/render_scene.h"
#include "platform/render/screenshot.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/deployment.h"

using namespace engine;

namespace {

struct DrawnSize {
    int width = 1280, height = 720;
};

// LAB_BENCH_SIZE=WxH, or the default; a value that does not read is said once and ignored.
DrawnSize drawnSize() {
    DrawnSize size;
    const char* text = std::getenv("LAB_BENCH_SIZE");
    if (!text || !*text) return size;
    int w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(text, "%dx%d%c", &w, &h, &tail) == 2 && w >= 16 && h >= 16 && w <= 8192 && h <= 8192)
        return {w, h};
    static bool said = false;
    if (!said) std::fprintf(stderr, "LAB_BENCH_SIZE=%s: not WxH (16..8192 each); drawing at 1280x720\n", text);
    said = true;
    return size;
}
constexpr float kFrame = 1.0f / 60;

// The CPU time of every thread of the process (the software rasteriser's included), in ms:
// on a shared machine steadier than the wall clock, as waiting for a core costs none of it.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}
const Vec3 kStorage{0, 1, -30}; // the player, near the middle of the storage room

struct LabFrame {
    World world;
    SceneManager* scenes = nullptr;
    game::Player* player = nullptr;
    std::string error;

    explicit LabFrame(int mutants) {
        EngineConfig config;
        config.contentDir = defaultContentDir();
        config.generatedDir = defaultGeneratedDir();
        config.headless = true;
        scenes = &installEngine(world, config);
        if (!loadDeployment(defaultDeploymentFile(), error)) return;
        std::vector<LoadError> errors;
        if (!scenes->loadBootScene(errors)) {
            error = joinErrors(errors);
            return;
        }
        HeadlessRunner run(world, kFrame);
        run.frames(1);
        if (!scenes->loadImmediate("Lab")) {
            error = "the Lab does not load";
            return;
        }
        run.frames(2);
        GameObject* body = world.findWithTag("Player");
        if (!body) {
            error = "no player";
            return;
        }
        body->transform().setPositionAndRotation(kStorage, quatFromEuler({0, 180, 0}));
        player = body->tryGetComponent<game::Player>();
        if (player) player->hp = 1 << 30; // the bench measures a fight, not a death
        auto library = SceneFile::read(config.contentDir / "Lab.scene.json", errors);
        if (!library) {
            error = joinErrors(errors);
            return;
        }
        // On two rings in the storage room and the corridor before it, all running in.
        const ObjectTemplate mutant(library, "Mutant", std::make_shared<IdDirectory>(), &scenes->assets());
        for (int i = 0; i < mutants; ++i) {
            const float angle = 6.2831853f * float(i) / float(std::max(mutants, 1));
            const float radius = i % 2 ? 5.0f : 3.5f;
            instantiate(mutant, {radius * std::cos(angle), 0.1f, -31.4f + radius * std::sin(angle)}, Quat(1, 0, 0, 0));
        }
        run.frames(2);
        // Played from the title, the title goes and the level's start lifts the hub's black;
        // loaded straight, as here, both stay and cover the view. Take them away.
        if (GameObject* black = world.findByName("FadeImage")) black->setActive(false);
        if (Scene* title = world.findScene("MenuTitle")) world.unloadScene(*title);
        run.frames(2); // unloaded at the end of the first, gone from the interface in the second
        if (!RenderScene::of(world)->buildPacket(1280, 720, world.time().time()).hasCamera)
            error = "the level never came into view";
    }
};

void BM_LabFrame(benchmark::State& state) {
    const int mutants = int(state.range(0));
    const DrawnSize size = drawnSize();
    const int kWidth = size.width, kHeight = size.height;
    log::setMinimumLevel(log::Level::Error);
    LabFrame lab(mutants);
    if (!lab.error.empty()) {
        state.SkipWithError(lab.error.c_str());
        return;
    }
    RenderScene& renderer = *RenderScene::of(lab.world);
    double time = lab.world.time().time();
    int drawCalls = 0, shadowViews = 0, shadowMaps = 0, batches = 0;
    std::int64_t triangles = 0;
    double packetMs = 0;
    for (auto _ : state) {
        lab.world.runFrame(kFrame);
        time = lab.world.time().time();
        const auto start = std::chrono::steady_clock::now();
        const FramePacket& packet = renderer.buildPacket(kWidth, kHeight, time);
        packetMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(packet.instances.data());
    }
    state.counters["packet_ms"] = packetMs / double(state.iterations());
    {
        const FramePacket& p = renderer.buildPacket(kWidth, kHeight, time);
        batches = int(p.batches.size() + p.shadowBatches.size());
        shadowViews = int(p.shadowViews.size());
        shadowMaps = int(p.shadowSlots.size());
    }
    state.counters["mutants"] = double(lab.world.findAllWithTag("Mutante").size());
    state.counters["batches"] = batches;
    state.counters["shadow_maps"] = shadowMaps;
    state.counters["shadow_passes"] = shadowViews;

    // The same frames on GL: draw and wait for the picture.
    std::string error;
    auto gl = OffscreenGl::create(kWidth, kHeight, error);
    if (!gl) {
        std::fprintf(stderr, "BM_LabFrame: no GL to draw with: %s\n", error.c_str());
        state.counters["gl_ms"] = -1;
        return;
    }
    const RenderTarget target = gl->target();
    for (int i = 0; i < 3; ++i) gl->renderer().draw(renderer.buildPacket(kWidth, kHeight, time), target);
    glFinish();
    constexpr int kGlFrames = 20;
    double glMs = 0;
    FrameStats stats;
    const double cpuStart = processCpuMs();
    for (int i = 0; i < kGlFrames; ++i) {
        lab.world.runFrame(kFrame);
        time = lab.world.time().time();
        const FramePacket& packet = renderer.buildPacket(kWidth, kHeight, time);
        const auto start = std::chrono::steady_clock::now();
        stats = gl->renderer().draw(packet, target);
        glFinish();
        glMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double glCpuMs = (processCpuMs() - cpuStart) / kGlFrames;
    drawCalls = stats.drawCalls;
    triangles = stats.triangles;
    // LAB_BENCH_EXPORT=FOLDER: the last frame drawn, for the peer engine to draw beside it,
    // and Lab's own picture of it (lab.png) to look at beside the peer's.
    if (const char* folder = std::getenv("LAB_BENCH_EXPORT"); folder && *folder) {
        std::string why;
        const FramePacket& last = renderer.buildPacket(kWidth, kHeight, time);
        gl->renderer().draw(last, target);
        const std::filesystem::path picture = std::filesystem::path(folder) / "lab.png";
        if (!writePeerScene(last, folder, why) ||
            !writePng(picture, kWidth, kHeight, gl->renderer().readPixels(target), why))
            std::fprintf(stderr, "LAB_BENCH_EXPORT=%s: %s\n", folder, why.c_str());
    }
    // The pass over the view on its own: the same frames again, the pass drawn eight times over
    // between two waits. The median, as one stall of a busy machine would swamp the mean.
    gl->renderer().setTimePost(8);
    std::vector<double> posts;
    for (int i = 0; i < kGlFrames; ++i) {
        lab.world.runFrame(kFrame);
        time = lab.world.time().time();
        posts.push_back(std::max(0.0, gl->renderer().draw(renderer.buildPacket(kWidth, kHeight, time), target).postMs));
    }
    gl->renderer().setTimePost(0);
    std::nth_element(posts.begin(), posts.begin() + kGlFrames / 2, posts.end());
    const double postMs = posts[kGlFrames / 2];
    state.counters["gl_ms"] = glMs / kGlFrames;
    state.counters["post_ms"] = postMs;
    state.counters["gl_cpu_ms"] = glCpuMs;
    state.counters["width"] = kWidth;
    state.counters["height"] = kHeight;
    state.counters["draw_calls"] = drawCalls;
    state.counters["shadow_draw_calls"] = stats.shadowDrawCalls;
    state.counters["depth_draw_calls"] = stats.depthDrawCalls;
    state.counters["overlay_draw_calls"] = stats.overlayDrawCalls;
    state.counters["triangles"] = double(triangles);
}
// A fixed 20 s of game time per run, so the level loads once per N.
BENCHMARK(BM_LabFrame)->Arg(0)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1200);

} // namespace
