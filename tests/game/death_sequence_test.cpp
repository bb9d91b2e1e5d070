// The death sequence on the real boot scene: its time line with a life left and with none,
// lives over several deaths and extra lives, enemies before and after the 7-second mark, the
// pause button through the death, overlapping deaths, and what raises the death.
#include "tests/game/death_fixture.h"

#include "platform/core/screen.h"
#include "platform/input/input_system.h"
#include "platform/ui/ui_system.h"
#include "tests/support/software_raster.h"

using namespace engine;
using namespace game;
using death_testing::DeathWorld;
using death_testing::kFrame;

namespace {

using DeathSequence = DeathWorld;

TEST_F(DeathSequence, WithALifeLeftTheTimeLineRunsToTheRespawnAndTheFadeIn) {
    boot(2);
    player().hp = 30;
    playerObject().transform().setPosition({-3, 1, 8});
    triggerLab().used = true;
    const double d = t.time();
    deathScript().Death_Event();
    t.run().seconds(12);
    // Each row: trace line, seconds after the death (waits of 0 resume at the next frame).
    const struct {
        const char* event;
        const char* text;
        double at;
    } rows[] = {
        {"player.died", "1", 0},
        {"sfx.play", "2", 0},
        {"camera.death", "", 0},
        {"player.control", "off", kFrame},
        {"fade.start", "Fade GameManager solid 0.7", 6},
        {"player.respawned", "", 7},
        {"camera.reset", "", 7},
        {"player.status", "alive 100", 7},
        {"player.control", "on", 10.5},
        {"fade.start", "Fade GameManager clear 0.7", 11},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.event) + " " + row.text);
        ASSERT_EQ(times(row.event, row.text).size(), 1u) << trace.joined();
        EXPECT_NEAR(first(row.event, row.text) - d, row.at, kFrame + 1e-4);
    }
    EXPECT_EQ(deathScript().lifes, 1);
    EXPECT_FALSE(deathMenuShown());
    EXPECT_TRUE(inGameScreenShown());
    EXPECT_TRUE(trace.events("deathmenu.shown").empty());
    // Alive with full health, the trigger armed again, in control.
    EXPECT_TRUE(player().alive);
    EXPECT_EQ(player().hp, 100);
    EXPECT_FALSE(triggerLab().used);
    EXPECT_TRUE(inControl());
}

TEST_F(DeathSequence, TheRespawnPlacesThePlayerAtThePointAndItsRotation) {
    boot(2);
    playerObject().transform().setPositionAndRotation({-3, 1, 8}, quatFromEuler({0, 200, 0}));
    deathScript().Death_Event();
    t.run().seconds(6.9);
    EXPECT_NEAR(playerObject().transform().position().x, -3, 1e-4) << "not yet";
    t.run().seconds(0.15);
    const Transform& spot = t.world().findByName("TestRespawn")->transform();
    EXPECT_NEAR(glm::distance(playerObject().transform().position(), spot.position()), 0, 1e-4);
    EXPECT_NEAR(std::abs(glm::dot(playerObject().transform().rotation(), spot.rotation())), 1, 1e-4);
}

// A player who died crouched came back crouched: the low view, and the small capsule placed where
// a standing one belongs dropped to the floor with a landing.
TEST_F(DeathSequence, APlayerWhoDiedCrouchedRespawnsStanding) {
    boot(2);
    FirstPersonController& controller = playerObject().getComponent<FirstPersonController>();
    const float standing = controller.character->height();
    controller.Agacharse();
    t.run().frames(2);
    ASSERT_TRUE(controller.crouch);
    deathScript().Death_Event();
    t.run().seconds(12);
    EXPECT_FALSE(controller.crouch);
    EXPECT_FALSE(controller.waitingToStand());
    EXPECT_FLOAT_EQ(controller.character->height(), standing);
}

