// Navigation: building a level's navmesh, and one frame of a crowd chasing the player.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_builder.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/nav/navigation_system.h"

using namespace engine;

namespace {

constexpr float kWallHeight = 3.0f;
constexpr float kWallThickness = 0.3f;

// A wall along x or z from `a` to `b` (on the floor), with an optional doorway in its middle.
void wall(NavGeometry& g, Vec2 a, Vec2 b, float doorway) {
    const Vec2 d = b - a;
    const float length = glm::length(d);
    const bool alongX = std::abs(d.x) > std::abs(d.y);
    auto piece = [&](float from, float to) {
        if (to - from < 0.05f) return;
        const Vec2 c = a + d * ((from + to) / 2 / length);
        const float l = to - from;
        g.addBox({c.x, kWallHeight / 2, c.y},
                 alongX ? Vec3(l, kWallHeight, kWallThickness) : Vec3(kWallThickness, kWallHeight, l));
    };
    if (doorway <= 0) return piece(0, length);
    piece(0, (length - doorway) / 2);
    piece((length + doorway) / 2, length);
}

// About the size of the Lab: 60 x 60 m, a 4 x 4 grid of 11 m rooms with one cell left empty
// (15 rooms), a doorway in every wall, the 4 m between rooms as corridors, two crates a room.
NavGeometry labSizedLevel() {
    NavGeometry g;
    g.addBox({30, -0.25f, 30}, {60, 0.5f, 60});
    wall(g, {0, 0}, {60, 0}, 0);
    wall(g, {0, 60}, {60, 60}, 0);
    wall(g, {0, 0}, {0, 60}, 0);
    wall(g, {60, 0}, {60, 60}, 0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            if (i == 3 && j == 3) continue;
            const Vec2 lo(2 + 15.0f * float(i), 2 + 15.0f * float(j)), hi = lo + Vec2(11);
            wall(g, lo, {hi.x, lo.y}, 1.4f);
            wall(g, {lo.x, hi.y}, hi, 1.4f);
            wall(g, lo, {lo.x, hi.y}, 1.4f);
            wall(g, {hi.x, lo.y}, hi, 1.4f);
            g.addBox({lo.x + 3, 0.5f, lo.y + 3}, {1, 1, 1});
            g.addBox({hi.x - 3, 0.6f, hi.y - 4}, {1.5f, 1.2f, 0.8f});
        }
    return g;
}

void BM_NavmeshBuild(benchmark::State& state) {
    const NavGeometry level = labSizedLevel();
    int polygons = 0;
    for (auto _ : state) {
        NavMeshBuildResult built = buildNavMesh(level, NavMeshSettings{});
        if (!built.mesh) {
            state.SkipWithError(built.error.c_str());
            return;
        }
        polygons = built.mesh->polygonCount();
        benchmark::DoNotOptimize(built.mesh);
    }
    state.counters["triangles"] = double(level.triangles.size() / 3);
    state.counters["polygons"] = polygons;
    state.counters["per_triangle"] = benchmark::Counter(double(level.triangles.size() / 3),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_NavmeshBuild)->Unit(benchmark::kMillisecond);

// A 100 x 100 m floor with a 7 x 7 grid of 4 x 4 m blocks on it.
NavGeometry openFieldWithObstacles() {
    NavGeometry g;
    g.addBox({0, -0.25f, 0}, {100, 0.5f, 100});
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) g.addBox({-42 + 14.0f * float(i), 1.5f, -42 + 14.0f * float(j)}, {4, 3, 4});
    return g;
}

// A world whose one scene walks on `level`'s navmesh; false (the benchmark skipped) when the
// mesh cannot be built.
bool navWorld(World& world, const NavGeometry& level, benchmark::State& state, Scene*& scene) {
    NavMeshBuildResult built = buildNavMesh(level, NavMeshSettings{});
    if (!built.mesh) {
        state.SkipWithError(built.error.c_str());
        return false;
    }
    world.addSystem<NavigationSystem>();
    scene = &world.createScene("Bench", 0);
    world.createObject("Level", scene).addComponent<NavMeshSurface>().setMesh(built.mesh);
    return true;
}

// One frame of N agents chasing one target that walks a circle; each agent is given the
// target's position every frame, as a chasing enemy does.
void BM_CrowdUpdate(benchmark::State& state) {
    const int count = int(state.range(0));
    World world;
    Scene* scene = nullptr;
    if (!navWorld(world, openFieldWithObstacles(), state, scene)) return;
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < count; ++i) {
        GameObject& o = world.createObject("Agent", scene);
        const float a = float(i) * 2.39996f; // spread over the field on a spiral
        const float r = 10 + 38 * std::sqrt(float(i) / float(count));
        o.transform().setPosition({r * std::cos(a), 0, r * std::sin(a)});
        agents.push_back(&o.addComponent<NavMeshAgent>());
        agents.back()->setSpeed(3.5f);
    }
    float t = 0;
    auto frame = [&] {
        t += 1.0f / 60;
        const Vec3 target(20 * std::cos(t * 0.2f), 0, 20 * std::sin(t * 0.2f));
        for (NavMeshAgent* agent : agents) agent->setDestination(target);
        world.runFrame(1.0f / 60);
    };
    for (int i = 0; i < 120; ++i) frame(); // paths found, the crowd under way
    for (auto _ : state) frame();
    int onMesh = 0;
    for (NavMeshAgent* agent : agents) onMesh += agent->isOnNavMesh() ? 1 : 0;
    state.counters["agents_on_mesh"] = onMesh;
    state.counters["per_agent"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrowdUpdate)->Arg(200)->Unit(benchmark::kMicrosecond);

// One frame of 12 agents on a Lab-sized level chasing a target N metres off the mesh (a player
// thrown far away), given every frame as a chaser does.
void BM_FarTargetChase(benchmark::State& state) {
    const float distance = float(state.range(0));
    World world;
    Scene* scene = nullptr;
    if (!navWorld(world, labSizedLevel(), state, scene)) return;
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 12; ++i) {
        GameObject& o = world.createObject("Agent", scene);
        o.transform().setPosition({7.5f + 15.0f * float(i % 4), 0, 7.5f + 15.0f * float(i / 4)});
        agents.push_back(&o.addComponent<NavMeshAgent>());
    }
    float t = 0;
    auto frame = [&] {
        t += 1.0f / 60;
        const Vec3 target(30 + 5 * std::cos(t), 1, distance);
        for (NavMeshAgent* agent : agents) agent->setDestination(target);
        world.runFrame(1.0f / 60);
    };
    for (int i = 0; i < 30; ++i) frame();
    for (auto _ : state) frame();
}
BENCHMARK(BM_FarTargetChase)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
