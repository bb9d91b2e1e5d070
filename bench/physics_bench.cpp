// Physics: ray casts through a static world of boxes, and one character-controller move
// sliding along a wall.
#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_query.h"
#include "platform/physics/physics_world.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>

using namespace engine;

namespace {

GameObject& staticBox(World& world, Vec3 position, Vec3 size, float yaw = 0) {
    GameObject& o = world.createObject("Box");
    o.transform().setPosition(position);
    o.transform().setRotation(quatFromEuler({0, yaw, 0}));
    o.addComponent<BoxCollider>().setSize(size);
    return o;
}

// N boxes (crates and wall pieces, 0.5 to 4 m) over a 100 x 100 m floor; rays from the height
// of a player's eyes in any direction, with no length limit.
void BM_RayCast(benchmark::State& state) {
    World world;
    world.addSystem<PhysicsWorld>();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-50, 50), side(0.5f, 4), height(0.5f, 3), yaw(0, 360);
    staticBox(world, {0, -0.5f, 0}, {100, 1, 100});
    const int n = int(state.range(0));
    for (int i = 1; i < n; ++i) {
        const Vec3 size(side(rng), height(rng), side(rng));
        staticBox(world, {coord(rng), size.y / 2, coord(rng)}, size, yaw(rng));
    }
    world.runFrame(1.0f / 60);

    struct Ray {
        Vec3 origin, direction;
    };
    std::vector<Ray> rays(4096);
    std::uniform_real_distribution<float> pitch(-0.3f, 0.1f);
    for (Ray& r : rays) {
        const float a = glm::radians(yaw(rng));
        r.origin = {coord(rng), 1.6f, coord(rng)};
        r.direction = glm::normalize(Vec3(std::sin(a), pitch(rng), std::cos(a)));
    }
    std::size_t i = 0, hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const Ray& r = rays[i++ & 4095];
        auto hit = physics::raycast(r.origin, r.direction);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.counters["ns_per_ray"] = ns / double(state.iterations());
    state.counters["hit_ratio"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_RayCast)->Arg(500);

// One move of a walking controller (5 m/s diagonally into a wall, pushed down onto the floor)
// in a corridor, with 300 boxes elsewhere in the world.
void BM_ControllerMove(benchmark::State& state) {
    World world;
    world.addSystem<PhysicsWorld>();
    staticBox(world, {0, -0.5f, 500}, {10, 1, 1100});
    staticBox(world, {2, 1.5f, 500}, {0.3f, 3, 1100});
    staticBox(world, {-2, 1.5f, 500}, {0.3f, 3, 1100});
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(20, 120), side(0.5f, 4);
    for (int i = 0; i < 300; ++i)
        staticBox(world, {coord(rng), 1, coord(rng)}, {side(rng), 2, side(rng)});
    GameObject& player = world.createObject("Player");
    player.transform().setPosition({0, 1, 0});
    auto& cc = player.addComponent<CharacterController>();
    cc.setHeight(1.8f);
    cc.setRadius(0.4f);
    for (int k = 0; k < 30; ++k) {
        world.runFrame(1.0f / 60);
        cc.move({0, -10.0f / 60, 0});
    }
    const float dt = 1.0f / 60;
    const Vec3 delta = Vec3(5 * std::sqrt(0.5f) * dt, -10 * dt, 5 * std::sqrt(0.5f) * dt);
    int sides = 0;
    for (auto _ : state) {
        if (player.transform().position().z > 1000) {
            state.PauseTiming();
            player.transform().setPosition({0, player.transform().position().y, 0});
            state.ResumeTiming();
        }
        const int flags = cc.move(delta);
        sides += (flags & kCollidedSides) ? 1 : 0;
    }
    state.counters["sliding_ratio"] = double(sides) / double(state.iterations());
}
BENCHMARK(BM_ControllerMove);

} // namespace