TEST_F(DeathSequence, WithTheLastLifeTheDeathMenuComesAtSixAndAHalfAndNothingMore) {
    boot(1);
    enemy("Mutant A");
    const double d = t.time();
    deathScript().Death_Event();
    t.run().seconds(6.4);
    EXPECT_FALSE(deathMenuShown());
    EXPECT_TRUE(exists("Mutant A"));
    t.run().seconds(0.2);
    EXPECT_TRUE(deathMenuShown());
    EXPECT_FALSE(inGameScreenShown());
    EXPECT_NEAR(first("deathmenu.shown") - d, 6.5, kFrame + 1e-4);
    EXPECT_TRUE(exists("Mutant A"));
    t.run().seconds(0.5);
    EXPECT_FALSE(exists("Mutant A")) << "enemies still go at 7 s";
    t.run().seconds(20);
    EXPECT_TRUE(trace.events("player.respawned").empty());
    EXPECT_TRUE(times("fade.start", "Fade GameManager clear").empty()) << "no fade-in";
    EXPECT_FALSE(inControl());
    EXPECT_FALSE(menu().Menu_Active);
    EXPECT_TRUE(deathMenuShown()) << "the menu waits for a button";
    EXPECT_EQ(deathScript().lifes, 0);
}

TEST_F(DeathSequence, TheDeathMenuIsDrawnOverTheBlackOfTheFade) {
    boot(1);
    deathScript().Death_Event();
    t.run().seconds(8); // faded to black at 6.7, the menu up from 6.5
    ASSERT_TRUE(deathMenuShown());
    UiSystem& ui = *UiSystem::find(t.world());
    testing_support::Canvas2D screen(engine::screen().width, engine::screen().height);
    screen.paint(ui.drawList());
    for (const char* button : {"ExtraLifeButton", "RestartButton"}) {
        const Rect r = *ui.rectOf(*t.world().findByName(button));
        EXPECT_GT(screen.brightPixels(int(r.min.x), int(r.min.y), int(r.max.x), int(r.max.y)), 50)
            << "the label of " << button << " shows";
    }
}

TEST_F(DeathSequence, TwoLivesRespawnOnceThenTheNextDeathShowsTheMenu) {
    boot(2);
    deathScript().Death_Event();
    t.run().seconds(12);
    EXPECT_EQ(times("player.respawned").size(), 1u);
    EXPECT_FALSE(deathMenuShown());
    deathScript().Death_Event();
    t.run().seconds(7);
    EXPECT_TRUE(deathMenuShown());
    EXPECT_EQ(times("player.respawned").size(), 1u);
    EXPECT_EQ(times("player.died").size(), 2u);
}

TEST_F(DeathSequence, EnemiesBeforeTheSevenSecondMarkGoAndLaterOnesStay) {
    boot(2);
    enemy("Before Death");
    deathScript().Death_Event();
    t.run().seconds(3);
    enemy("During Death");
    Ref<GameObject> inactive = enemy("Inactive");
    inactive->setActive(false);
    t.run().seconds(3.9);
    enemy("Just Before");
    t.run().seconds(0.2);
    enemy("Just After");
    t.run().seconds(5);
    EXPECT_FALSE(exists("Before Death"));
    EXPECT_FALSE(exists("During Death"));
    EXPECT_FALSE(exists("Just Before"));
    EXPECT_TRUE(exists("Just After"));
    // An enemy not yet switched on (the level's start-up objects) is not in play: it stays.
    EXPECT_TRUE(inactive);
}

TEST_F(DeathSequence, ThePauseButtonDoesNothingFromTheDeathUntilTwoSecondsAfterTheRespawn) {
    boot(2);
    auto pressPause = [&] {
        InputEvent key;
        key.type = InputEventType::KeyDown;
        key.key = "Escape";
        t.world().requireSystem<InputSystem>().feed(key);
        t.run().frames(1);
        key.type = InputEventType::KeyUp;
        t.world().requireSystem<InputSystem>().feed(key);
        t.run().frames(1);
    };
    const double d = t.time();
    deathScript().Death_Event();
    // Presses of the HUD's menu button (its Escape key) at these moments after the death.
    for (double at : {0.5, 6.0, 7.5, 8.8}) {
        t.run().seconds(at - (t.time() - d));
        ASSERT_TRUE(t.tap("MenuButton")) << at;
        pressPause();
        EXPECT_TRUE(trace.events("pause.open").empty()) << "pressed " << at << " s after the death";
    }
    t.run().seconds(9.1 - (t.time() - d));
    ASSERT_TRUE(t.tap("MenuButton"));
    EXPECT_EQ(trace.events("pause.open").size(), 1u) << "2 s after the respawn the menu opens\n" << trace.joined();
    EXPECT_NEAR(first("pause.open") - d, 9.1 + 2 * kFrame, 2 * kFrame);
}

