#pragma once
// A headless world on the combat fixtures (tests/fixtures/combat): Base as the boot scene (hub,
// player, PlayerManager), other scenes loaded on top, and copies of the game's own enemy and
// weapon templates made on demand.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/core/world.h"
#include "platform/scene/scene_file.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

namespace combat_testing {

class CombatWorld {
public:
    explicit CombatWorld(std::initializer_list<const char*> scenes = {}) : t(testing_support::fixturePath("combat")) {
        t.boot();
        for (const char* scene : scenes) EXPECT_TRUE(t.scenes().loadImmediate(scene)) << scene;
        t.run().frames(2); // the loads join, then start
        std::vector<engine::LoadError> errors;
        m_library = engine::SceneFile::read(testing_support::fixturePath("combat/Base.scene.json"), errors);
        EXPECT_TRUE(m_library) << engine::joinErrors(errors);
    }

    // Hooks that meet a scene-data fault log it and go on: any such line fails the test. The
    // Range fixture has no navigation mesh on purpose, so its agents' lines are expected.
    ~CombatWorld() {
        for (const std::string& line : log.errors())
            if (line.find("no navigation mesh") == std::string::npos) ADD_FAILURE() << "logged: " << line;
    }

    // A copy of a template of the enemies or weapons library; it starts next frame.
    engine::GameObject& spawn(const std::string& name, engine::Vec3 position, engine::Quat rotation = {1, 0, 0, 0}) {
        engine::ObjectTemplate tpl(m_library, name, std::make_shared<engine::IdDirectory>(), &t.scenes().assets());
        return engine::instantiate(tpl, position, rotation);
    }
    // The first object of that name, active or not; fails the test (and aborts it) without one.
    engine::GameObject& object(const std::string& name) {
        for (const auto& o : t.world().objects())
            if (o->name() == name && !o->destroyPending()) return *o;
        ADD_FAILURE() << "no object " << name;
        throw std::runtime_error("no object " + name);
    }
    engine::GameObject& player() { return t.world().requireWithTag("Player"); }
    // Trace lines of `event` whose details start with `details`.
    std::size_t count(const std::string& event, const std::string& details = "") const {
        const auto lines = trace.events(event);
        return std::size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return details.empty() || l.find(" " + event + " " + details) != std::string::npos;
        }));
    }
    std::size_t soundsPlayed(const std::string& clip) const {
        const auto lines = trace.events("sound.played");
        return std::size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find("\"" + clip + "\"") != std::string::npos;
        }));
    }
    std::size_t objectsNamed(const std::string& name) {
        std::size_t n = 0;
        for (const auto& o : t.world().objects())
            if (o->name() == name && !o->destroyPending()) ++n;
        return n;
    }

    testing_support::TraceCapture trace;
    testing_support::LogCapture log;
    testing_support::TestWorld t;

private:
    std::shared_ptr<const engine::SceneFile> m_library;
};

} // namespace combat_testing
