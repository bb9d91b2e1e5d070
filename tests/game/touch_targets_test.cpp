// Every control of every screen a thumb can reach: at least 48 dp on each side and 8 dp from
// every other control of the same screen, on the screen. The controls are found, not listed:
// each screen of the table is brought up the way the game brings it up, and every element shown
// there that takes pointers and that nothing covers is measured, so a new button is measured too.
//
// The phone is a 6.1-inch one of 2532x1170 pixels (2.86 px/dp; 48 dp is about 127 reference
// pixels at its canvas scale of 1170/1080). Each test size counts as that phone's height or as a
// 6.1-inch screen of its own shape, whichever makes a dp larger, so a wide phone (21:9) is not let
// off lighter than the reference one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/death/death_script.h"
#include "game/player/fixed_touch_field.h"
#include "game/player/fps_player.h"
#include "game/shell/menu_game.h"
#include "game/shell/run_settings.h"
#include "game/weapons/weapon_script.h"
#include "platform/ads/ad_placeholder.h"
#include "platform/core/screen.h"
#include "platform/input/input_system.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/ui_system.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

constexpr float kPhoneDiagonalInches = 6.1f;
constexpr float kPhoneWidth = 2532, kPhoneHeight = 1170;

float pixelsPerDpOf(float width, float height) {
    return std::hypot(width, height) / kPhoneDiagonalInches / 160;
}

ScreenInfo phoneScreen(int width, int height) {
    const float asThePhone = pixelsPerDpOf(kPhoneWidth, kPhoneHeight) * float(height) / kPhoneHeight;
    return {width, height, std::max(asThePhone, pixelsPerDpOf(float(width), float(height)))};
}

const ScreenInfo kScreens[] = {phoneScreen(2532, 1170), phoneScreen(1688, 780), phoneScreen(1024, 768),
                               phoneScreen(2520, 1080), phoneScreen(1280, 720)};

