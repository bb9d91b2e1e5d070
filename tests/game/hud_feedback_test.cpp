// What the HUD shows of the game's state, on the real boot scene: the hurt edges and the
// low-health view, the ammo count through shots and a reload, the boss bar, and the run's
// settings (look speed, volumes, the left-handed layout) with their end at a restart.
#include <gtest/gtest.h>

#include "game/enemies/mutant.h"
#include "game/hub.h"
#include "game/hud/ammo_counter.h"
#include "game/hud/boss_bar.h"
#include "game/hud/crosshair.h"
#include "game/hud/hurt_feedback.h"
#include "game/level/events.h"
#include "game/player/fps_player.h"
#include "game/player/mouse_look.h"
#include "game/player/player.h"
#include "game/shell/menu_game.h"
#include "game/shell/run_settings.h"
#include "game/weapons/weapon_script.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/recording_backend.h"
#include "platform/core/screen.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_file.h"
#include "platform/input/input_system.h"
#include "platform/render/render_scene.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;
using namespace game;

namespace {

// Each test gets a freshly booted world. The helpers look things up at each call instead of
// keeping references, so the settings test can ask for settings() again after RestartGame().
class HudFeedback : public ::testing::Test {
protected:
    // Both members already exist when this body runs, so whatever the boot traces is captured too.
    // The closing frame runs after the unload request and before the test body.
    HudFeedback() {
        t.boot();
        t.run().frames(2);
        // In play the title screen is gone; it draws above the boot scene's menus.
        t.scenes().unloadInBackground("MenuTitle");
        t.run().frames(1);
    }
    GameObject& hub() { return t.world().requireWithTag("GM"); }
    Player& player() { return t.world().requireWithTag("Player").getComponent<Player>(); }
    HurtFeedback& hurt() { return t.world().findByName("HurtFeedback")->getComponent<HurtFeedback>(); }
    WeaponScript& gun() { return t.world().findByName("Pistol")->getComponent<WeaponScript>(); }
    RunSettings& settings() { return hub().getComponent<RunSettings>(); }
    const std::string& label(const char* name) { return t.world().findByName(name)->getComponent<Text>().text(); }
    // The strengths are read from the render scene's effects, the values handed to the renderer,
    // and not from the HUD components that set them.
    float edges() { return RenderScene::of(t.world())->screenEffects().hurt; }
    float lowView() { return RenderScene::of(t.world())->screenEffects().lowHealth; }
    // Counts the traced sounds since the start of the test or the last trace.clear(). The opening
    // quote ties the match to the start of a quoted name, and the end is left open: "hud_hurt_"
    // counts every clip whose name begins that way.
    int soundsPlayed(const char* clip) {
        int n = 0;
        for (const std::string& line : trace.events("sound.played"))
            if (line.find(std::string("\"") + clip) != std::string::npos) ++n;
        return n;
    }

