// Frame dispatch and timed sequences.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "platform/core/world.h"

using namespace engine;

// Counts heap allocations so the benchmarks can report them per item.
namespace {
thread_local std::size_t t_allocations = 0;
}
// The replacements pair malloc with free; GCC cannot see that through operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++t_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

struct Counter : Component {
    int frames = 0;
    void onFrame() override { ++frames; }
};

// One frame of N components' frame hooks (the rest of the frame is empty).
void BM_FrameDispatch(benchmark::State& state) {
    World world;
    Scene& scene = world.createScene("Bench", 0);
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) world.createObject("O", &scene).addComponent<Counter>();
    world.runFrame(1.0f / 60);
    for (auto _ : state) world.runFrame(1.0f / 60);
    state.counters["ns_per_component"] =
        benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch)->Arg(10000);

struct Waiter : Component {
    Routine HalfSecond() { co_await Wait::Seconds(0.5); }
};

// N sequences started, each waiting 0.5 s of game time, stepped to completion.
void BM_SequenceWaits(benchmark::State& state) {
    World world;
    Scene& scene = world.createScene("Bench", 0);
    auto& owner = world.createObject("Owner", &scene).addComponent<Waiter>();
    world.runFrame(1.0f / 60);
    const int n = int(state.range(0));
    auto round = [&] {
        for (int i = 0; i < n; ++i) owner.startRoutine(owner.HalfSecond());
        while (world.routines().activeCount() > 0) world.runFrame(0.25f);
    };
    round(); // warm: frames pooled, lists grown
    const std::size_t allocationsBefore = t_allocations;
    for (auto _ : state) round();
    state.counters["allocations_per_sequence"] =
        double(t_allocations - allocationsBefore) / (double(n) * double(state.iterations()));
    state.counters["ns_per_sequence"] =
        benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SequenceWaits)->Arg(100000)->Unit(benchmark::kMillisecond);

// A world torn down with N children under one object (a hostile scene's huge child list).
void BM_TeardownOfChildren(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        Scene& scene = world->createScene("Bench", 0);
        GameObject& parent = world->createObject("Parent", &scene);
        for (int i = 0; i < n; ++i)
            world->createObject("Child", &scene).transform().setParent(&parent.transform(), false);
        world->runFrame(1.0f / 60);
        state.ResumeTiming();
        world.reset();
    }
    state.counters["ns_per_child"] =
        benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TeardownOfChildren)->Arg(100000)->Arg(200000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