std::string sizeName(const ScreenInfo& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

struct Target {
    std::string name;
    Rect rect;
};

bool takesPointers(const GameObject& o) {
    for (const auto& c : o.components())
        if (c->enabled() && dynamic_cast<const PointerHandler*>(c.get())) return true;
    return false;
}

// Every element on screen that a finger can press. An element as large as the screen (the look
// area) is what lies around the controls, not one of them.
std::vector<Target> targetsOnScreen(World& world) {
    UiSystem& ui = world.requireSystem<UiSystem>();
    ui.layout();
    const Vec2 screenSize(float(screen().width), float(screen().height));
    std::vector<Target> out;
    for (const auto& object : world.objects()) {
        if (!object->activeInHierarchy() || !takesPointers(*object)) continue;
        const auto rect = ui.rectOf(*object);
        if (!rect || !ui.uncovered(*object)) continue;
        if (rect->size().x >= screenSize.x && rect->size().y >= screenSize.y) continue;
        out.push_back({object->name(), *rect});
    }
    return out;
}

// Plays input script lines whose times count from now.
void play(TestWorld& t, const std::string& lines) { t.playScript(lines, t.world().time().unscaledTime()); }

void tapAndWait(TestWorld& t, const char* widget, double seconds) {
    ASSERT_TRUE(t.tap(widget)) << widget << " is not on screen";
    t.run().seconds(seconds);
}

// --- the screens, each brought up from a fresh boot

void titleMenu(TestWorld& t) { t.run().seconds(13); } // the opening ends with the menu at 12 s
void titleExitQuestion(TestWorld& t) {
    titleMenu(t);
    tapAndWait(t, "ExitButton", 0.1);
}
void titlePanel(TestWorld& t) {
    titleMenu(t);
    tapAndWait(t, "ControlsButton", 0.4);
}
void titleIntro(TestWorld& t) {
    titleMenu(t);
    tapAndWait(t, "PlayButton", 2.2);
}
// In play: the title gone and the menu available, as the level's start leaves it.
void inGame(TestWorld& t) {
    t.run().frames(2);
    t.scenes().unloadInBackground("MenuTitle");
    t.run().frames(2);
    t.world().requireWithTag("MC").getComponent<game::Menu_Game>().Menu_Active = true;
}
void hudLeftHanded(TestWorld& t) {
    inGame(t);
    t.world().requireWithTag("GM").getComponent<game::RunSettings>().SetLeftHanded(true);
    t.run().frames(1);
}
// Mid-reload, the pistol tipped in across the middle: the ammo counter shows its reload bar.
void hudLeftHandedReloading(TestWorld& t) {
    hudLeftHanded(t);
    t.world().requireWithTag("GM").getComponent<game::FPSPlayer>().ATCPlayer(true);
    auto& gun = t.world().findByName("Pistol")->getComponent<game::WeaponScript>();
    gun.mag = gun.magSize - 1;
    gun.ReloadGun();
    ASSERT_TRUE(gun.reloading);
    t.run().seconds(0.7);
}
void pauseMenu(TestWorld& t) {
    inGame(t);
    tapAndWait(t, "MenuButton", 0.1);
}
void settingsPage(TestWorld& t) {
    pauseMenu(t);
    tapAndWait(t, "SettingsButton", 0.1);
}
void pauseExitQuestion(TestWorld& t) {
    pauseMenu(t);
    tapAndWait(t, "QuitButton", 0.1);
}
void deathMenu(TestWorld& t) {
    inGame(t);
    t.world().requireWithTag("GM").getComponent<game::Death_Script>().dm->setActive(true); // as the last death shows it
    t.run().frames(1);
}

struct Screen {
    const char* name;
    std::function<void(TestWorld&)> bringUp;
    AdFormat ad = AdFormat::Interstitial;
    double adCountdown = -1; // 0 or more: an ad of `ad` over the game, this long to run
};

const Screen kScreenTable[] = {
    {"title", titleMenu},
    {"title, exit question", titleExitQuestion},
    {"title, controls panel", titlePanel},
    {"intro", titleIntro},
    {"HUD", inGame},
    {"HUD, left-handed", hudLeftHanded},
    {"HUD, left-handed, reloading", hudLeftHandedReloading},
    {"pause menu", pauseMenu},
    {"settings", settingsPage},
    {"pause, exit question", pauseExitQuestion},
    {"death menu", deathMenu},
    {"interstitial ad, closable", inGame, AdFormat::Interstitial, 0},
    {"rewarded ad, counting down", inGame, AdFormat::Rewarded, 30},
    {"rewarded ad, earned", inGame, AdFormat::Rewarded, 0},
};

void PrintTo(const Screen& s, std::ostream* out) { *out << s.name; }

class TouchTargets : public ::testing::TestWithParam<Screen> {
protected:
    ~TouchTargets() override { setScreen({}); }
};

TEST_P(TouchTargets, EveryControlIsThumbSizedApartAndOnScreen) {
    const Screen& s = GetParam();
    TestWorld t;
    t.boot();
    s.bringUp(t);
    std::unique_ptr<AdPlaceholder> ad;
    if (s.adCountdown >= 0) {
        ad = std::make_unique<AdPlaceholder>(t.world(), AdPlaceholder::Listener{});
        const double now = t.world().time().unscaledTime();
        ad->enqueue({s.ad, 1, 1, s.adCountdown}, now);
        ad->update(now);
    }
    for (const ScreenInfo& size : kScreens) {
        setScreen(size);
        t.run().frames(1);
        const std::string where = std::string(s.name) + " at " + sizeName(size);
        const float least = 48 * size.pixelsPerDp, apart = 8 * size.pixelsPerDp;
        const std::vector<Target> targets = targetsOnScreen(t.world());
        ASSERT_FALSE(targets.empty()) << "nothing to press on the " << where;
        for (const Target& a : targets) {
            EXPECT_GE(a.rect.size().x, least - 0.5f) << a.name << " is too narrow on the " << where;
            EXPECT_GE(a.rect.size().y, least - 0.5f) << a.name << " is too low on the " << where;
            EXPECT_TRUE(a.rect.min.x >= -0.5f && a.rect.min.y >= -0.5f && a.rect.max.x <= float(size.width) + 0.5f &&
                        a.rect.max.y <= float(size.height) + 0.5f)
                << a.name << " leaves the " << where;
        }
        for (std::size_t i = 0; i < targets.size(); ++i)
            for (std::size_t j = i + 1; j < targets.size(); ++j) {
                const Rect &a = targets[i].rect, &b = targets[j].rect;
                const float dx = std::max(a.min.x, b.min.x) - std::min(a.max.x, b.max.x);
                const float dy = std::max(a.min.y, b.min.y) - std::min(a.max.y, b.max.y);
                EXPECT_GE(std::max(dx, dy), apart - 0.5f)
                    << targets[i].name << " and " << targets[j].name << " on the " << where;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, TouchTargets, ::testing::ValuesIn(kScreenTable),
                         [](const ::testing::TestParamInfo<Screen>& param) {
                             std::string name;
                             for (const char* c = param.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// The ad's close control and the game's pause button never share a place, in either layout: a
// double tap on the close control closed the ad and opened the pause menu. And what closes the
// ad is not delivered beneath it: a finger down on the ad stays the ad's until it lifts.
TEST(AdClose, ADoubleTapOnTheClosingControlNeverReachesThePauseButton) {
    for (bool leftHanded : {false, true})
        for (const ScreenInfo& size : kScreens) {
            SCOPED_TRACE(sizeName(size) + (leftHanded ? " left-handed" : ""));
            setScreen(size);
            testing_support::TraceCapture trace;
            TestWorld t;
            t.boot();
            inGame(t);
            t.world().requireWithTag("GM").getComponent<game::RunSettings>().SetLeftHanded(leftHanded);
            AdPlaceholder ad(t.world(), AdPlaceholder::Listener{});
            ad.enqueue({AdFormat::Interstitial, 1, 1, 0}, t.world().time().unscaledTime());
            t.run().frames(1);
            ad.update(t.world().time().unscaledTime());
            t.run().frames(1);
            UiSystem& ui = t.world().requireSystem<UiSystem>();
            const auto close = ui.widgetCentre(kAdCloseWidget);
            ASSERT_TRUE(close);
            const std::string at = std::to_string(int(close->x)) + " " + std::to_string(int(close->y));
            play(t, "0 down 1 " + at + "\n0.08 up 1\n0.2 down 1 " + at + "\n0.28 up 1\n");
            for (int i = 0; i < 30; ++i) {
                t.run().frames(1);
                ad.update(t.world().time().unscaledTime());
            }
            EXPECT_FALSE(ad.onScreen()) << trace.joined();
            EXPECT_TRUE(trace.events("pause.open").empty()) << trace.joined();

            // A finger resting on the next ad as it closes, dragging on after: it stays the
            // ad's until it lifts, and the look area under it never hears of it.
            ad.enqueue({AdFormat::Interstitial, 2, 2, 0}, t.world().time().unscaledTime());
            ad.update(t.world().time().unscaledTime());
            t.run().frames(1);
            const std::string rest = std::to_string(size.width / 2) + " " + std::to_string(size.height / 2);
            const std::string on = std::to_string(size.width / 2 + 90) + " " + std::to_string(size.height / 2);
            play(t, "0 down 2 " + rest + "\n0.05 down 1 " + at + "\n0.1 up 1\n0.2 move 2 " + on + "\n0.3 up 2\n");
            auto& look = t.world().findByName("LookArea")->getComponent<game::FixedTouchField>();
            bool looked = false;
            for (int i = 0; i < 30; ++i) {
                t.run().frames(1);
                ad.update(t.world().time().unscaledTime());
                looked = looked || look.Pressed;
            }
            EXPECT_FALSE(ad.onScreen());
            EXPECT_FALSE(looked) << "a finger that went down on the ad reached the look area";
            setScreen({});
        }
}

} // namespace