    // Declared before the world, so it is built first and destroyed last: the capture spans the
    // world's whole life. Keep this order.
    testing_support::TraceCapture trace;
    testing_support::TestWorld t;
};

TEST_F(HudFeedback, TheRedEdgesFollowTheDamageAndFadeInAboutSixTenths) {
    // Each row: damage, strength the edges come in at.
    const struct {
        int damage;
        // The rows fit 0.3 + 0.025 × damage, capped at 1: 15 gives 0.3 + 0.375 = 0.675, while 60
        // would give 1.8 and shows as 1.
        float strength;
    } hits[] = {{5, 0.425f}, {15, 0.675f}, {25, 0.925f}, {60, 1.0f}};
    float previous = 0;
    for (const auto& h : hits) {
        // Full points again before each row. The four hits add up to 105, more than the 100 a
        // player starts with, so without this the last one would land on too few points.
        player().SetStatus(true);
        t.run().seconds(1.1); // past any immunity and fade
        ASSERT_EQ(edges(), 0.0f);
        player().TakeDamage(h.damage);
        t.run().frames(1);
        EXPECT_NEAR(edges(), h.strength, 0.02f) << h.damage;
        EXPECT_GE(edges(), previous) << "a harder hit shows stronger";
        previous = edges();
        // The fade is linear over 0.6 s, so half the time leaves half the strength: a hit of 25
        // goes from 0.925 to about 0.46.
        t.run().seconds(0.3);
        EXPECT_NEAR(edges(), h.strength * 0.5f, 0.05f) << "halfway through the fade";
        // One frame, 0.3 s and 0.32 s together pass 0.6 s, which is why the next check can ask for
        // exactly zero.
        t.run().seconds(0.32);
        EXPECT_EQ(edges(), 0.0f) << "gone after 0.6 s";
    }
    EXPECT_EQ(trace.events("hud.hurt").size(), 4u);
    // The trace rounds the strength to two decimals, so 0.675 reads 0.68.
    EXPECT_TRUE(trace.contains("hud.hurt 15 0.68"));
    EXPECT_EQ(soundsPlayed("hud_hurt_"), 4);
    EXPECT_EQ(InputSystem::of(t.world()).rumblesRequested(), 4) << "each hit asks for a vibration";
}

TEST_F(HudFeedback, NothingShowsWhileImmuneOrDead) {
    player().TakeDamage(20);
    t.run().frames(1);
    const float first = edges();
    // Short enough that the first hit's fade and its immunity are both still running when the next
    // hit comes.
    t.run().seconds(0.3);
    player().TakeDamage(40); // immune: not counted, nothing shown
    t.run().frames(1);
    // A counted hit of 40 would have brought the edges in at full strength, so a value below the
    // first reading shows that the fade was not restarted.
    EXPECT_LT(edges(), first) << "the first hit's fade goes on";
    EXPECT_EQ(trace.events("hud.hurt").size(), 1u);

    t.run().seconds(1);
    player().TakeDamage(200); // kills
    // Outlasts both the fade and any immunity from the killing hit, so only death can be the
    // reason the next hit is ignored.
    t.run().seconds(1.1);
    player().TakeDamage(30); // dead: not counted
    t.run().frames(1);
    // The two are the hit of 20 and the killing one: a fatal hit is still shown, the one after it
    // is not.
    EXPECT_EQ(trace.events("hud.hurt").size(), 2u);
    EXPECT_EQ(edges(), 0.0f);

    // Vibration off for the run: the hurt still shows, the device stays still.
    player().SetStatus(true);
    settings().SetVibration(false);
    // Read after the earlier hits, which asked for vibrations of their own; only a change from
    // this number counts.
    const int rumbles = InputSystem::of(t.world()).rumblesRequested();
    t.run().seconds(1.1);
    player().TakeDamage(10);
    t.run().frames(1);
    EXPECT_GT(edges(), 0.0f);
    EXPECT_EQ(InputSystem::of(t.world()).rumblesRequested(), rumbles);
}

TEST_F(HudFeedback, UnderThirtyTheHeartBeatsAndTheViewDrainsUntilTheRespawn) {
    player().TakeDamage(65); // 35 left: not yet
    // Long enough for a heartbeat to have sounded if 35 points were low enough, and for the
    // immunity to end so that the next hit counts.
    t.run().seconds(1.5);
    EXPECT_EQ(lowView(), 0.0f);
    EXPECT_EQ(soundsPlayed("hud_heartbeat"), 0);
    player().TakeDamage(10); // 25 left
    t.run().seconds(2.5);
    EXPECT_GT(lowView(), 0.6f);
    EXPECT_GE(soundsPlayed("hud_heartbeat"), 2) << "a slow beat, about once a second";
    EXPECT_LE(soundsPlayed("hud_heartbeat"), 3);

    player().SetStatus(true); // the respawn's full points
    t.run().seconds(0.5);
    EXPECT_EQ(lowView(), 0.0f);
    // The count of played sounds never goes down, so silence is checked as no growth over the next
    // two seconds.
    const int beats = soundsPlayed("hud_heartbeat");
    t.run().seconds(2);
    EXPECT_EQ(soundsPlayed("hud_heartbeat"), beats) << "the heart is quiet again";
}

TEST_F(HudFeedback, TheAmmoCountFollowsShotsAndTheReload) {
    on<FPSPlayer>(hub()).ATCPlayer(true); // the gun fires only for a player in control
    EXPECT_EQ(label("AmmoCount"), "8");
    EXPECT_EQ(label("AmmoReserve"), "/ \u221e");
    for (int shot = 1; shot <= 3; ++shot) {
        gun().Fire();
        t.run().seconds(0.2);
        EXPECT_EQ(label("AmmoCount"), std::to_string(8 - shot));
    }
    auto& counter = t.world().findByName("AmmoCounter")->getComponent<AmmoCounter>();
    gun().ReloadGun();
    // Half of the reload is shown after 0.6 s, which puts the whole at about 1.2 s, well inside
    // the 3 s limit given to the wait below.
    t.run().seconds(0.6);
    EXPECT_TRUE(gun().reloading);
    EXPECT_EQ(label("AmmoCount"), "5") << "the magazine is not full until the clip loads it";
    EXPECT_NEAR(counter.reloadShown(), 0.5f, 0.05f);
    ASSERT_TRUE(t.run().until([&] { return !gun().reloading; }, 3));
    // The wait ends as soon as the gun is done; one more frame lets the counter pick up the new
    // magazine whatever the order of updates.
    t.run().frames(1);
    EXPECT_EQ(label("AmmoCount"), "8");
    EXPECT_EQ(counter.reloadShown(), 0.0f);
    // Emptied, it reads 0 until the next reload.
    gun().SetMag(0);
    t.run().frames(1);
    EXPECT_EQ(label("AmmoCount"), "0");
}

TEST_F(HudFeedback, TheBossBarFollowsTheBossesPointsAndGoesWithItsDeath) {
    auto& bar = t.world().findByName("BossBar")->getComponent<BossBar>();
    GameObject* frame = bar.frame.get();
    ASSERT_NE(frame, nullptr);
    // A mutant that is not the boss brings no bar.
    GameObject& grunt = t.world().createObject("Grunt");
    // The same tag as the boss gets below, so the tag alone must not bring the bar up; the id
    // decides. This one stays alive with 100 points to the end and must not keep the bar open
    // either.
    grunt.setTag("Mutante");
    auto& g = grunt.addComponent<Mutant>();
    g.setEnabled(false); // its behaviour is not under test, only its points
    g.hp = 100;
    t.run().seconds(0.5);
    EXPECT_FALSE(frame->activeSelf());

    GameObject& bossObject = t.world().createObject("Boss");
    bossObject.setTag("Mutante");
    auto& boss = bossObject.addComponent<Mutant>();
    boss.setEnabled(false);
    // The id and the points are set before the next frame runs, so the bar first meets the boss at
    // 400 and takes that as full. Later fractions are measured against it: 300 / 400 = 0.75.
    boss.id = BossBar::kBossId;
    boss.hp = 400;
    t.run().seconds(0.5);
    ASSERT_TRUE(frame->activeSelf());
    EXPECT_EQ(bar.shownFraction(), 1.0f);
    // Each row: points left, fraction of the bar.
    for (auto [hp, fraction] : {std::pair{300, 0.75f}, {100, 0.25f}, {1, 0.0025f}}) {
        boss.hp = hp;
        t.run().frames(1);
        // The tolerance is tight enough to tell the last row, 1 / 400 = 0.0025, from an empty bar.
        EXPECT_NEAR(bar.shownFraction(), fraction, 1e-4f) << hp;
    }
    boss.hp = 0;
    t.run().frames(1);
    EXPECT_FALSE(frame->activeSelf()) << "gone when the boss dies";
}

TEST_F(HudFeedback, SettingsChangeTheLookAndTheVolumesUntilARestart) {
    // Through the pause menu's own buttons.
    auto& menu = t.world().requireWithTag("MC").getComponent<Menu_Game>();
    menu.SetActMenu(true);
    menu.Pause();
    t.run().frames(1);
    ASSERT_TRUE(t.tap("SettingsButton"));
    // Two look steps go from 1.0 to 1.5, two music steps from 100% to 80%, one effects step to
    // 90%. With the invert switch that makes six presses, each a real change, hence six traced
    // events below.
    for (const char* b : {"SetLookUp", "SetLookUp", "SetInvertButton", "SetMusicDown", "SetMusicDown", "SetEffectsDown"})
        ASSERT_TRUE(t.tap(b)) << b;
    EXPECT_FLOAT_EQ(settings().lookSensitivity, 1.5f);
    EXPECT_TRUE(settings().invertLook);
    EXPECT_EQ(label("SetLookValue"), "1.50\u00d7");
    EXPECT_EQ(label("SetMusicValue"), "80%");
    EXPECT_EQ(trace.events("settings.changed").size(), 6u);
    EXPECT_TRUE(trace.contains("settings.changed music 0.80"));

    // The look turns 1.5 times as far, and the vertical the other way.
    GameObject& body = t.world().createObject("Body");
    GameObject& head = t.world().createObject("Head");
    MouseLook look;
    look.Init(body.transform(), head.transform());
    // Ten units turn 30 degrees at a sensitivity of 1.5, so the same drag would turn 20 degrees at
    // 1.0.
    look.LookAxes = {10, 10};
    look.LookRotation(body.transform(), head.transform());
    const Vec3 f = head.transform().forward();
    // The angle from +z towards +x, so a positive result is a turn to the right.
    EXPECT_NEAR(glm::degrees(std::atan2(body.transform().forward().x, body.transform().forward().z)), 30, 0.01);
    EXPECT_LT(f.y, 0) << "dragging up looks down";
    EXPECT_NEAR(glm::degrees(std::asin(-f.y)), 30, 0.01);

    // The volumes scale what is heard of each group.
    AudioSystem& audio = *AudioSystem::of(t.world());
    EXPECT_FLOAT_EQ(audio.groupVolume(AudioGroup::Music), 0.8f);
    EXPECT_FLOAT_EQ(audio.groupVolume(AudioGroup::Effects), 0.9f);
    // The effects setting drives this group as well: one press lowered both to 0.9.
    EXPECT_FLOAT_EQ(audio.groupVolume(AudioGroup::Ui), 0.9f);
    AudioSource& effects = *hub().getComponents<AudioSource>()[0];
    effects.setClip(audio.library().get("sfx_pickup"));
    effects.play();
    t.run().frames(1);
    const VoiceState* voice = nullptr;
    // Other sources may be sounding too, so the voice is picked by its owner.
    for (const VoiceState& v : audio.recording()->voices())
        if (v.owner == &effects) voice = &v;
    ASSERT_NE(voice, nullptr);
    // The gain carries the group's 0.9 on top of the source's volume, while the mix's volume
    // leaves the group out. The two checks keep those apart.
    EXPECT_NEAR(voice->mix.gain, 0.9f * effects.volume(), 1e-4f);
    EXPECT_NEAR(voice->mix.volume, effects.volume(), 1e-4f) << "the traced volume is the source's own";

    // Escape on the settings page goes back to the menu, and only there: the menu stays open.
    GameObject& box = menu.canvas->transform().find("SettingsBox")->gameObject();
    ASSERT_TRUE(box.activeSelf());
    InputEvent escape;
    escape.type = InputEventType::KeyDown;
    escape.key = "Escape";
    InputSystem::of(t.world()).feed(escape);
    t.run().frames(1);
    // The release completes the press, so the key is not left held for the rest of the test.
    escape.type = InputEventType::KeyUp;
    InputSystem::of(t.world()).feed(escape);
    t.run().frames(1);
    EXPECT_FALSE(box.activeSelf());
    EXPECT_TRUE(menu.isOpen());
    EXPECT_TRUE(t.world().findByName("PauseBox")) << "the menu's own page is back";

    on<Events>(hub()).RestartGame();
    // The restart does not finish within the call, so wait for its trace and then a few frames
    // more. From here on everything is looked up afresh; references taken before the restart, such
    // as menu, box and audio, are not used again.
    ASSERT_TRUE(t.run().until([&] { return trace.contains("game.restart"); }, 5));
    t.run().frames(3);
    EXPECT_FLOAT_EQ(settings().lookSensitivity, 1.0f);
    EXPECT_FALSE(settings().invertLook);
    EXPECT_FLOAT_EQ(AudioSystem::of(t.world())->groupVolume(AudioGroup::Music), 1.0f);
    EXPECT_FLOAT_EQ(AudioSystem::of(t.world())->groupVolume(AudioGroup::Effects), 1.0f);
}

// At a row's limit a press changes nothing: it traces nothing, and its button is greyed out
// until a step the other way leaves the limit.
TEST_F(HudFeedback, ASettingsRowAtItsLimitTracesNothingAndGreysItsButtonOut) {
    auto& menu = t.world().requireWithTag("MC").getComponent<Menu_Game>();
    menu.SetActMenu(true);
    menu.Pause();
    t.run().frames(1);
    ASSERT_TRUE(t.tap("SettingsButton"));
    const struct {
        const char* up;
        const char* down;
        const char* value;
        // Zero for the volumes, which start at 100%: their up buttons must be greyed out before
        // any press.
        int stepsToTop; // from the scene's value
        int stepsToBottom;
        const char* top;
    } rows[] = {
        {"SetLookUp", "SetLookDown", "SetLookValue", 8, 11, "3.00\u00d7"},
        {"SetMusicUp", "SetMusicDown", "SetMusicValue", 0, 10, "100%"},
        {"SetEffectsUp", "SetEffectsDown", "SetEffectsValue", 0, 10, "100%"},
    };
    auto interactable = [&](const char* name) { return t.world().findByName(name)->getComponent<Button>().interactable(); };
    auto labelAlpha = [&](const char* name) {
        return t.world().findByName(std::string(name) + "Label")->getComponent<Text>().color().a;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        for (int i = 0; i < row.stepsToTop; ++i) ASSERT_TRUE(t.tap(row.up));
        EXPECT_EQ(label(row.value), row.top);
        EXPECT_FALSE(interactable(row.up)) << "greyed out at the top";
        EXPECT_LT(labelAlpha(row.up), 0.5f) << "its label dims too";
        EXPECT_TRUE(interactable(row.down));
        EXPECT_EQ(labelAlpha(row.down), 1.0f);
        // Emptied so that the check below sees only the presses made at the limit.
        trace.clear();
        // The taps must still land on the greyed button; otherwise an empty trace would prove
        // nothing.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.tap(row.up));
        EXPECT_TRUE(trace.events("settings.changed").empty()) << trace.joined();
        EXPECT_EQ(label(row.value), row.top);
        // From the top all the way down: 8 + 11 = 19 presses for the look, 10 for each volume.
        for (int i = 0; i < row.stepsToTop + row.stepsToBottom; ++i) ASSERT_TRUE(t.tap(row.down));
        EXPECT_FALSE(interactable(row.down)) << "greyed out at the bottom";
        EXPECT_TRUE(interactable(row.up));
        EXPECT_EQ(labelAlpha(row.up), 1.0f) << "lit again off the limit";
        trace.clear();
        ASSERT_TRUE(t.tap(row.down));
        EXPECT_TRUE(trace.events("settings.changed").empty()) << trace.joined();
        ASSERT_TRUE(t.tap(row.up));
        EXPECT_EQ(trace.events("settings.changed").size(), 1u) << "a real change is traced";
        EXPECT_TRUE(interactable(row.down));
    }
}

TEST_F(HudFeedback, TheCrosshairShowsWithControlAndMarksBodyAndHeadHits) {
    auto& cross = t.world().findByName("Crosshair")->getComponent<Crosshair>();
    t.run().frames(1);
    EXPECT_FALSE(cross.shown()) << "no control yet";
    GameObject& floorObject = t.world().createObject("TestFloor");
    floorObject.transform().setPosition({0, -1.5f, 0});
    floorObject.addComponent<BoxCollider>().setSize({40, 1, 40});
    on<FPSPlayer>(hub()).ATCPlayer(true);
    t.run().seconds(0.5);
    EXPECT_TRUE(cross.shown());

    // A mutant of the game's own template five metres down the line of fire.
    std::vector<LoadError> errors;
    auto library = SceneFile::read(testing_support::fixturePath("combat/Base.scene.json"), errors);
    ASSERT_TRUE(library) << joinErrors(errors);
    Transform& aim = *t.world().findByName("Pistol")->transform().find("arma");
    // The target is placed from the muzzle's own position and direction, so the shot meets it
    // wherever the player stands.
    const Vec3 ahead = aim.position() + aim.forward() * 5.0f;
    ObjectTemplate mutant(library, "Mutant", std::make_shared<IdDirectory>(), &t.scenes().assets());
    // The root sits one metre below the line of fire, so the shot passes through the body. The
    // rotation is the identity, w first.
    GameObject& m = instantiate(mutant, {ahead.x, ahead.y - 1.0f, ahead.z}, {1, 0, 0, 0});
    t.run().frames(1);
    // Enough points to outlive both shots, as the same mutant is used again for the head.
    m.getComponent<Mutant>().hp = 1000;
    gun().Fire();
    t.run().frames(1);
    ASSERT_EQ(trace.events("hud.hitmark").size(), 1u) << trace.joined();
    EXPECT_TRUE(trace.contains("hud.hitmark body"));
    EXPECT_GT(cross.markLeft(), 0.0f);
    EXPECT_EQ(soundsPlayed("hud_headshot"), 0);
    // Lets the body mark run out before the second shot.
    t.run().seconds(0.3);
    EXPECT_EQ(cross.markLeft(), 0.0f);

    // Set from the original point again, in case the mutant has moved since. With the root 1.72 m
    // below the line, the shot meets the head instead of the body.
    m.transform().setPosition({ahead.x, ahead.y - 1.72f, ahead.z}); // the head on the line
    t.run().frames(2);
    gun().Fire();
    t.run().frames(1);
    EXPECT_TRUE(trace.contains("hud.hitmark head"));
    EXPECT_EQ(soundsPlayed("hud_headshot"), 1);

    on<FPSPlayer>(hub()).ATCPlayer(false);
    t.run().frames(1);
    EXPECT_FALSE(cross.shown()) << "hidden again without control";
}

// Centre of a widget in screen pixels.
Vec2 centre(testing_support::TestWorld& t, const char* name) {
    // An assertion that returns early is not possible in a function with a result, so a missing
    // widget is recorded as a failure and given a point off the screen, and the test goes on.
    auto c = t.world().requireSystem<UiSystem>().widgetCentre(name);
    EXPECT_TRUE(c) << name;
    return c.value_or(Vec2{-1, -1});
}

TEST(HandedLayoutTest, TheLeftHandedLayoutMirrorsEveryControlAtEveryAspect) {
    // The order matters: right[] below is filled in step with this list, and right[1] is taken to
    // be the FireButton.
    const char* widgets[] = {"Joystick", "FireButton", "ReloadButton", "InteractButton", "CrouchButton",
                             "MenuButton", "AmmoCounter", "KeysCounter", "Crosshair"};
    // Three shapes of screen: 16:9, 4:3 and 21:9.
    for (ScreenInfo screen : {ScreenInfo{1280, 720, 1}, ScreenInfo{1024, 768, 2}, ScreenInfo{2520, 1080, 3}}) {
        // Set before the world is built, so the boot already lays the controls out for this size.
        setScreen(screen);
        testing_support::TestWorld t;
        t.boot();
        t.run().frames(2);
        std::vector<Vec2> right;
        for (const char* w : widgets) right.push_back(centre(t, w));
        t.world().requireWithTag("GM").getComponent<RunSettings>().SetLeftHanded(true);
        t.run().frames(1);
        for (std::size_t i = 0; i < std::size(widgets); ++i) {
            const Vec2 left = centre(t, widgets[i]);
            // Mirrored about the vertical middle: a centre at x = 200 on a screen 1280 wide moves
            // to 1080, and one in the middle stays put. Heights must not change.
            EXPECT_NEAR(left.x, float(screen.width) - right[i].x, 1.0f) << widgets[i] << " at " << screen.width;
            EXPECT_NEAR(left.y, right[i].y, 1e-3f) << widgets[i];
        }
        // The mirror check alone would also pass for controls sitting in the middle, so the sides
        // are checked as well.
        EXPECT_GT(centre(t, "Joystick").x, screen.width / 2.0f);
        EXPECT_LT(centre(t, "FireButton").x, screen.width / 2.0f);
        t.world().requireWithTag("GM").getComponent<RunSettings>().SetLeftHanded(false);
        t.run().frames(1);
        EXPECT_NEAR(centre(t, "FireButton").x, right[1].x, 1e-3f) << "and back";
    }
    // The screen is shared by the whole process and outlives each world; put the default back so
    // that later tests do not inherit the last size.
    setScreen({});
}

} // namespace