// The pause menu comes back 2 s after the respawn, control 3.5 s after it: a pause and resume
// in between must not hand control back under the black. Every 0.1 s of that stretch, after a
// death with a life left and after an extra life.
class PauseBeforeControl : public DeathWorld {
protected:
    void escape() {
        for (InputEventType type : {InputEventType::KeyDown, InputEventType::KeyUp}) {
            InputEvent key;
            key.type = type;
            key.key = "Escape";
            t.world().requireSystem<InputSystem>().feed(key);
            t.run().frames(1);
        }
    }
    // From `from`, the menu is back at `menuBack` seconds and the sequence gives control at `controlBack`.
    void pauseAndResumeUntilControl(double from, double menuBack, double controlBack) {
        trace.clear();
        int pauses = 0;
        for (int k = 0; menuBack + 0.1 * k < controlBack - 1e-6; ++k) {
            t.run().seconds(menuBack + 0.1 * k + kFrame / 2 - (t.time() - from));
            escape();
            escape();
            ++pauses;
            EXPECT_TRUE(times("player.control", "on").empty())
                << "paused at " << menuBack + 0.1 * k << " s\n" << trace.joined();
            EXPECT_FALSE(inControl());
        }
        EXPECT_EQ(int(trace.events("pause.open").size()), pauses) << "every press opened the menu";
        EXPECT_EQ(int(trace.events("pause.close").size()), pauses);
        t.run().seconds(controlBack + 1 - (t.time() - from));
        EXPECT_EQ(times("player.control", "on").size(), 1u) << "the sequence gives it back, once";
        EXPECT_NEAR(first("player.control", "on") - from, controlBack, 2 * kFrame + 1e-4);
        EXPECT_TRUE(inControl());
    }
};

TEST_F(PauseBeforeControl, AfterADeathWithALifeLeft) {
    boot(2);
    const double d = t.time();
    deathScript().Death_Event();
    pauseAndResumeUntilControl(d, 9, 10.5);
}

TEST_F(PauseBeforeControl, AfterAnExtraLife) {
    boot(1);
    deathScript().Death_Event();
    t.run().seconds(8);
    ASSERT_TRUE(deathMenuShown());
    const double granted = t.time();
    deathScript().AddExtraLife();
    pauseAndResumeUntilControl(granted, 4, 5.5);
}

TEST_F(DeathSequence, AnExtraLifeGivesOneLifeSoTheNextDeathShowsTheMenuAgain) {
    boot(1);
    deathScript().Death_Event();
    t.run().seconds(8);
    ASSERT_TRUE(deathMenuShown());
    const double granted = t.time();
    deathScript().AddExtraLife();
    EXPECT_EQ(deathScript().lifes, 1);
    t.run().seconds(7);
    EXPECT_FALSE(deathMenuShown());
    EXPECT_TRUE(inGameScreenShown());
    // The shorter respawn: the player 2 s later, the pause menu 4 s, control 5.5 s, the fade-in 6 s.
    EXPECT_NEAR(first("player.respawned") - granted, 2, kFrame + 1e-4);
    EXPECT_NEAR(first("player.control", "on") - granted, 5.5, kFrame + 1e-4);
    EXPECT_NEAR(first("fade.start", "Fade GameManager clear") - granted, 6, kFrame + 1e-4);
    EXPECT_TRUE(menu().Menu_Active);
    trace.clear();
    deathScript().Death_Event();
    t.run().seconds(7);
    EXPECT_TRUE(deathMenuShown()) << "exactly one life was granted";
    EXPECT_TRUE(trace.events("player.respawned").empty());
}

TEST_F(DeathSequence, AnExtraLifeAlwaysRespawnsWhateverTheCountReaches) {
    boot(0);
    deathScript().Death_Event(); // lifes -1
    t.run().seconds(8);
    ASSERT_EQ(deathScript().lifes, -1);
    deathScript().AddExtraLife();
    EXPECT_EQ(deathScript().lifes, 0);
    t.run().seconds(2.1);
    EXPECT_EQ(times("player.respawned").size(), 1u) << "a life at 0 still respawns";
    EXPECT_FALSE(deathMenuShown());
}

