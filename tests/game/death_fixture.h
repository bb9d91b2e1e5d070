#pragma once
// The boot scene as the death and rewarded-video tests need it: the level's hand-over done by
// hand (a respawn point and the re-armed trigger, as Load_Scene gives them), a floor under the
// player, the title screen gone, the player in control with the pause menu available, and
// enemies made on request.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/death/dead_menu.h"
#include "game/death/death_script.h"
#include "game/level/trigger_event.h"
#include "game/player/first_person_controller.h"
#include "game/player/fps_player.h"
#include "game/player/player.h"
#include "game/shell/menu_game.h"
#include "platform/physics/collider.h"
#include "tests/game/ads_helpers.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

namespace death_testing {

inline constexpr double kFrame = 1.0 / 60;

class DeathWorld : public ::testing::Test {
protected:
    // Latency 1 s, every load filled, a 5 s rewarded countdown; `lifes` at the start.
    void boot(int lifes, double fillRate = 1, std::vector<std::pair<double, double>> fillSchedule = {}) {
        ads_helpers::setLocalAds(1, fillRate, 5, 3, std::move(fillSchedule));
        t.boot();
        t.run().frames(1); // start steps
        // In play the title screen is gone; its full-screen canvas would take the HUD's touches.
        t.scenes().unloadInBackground("MenuTitle");
        t.run().frames(1);
        deathScript().lifes = lifes;
        engine::GameObject& floor = t.world().createObject("TestFloor");
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<engine::BoxCollider>().setSize({200, 1, 200});
        engine::GameObject& spot = t.world().createObject("TestRespawn");
        spot.transform().setPositionAndRotation({12, 1, -4}, engine::quatFromEuler({0, 90, 0}));
        engine::GameObject& trigger = t.world().createObject("TestTriggerLab");
        trigger.addComponent<game::TriggerEvent>();
        deathScript().StartedObjects(trigger);
        deathScript().SetRespawnPos(spot);
        hub().getComponent<game::FPSPlayer>().ATCPlayer(true);
        menu().Menu_Active = true;
        t.run().frames(1);
        trace.clear();
    }

    engine::GameObject& hub() { return t.world().requireWithTag("GM"); }
    engine::GameObject& playerObject() { return t.world().requireWithTag("Player"); }
    game::Death_Script& deathScript() { return hub().getComponent<game::Death_Script>(); }
    game::Player& player() { return playerObject().getComponent<game::Player>(); }
    game::Menu_Game& menu() { return t.world().requireWithTag("MC").getComponent<game::Menu_Game>(); }
    game::TriggerEvent& triggerLab() {
        return t.world().findByName("TestTriggerLab")->getComponent<game::TriggerEvent>();
    }
    bool inControl() { return playerObject().getComponent<game::FirstPersonController>().enabled(); }
    bool deathMenuShown() { return deathScript().dm->activeInHierarchy(); }
    bool inGameScreenShown() { return deathScript().ui->activeInHierarchy(); }
    engine::GameObject& enemy(const std::string& name) {
        engine::GameObject& e = t.world().createObject(name);
        e.setTag("Mutante");
        return e;
    }
    bool exists(const std::string& name) { return t.world().findByName(name) != nullptr; }

    // Game times of the lines of `event` whose details start with `details`.
    std::vector<double> times(const char* event, const std::string& details = "") {
        std::vector<double> out;
        const std::string head = std::string(event) + " " + details;
        for (const std::string& line : trace.events(event)) {
            const std::size_t space = line.find(' ');
            if (line.compare(space + 1, head.size(), head) == 0 || (details.empty()))
                out.push_back(std::atof(line.c_str() + 2));
        }
        return out;
    }
    double first(const char* event, const std::string& details = "") {
        auto all = times(event, details);
        return all.empty() ? -1 : all.front();
    }

    testing_support::TraceCapture trace;
    testing_support::TestWorld t;
};

} // namespace death_testing
