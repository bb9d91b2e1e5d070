// Restarting again and again, as a long session does (boot, title, level, a death, the restart):
// everything a run holds returns to its count after each restart, and resident memory stays
// flat once warmed up. 50 restarts; 1,000 with LAB_TEST_LONG=1 (50 under the sanitizers, whose
// own bookkeeping makes memory figures meaningless and restarts slow).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "platform/audio/audio_source.h"
#include "platform/core/class_info.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/physics_world.h"
#include "tests/robustness/long_mode.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

struct Census {
    std::size_t objects = 0, components = 0, routines = 0, timers = 0, bodies = 0, colliders = 0, agents = 0,
                sources = 0;
    bool operator==(const Census&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Census& c) {
    return out << c.objects << " objects, " << c.components << " components, " << c.routines << " routines, "
               << c.timers << " timers, " << c.bodies << " bodies, " << c.colliders << " colliders, " << c.agents
               << " nav agents, " << c.sources << " audio sources";
}

Census census(World& world) {
    Census c;
    c.objects = world.objectCount();
    for (const auto& o : world.objects()) {
        c.components += o->components().size();
        for (const auto& component : o->components()) {
            if (dynamic_cast<const NavMeshAgent*>(component.get())) ++c.agents;
            if (dynamic_cast<const AudioSource*>(component.get())) ++c.sources;
        }
    }
    c.routines = world.routines().activeCount();
    c.timers = world.routines().pendingTimerCount();
    if (PhysicsWorld* physics = PhysicsWorld::of(world)) {
        c.bodies = physics->bodyCount();
        c.colliders = physics->colliderCount();
    }
    return c;
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(Soak, EveryRestartReturnsToTheSameCountsAndMemoryStaysFlat) {
    testing_support::LogCapture log;
    testing_support::TraceCapture trace;
    testing_support::TestWorld t;
    t.boot();
    const int restarts = kSanitized ? 50 : robustness::scaled(50, 1000);
    const int warmUp = 5;
    Census baseline;
    double memoryAfterWarmUp = 0;
    for (int i = 0; i <= restarts; ++i) {
        SCOPED_TRACE("restart " + std::to_string(i));
        // At the title, settled: the same point of every run.
        t.run().seconds(14);
        const Census now = census(t.world());
        if (i == 0) baseline = now;
        ASSERT_EQ(now, baseline);
        if (i == warmUp) memoryAfterWarmUp = residentMegabytes();
        // What the test itself keeps must not count as the game's memory.
        ASSERT_TRUE(log.errors().empty()) << log.joined();
        log.clear();
        if (i == restarts) break;
        ASSERT_TRUE(t.tap("PlayButton"));
        t.run().seconds(3);
        ASSERT_TRUE(t.tap("BtnSkip"));
        trace.clear();
        ASSERT_TRUE(t.run().until([&] { return trace.contains("player.control on"); }, 30)) << log.joined();
        // A death, then the restart the death menu offers.
        GameObject& player = t.world().requireWithTag("Player");
        for (const auto& c : player.components())
            if (c->className() == "Player") c->classInfo()->findMethod("TakeDamage")->call(*c, Value(100000));
        t.run().seconds(2);
        t.scenes().reload(0);
        t.run().frames(2);
    }
    const double growth = residentMegabytes() - memoryAfterWarmUp;
    std::printf("%d restarts: %s at each title; resident memory %+.2f MB over the last %d\n", restarts,
                (std::ostringstream() << baseline).str().c_str(), growth, restarts - warmUp);
    if (!kSanitized) {
        EXPECT_LT(growth, 1.0) << "MB of resident memory after the warm-up";
    }
    EXPECT_TRUE(log.errors().empty()) << log.joined();
}

} // namespace