// A second death before control returns (called again, or the health run out between the
// respawn and control) once showed a second fallen camera under the first fade-in and took two
// lives. One death, one life, one respawn.
TEST_F(DeathSequence, NothingKillsThePlayerAgainUntilControlReturnsAfterTheRespawn) {
    boot(3);
    const double d = t.time();
    deathScript().Death_Event();
    t.run().seconds(2);
    deathScript().Death_Event(); // called again during the sequence
    t.run().seconds(6);          // respawned at 7 s, control at 10.5 s
    player().TakeDamage(200);    // forced in the respawn's no-control window
    EXPECT_EQ(player().hp, 100);
    EXPECT_TRUE(player().alive);
    t.run().seconds(6);
    EXPECT_EQ(deathScript().lifes, 2);
    EXPECT_EQ(times("player.died").size(), 1u);
    EXPECT_EQ(times("player.respawned").size(), 1u);
    EXPECT_EQ(times("fade.start", "Fade GameManager solid").size(), 1u);
    ASSERT_EQ(times("player.control", "on").size(), 1u);
    EXPECT_NEAR(times("player.control", "on")[0] - d, 10.5, kFrame + 1e-4);

    // In control again, the next death counts.
    player().TakeDamage(200);
    t.run().seconds(1);
    EXPECT_EQ(times("player.died").size(), 2u);
    EXPECT_EQ(deathScript().lifes, 1);
}

TEST_F(DeathSequence, TheWatchRaisesTheDeathOnceWhenTheHealthRunsOutInControl) {
    boot(2);
    const double hit = t.time();
    player().TakeDamage(60);
    t.run().seconds(1.1);
    EXPECT_TRUE(trace.events("player.died").empty());
    player().TakeDamage(60); // 100 -> -20
    t.run().seconds(1.1);
    player().TakeDamage(60); // ignored: dead
    t.run().seconds(3);
    ASSERT_EQ(times("player.died").size(), 1u) << trace.joined();
    EXPECT_NEAR(first("player.died") - hit, 1.1 + kFrame, 2 * kFrame) << "in the frame the health ran out";
    EXPECT_EQ(deathScript().lifes, 1);
    t.run().seconds(10);
    EXPECT_EQ(times("player.died").size(), 1u) << "a respawned player is a new life";
    player().TakeDamage(200);
    t.run().seconds(1);
    EXPECT_EQ(times("player.died").size(), 2u);
}

TEST_F(DeathSequence, ADeathWhileControlIsOffIsRaisedWhenControlReturns) {
    boot(2);
    hub().getComponent<FPSPlayer>().ATCPlayer(false); // a scripted moment
    player().TakeDamage(200);
    t.run().seconds(3);
    EXPECT_TRUE(trace.events("player.died").empty());
    hub().getComponent<FPSPlayer>().ATCPlayer(true);
    t.run().frames(1);
    EXPECT_EQ(times("player.died").size(), 1u);
}

TEST_F(DeathSequence, TheRestartButtonStartsTheGameOverThroughTheRealInputPath) {
    boot(1);
    deathScript().Death_Event();
    t.run().seconds(7);
    ASSERT_TRUE(t.tap("RestartButton"));
    EXPECT_EQ(trace.events("game.restart").size(), 1u);
    t.run().frames(2);
    EXPECT_FALSE(deathMenuShown()) << "the boot scene starts anew";
    EXPECT_EQ(deathScript().lifes, 3) << "with the scene data's lives";
}

TEST_F(DeathSequence, WithoutARespawnPointTheRespawnIsALoggedErrorAndTheGameGoesOn) {
    ads_helpers::setLocalAds(1, 1);
    t.boot();
    t.run().frames(1);
    testing_support::LogCapture log;
    deathScript().Death_Event(); // no level handed anything over
    t.run().seconds(12);
    EXPECT_NE(log.joined().find("ResetPlayerPosition"), std::string::npos) << log.joined();
    EXPECT_EQ(times("fade.start", "Fade GameManager clear").size(), 1u) << "the other sequences still run";
}

} // namespace
