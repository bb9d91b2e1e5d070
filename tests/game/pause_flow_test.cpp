// The pause key pressed at awkward moments (the phone's back button is the pause key, and a
// panicked player presses it): every pattern of presses over the three frames around a death,
// the menu's return after a respawn, the level start's hand-over and the chapter's ending.
// Afterwards a player who presses again whenever the menu is open always gets the game back.
#include "tests/game/death_fixture.h"

#include <functional>
#include <memory>

#include "game/level/events.h"
#include "game/presentation/subtitles.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input_system.h"

using namespace engine;
using namespace game;
using death_testing::DeathWorld;

namespace {

// One run of the game from the boot scene, a fresh world each.
class Play : public DeathWorld {
public:
    void TestBody() override {}
    using DeathWorld::boot;
    using DeathWorld::deathScript;
    using DeathWorld::hub;
    using DeathWorld::inControl;
    using DeathWorld::menu;
    using DeathWorld::player;
    using DeathWorld::t;
    using DeathWorld::trace;

    bool menuOpen() { return menu().canvas->activeInHierarchy(); }
    bool settled() { return !menuOpen() && t.world().time().timeScale() == 1 && !audio::paused(); }
    void pressPause() {
        InputSystem& input = InputSystem::of(t.world());
        for (InputEventType type : {InputEventType::KeyDown, InputEventType::KeyUp}) {
            InputEvent e;
            e.type = type;
            e.key = "Escape";
            input.feed(e);
        }
    }
};

struct Moment {
    const char* name;
    std::function<void(Play&)> setUp;   // before the first frame counted
    std::function<bool(Play&)> flipped; // the menu's availability has changed
    std::function<bool(Play&)> done;    // the moment is over and the game is back
};

std::unique_ptr<Play> start(const Moment& m) {
    auto run = std::make_unique<Play>();
    run->boot(3);
    m.setUp(*run);
    return run;
}

// Frames from the set-up to the one in which the menu's availability changes.
int framesToFlip(const Moment& m) {
    auto run = start(m);
    for (int n = 1; n < 60 * 40; ++n) {
        run->t.run().frames(1);
        if (m.flipped(*run)) return n;
    }
    return -1;
}

TEST(PauseFlow, EveryPressPatternAroundTheMenusSwitchesEndsWithTheGameBack) {
    const Moment moments[] = {
        {"death", [](Play& f) { f.player().TakeDamage(200); },
         [](Play& f) { return !f.menu().Menu_Active; },
         [](Play& f) {
             return !f.trace.events("player.respawned").empty() && f.inControl() && !f.deathScript().dying() &&
                    f.menu().Menu_Active && f.settled();
         }},
        {"respawn",
         [](Play& f) {
             f.deathScript().Death_Event();
             f.t.run().seconds(8.9); // the menu comes back 9 s after the death
         },
         [](Play& f) { return f.menu().Menu_Active; },
         [](Play& f) { return f.inControl() && !f.deathScript().dying() && f.settled(); }},
        {"level start",
         [](Play& f) {
             f.menu().Menu_Active = false;
             f.hub().getComponent<FPSPlayer>().ATCPlayer(false);
             Events& events = f.hub().getComponent<Events>();
             for (int slot : {2, 3}) events.objects[std::size_t(slot)] = f.t.world().createObject("StartUpObject");
             events.InitialEvents(f.t.world().createObject("Spot1"), f.t.world().createObject("Spot2"));
             f.t.run().seconds(5.9);
         },
         [](Play& f) { return f.menu().Menu_Active; },
         [](Play& f) { return f.inControl() && f.settled(); }},
        {"chapter ending",
         [](Play& f) {
             f.hub().getComponent<Subtitles>().GetSubtitle(2, 0);
             f.t.run().seconds(21.4);
         },
         [](Play& f) { return !f.menu().Menu_Active; },
         [](Play& f) { return !f.trace.events("game.restart").empty(); }},
    };
    for (const Moment& m : moments) {
        const int flip = framesToFlip(m);
        ASSERT_GT(flip, 1) << m.name;
        // Presses in the frame before the switch, the frame of it and the frame after: each of
        // the seven patterns.
        for (int pattern = 1; pattern < 8; ++pattern) {
            SCOPED_TRACE(std::string(m.name) + ", presses " + std::to_string(pattern & 1) +
                         std::to_string((pattern >> 1) & 1) + std::to_string((pattern >> 2) & 1));
            auto run = start(m);
            Play& f = *run;
            const int lives = f.deathScript().lifes;
            f.t.run().frames(flip - 2);
            for (int k = 0; k < 3; ++k) {
                if (pattern & (1 << k)) f.pressPause();
                f.t.run().frames(1);
            }
            bool back = false;
            for (int n = 0; n < 60 * 30 && !back; ++n) {
                if (f.menuOpen()) f.pressPause(); // the menu is open: the player resumes
                f.t.run().frames(1);
                back = m.done(f);
            }
            EXPECT_TRUE(back) << "menu open " << f.menuOpen() << ", time scale " << f.t.world().time().timeScale()
                              << ", control " << f.inControl();
            const std::string name = m.name;
            const int lost = name == "death" ? 1 : 0; // the respawn's death came before `lives`
            if (name != "chapter ending") {
                EXPECT_EQ(f.deathScript().lifes, lives - lost);
            }
            EXPECT_LE(f.trace.events("player.died").size(), 1u);
        }
    }
}

// Back from the background (another app, a hidden tab, a locked screen) mid-fight, the game
// waits under the pause menu for the player's hands instead of going on at once; where the menu
// cannot be opened (a death under way) it stays shut, an open menu stays open, and RESUME gives
// the game back.
TEST(PauseFlow, TheAppBackFromTheBackgroundFindsTheMenuOpen) {
    const struct {
        const char* when;
        std::function<void(Play&)> setUp;
        bool opens;
    } cases[] = {
        {"in play", [](Play&) {}, true},
        {"the menu already open", [](Play& f) { f.pressPause(); }, true},
        {"during a death", [](Play& f) { f.player().TakeDamage(200); }, false},
        {"twice over", [](Play& f) { f.t.world().appReturned(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        Play f;
        f.boot(3);
        c.setUp(f);
        f.t.run().frames(2);
        const bool openBefore = f.menuOpen();
        f.t.world().appReturned();
        f.t.run().frames(2);
        EXPECT_EQ(f.menuOpen(), c.opens);
        if (!c.opens) continue;
        EXPECT_EQ(f.t.world().time().timeScale(), 0.0f);
        EXPECT_FALSE(f.inControl());
        EXPECT_EQ(f.trace.events("pause.open").size(), 1u) << (openBefore ? "not closed and opened again" : "");
        f.pressPause();
        f.t.run().frames(2);
        EXPECT_TRUE(f.settled());
        EXPECT_TRUE(f.inControl()) << "RESUME gives the control back";
    }
}

} // namespace
