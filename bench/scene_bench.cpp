// Loading a big scene file in the background.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/core/world.h"
#include "platform/scene/component_class.h"
#include "platform/scene/scene_manager.h"

using namespace engine;

namespace {

struct BenchPart : Component {
    int id = 0;
    float weight = 0;
    std::string label;
    Vec3 offset{0};
    Ref<GameObject> neighbour;
    // The keys given here are the ones writeScene puts in each component object, so a field
    // renamed on one side must be renamed on the other.
    static void describe(ClassBuilder<BenchPart>& c) {
        c.field("id", &BenchPart::id)
            .field("weight", &BenchPart::weight)
            .field("label", &BenchPart::label)
            .field("offset", &BenchPart::offset)
            .field("neighbour", &BenchPart::neighbour);
    }
};
LAB_COMPONENT(BenchPart);

// A scene of `count` objects in rooms of ten, each with a component of five fields, one a
// reference to its neighbour.
std::filesystem::path writeScene(int count) {
    const auto dir = std::filesystem::temp_directory_path() / ("lab_bench_scene_" + std::to_string(count));
    std::filesystem::create_directories(dir);
    // The temporary stream is destroyed at the end of this statement, which closes the file with
    // its text written out.
    std::ofstream(dir / "scenes.json") << R"({"scenes": ["Big"]})";
    std::ofstream out(dir / "Big.scene.json");
    out << "{\"objects\": [\n";
    for (int room = 0; room < count / 10; ++room) {
        out << (room ? ",\n" : "") << "{\"name\": \"Room" << room << "\", \"id\": \"r" << room << "\", \"children\": [";
        // Starts at 1 because the room object itself is the tenth: a count of 2000 gives 200 rooms
        // with 9 parts each, 200 + 1800 objects. A count that is not a multiple of ten is rounded
        // down by the outer loop and would fail the object count check in BM_SceneLoad.
        for (int i = 1; i < 10; ++i) {
            const int n = room * 10 + i;
            out << (i > 1 ? "," : "") << "\n  {\"id\": \"o" << n << "\", \"name\": \"Part" << n
                << "\", \"tag\": \"Item\", \"position\": [" << i << ", 0, " << room << "], \"components\": ["
                << "{\"type\": \"BenchPart\", \"id\": " << n << ", \"weight\": 0.5, \"label\": \"part " << n
                << "\", \"offset\": [1, 2, 3], \"neighbour\": \"@r" << room << "\"}]}";
        }
        out << "]}";
    }
    out << "\n]}\n";
    return dir;
}

void BM_SceneLoad(benchmark::State& state) {
    const int count = int(state.range(0));
    const auto dir = writeScene(count);
    double workerSeconds = 0;
    double worstFrame = 0;
    for (auto _ : state) {
        // The world is built anew for every iteration, so the object count checked at the end
        // covers a single load.
        World world;
        SceneManager& scenes = world.addSystem<SceneManager>(dir);
        std::vector<LoadError> errors;
        if (!scenes.readBuildList(errors)) state.SkipWithError("no build list");

        // The worker's part, measured on this thread.
        const auto t0 = std::chrono::steady_clock::now();
        auto built = scenes.build("Big", errors);
        workerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!built) state.SkipWithError(joinErrors(errors).c_str());
        // Frees the copy built on this thread before the background load starts on its own.
        built.reset();

        // The main loop while the worker loads it.
        auto load = scenes.loadInBackground("Big");
        while (!load->isDone()) {
            const auto f0 = std::chrono::steady_clock::now();
            // The step passed in is fixed at 1/60 s, but the frames run back to back without
            // pacing; the clock around the call measures what each one really costs.
            world.runFrame(1.0f / 60);
            worstFrame = std::max(worstFrame, std::chrono::duration<double>(std::chrono::steady_clock::now() - f0).count());
        }
        if (world.objectCount() != std::size_t(count)) state.SkipWithError("wrong object count");
    }
    // A mean over the iterations: 0.4 s spent in 10 iterations gives 40 ms. The worst frame is one
    // maximum over the whole run, so it is not divided.
    state.counters["worker_ms"] = workerSeconds * 1e3 / double(state.iterations());
    state.counters["worst_frame_ms"] = worstFrame * 1e3;
}
BENCHMARK(BM_SceneLoad)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
