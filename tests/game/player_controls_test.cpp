// The touch controls and the action buttons: the look area's per-frame movement (the press, a
// finger held still, two fingers, the mouse), Control's copying, and the boot scene's HUD:
// buttons bound to PlayerRC through the real pointer path and a layout a thumb can use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/player/fixed_button.h"
#include "game/player/fixed_touch_field.h"
#include "game/player/fps_player.h"
#include "game/presentation/subtitles.h"
#include "game/weapons/weapon_script.h"
#include "game/shell/menu_game.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/on_screen_joystick.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "tests/game/player_fixture.h"

using namespace engine;
using namespace game;
using namespace player_testing;

namespace {

// Feeds fingers, mouse and keys into the game as input events, steps frames and checks what the
// player ends up doing. A drag travels from the look area's TouchDist through Control into the
// controller's look axes and then turns the body and camera; the stick's vector takes the same
// road to the capsule. Events take effect when a frame runs, so the place of the frames calls
// between them is part of each test. The tests here use a player fixture scene, while the Hud
// tests further down boot the real scene and check its buttons and layout. The screen size is set
// through a free function and outlasts a world, so tests that change it put it back.
class TouchField : public PlayerFixture {
protected:
    // Gives the scene a few frames to start before the first finger goes down.
    TouchField() { frames(5); }
    FixedTouchField& field() { return object("LookArea").getComponent<FixedTouchField>(); }
    // The id names the finger for as long as it is down, so moves and the lift must repeat it.
    void down(std::int64_t id, Vec2 at) { finger(world(), InputEventType::FingerDown, id, at); }
    void move(std::int64_t id, Vec2 at) { finger(world(), InputEventType::FingerMove, id, at); }
    void up(std::int64_t id, Vec2 at) { finger(world(), InputEventType::FingerUp, id, at); }
    // Movement in y-down screen pixels as the look reads it (y up).
    static Vec2 look(Vec2 screenDelta) { return {screenDelta.x, -screenDelta.y}; }
};

TEST_F(TouchField, TheFirstFrameCountsFromThePressAndAStillFingerGivesZero) {
    // An earlier drag leaves its last position behind.
    down(1, {900, 300});
    frames(1);
    move(1, {1000, 250});
    frames(1);
    // From (900, 300) to (1000, 250) is 100 right and 50 up, which the look reads as (100, 50).
    EXPECT_EQ(field().TouchDist, look({100, -50}));
    up(1, {1000, 250});
    frames(1);
    EXPECT_FALSE(field().Pressed);
    EXPECT_EQ(field().TouchDist, Vec2(0, 0));

    // A new press that moves before its first frame: measured from where it went down.
    down(2, {700, 400});
    // Press and move fall into the same frame. Measured from the press the step is 30 right and 20
    // up; measured from the old drag's end at (1000, 250) it would be 270 to the left.
    move(2, {730, 380});
    frames(1);
    EXPECT_TRUE(field().Pressed);
    EXPECT_EQ(field().TouchDist, look({30, -20}));
    frames(1);
    EXPECT_EQ(field().TouchDist, Vec2(0, 0)) << "held still";
    // TouchDist is the step since the last frame, not the distance from the press: 730 to 735 and
    // 380 to 390 give 5 right and 10 down.
    move(2, {735, 390});
    frames(1);
    EXPECT_EQ(field().TouchDist, look({5, 10}));
    up(2, {735, 390});
    frames(1);
    EXPECT_EQ(field().TouchDist, Vec2(0, 0));
}

TEST_F(TouchField, ReleasedTheViewNeverTurnsWhateverTheJoystickDoes) {
    // The rotations are compared exactly at the end, so even a tiny drift while walking fails.
    const Quat body = player().transform().rotation();
    const Quat camera = rig().localRotation();
    for (Vec2 v : {Vec2(1, 0), Vec2(-1, 0.5f), Vec2(0, -1)}) {
        joystick(world(), v);
        frames(20);
    }
    EXPECT_EQ(player().transform().rotation(), body);
    EXPECT_EQ(rig().localRotation(), camera);
}

// Walking and looking with two thumbs, in both orders: the thumb lifting mid-drag shifts the
// touch list and a thumb coming back takes a freed finger number, and neither may move the view.
TEST_F(TouchField, TheFieldFollowsItsOwnFingerInEitherFingerOrder) {
    const Vec2 stick = centreOf("Stick");
    // Both orders run in the same world, so each pass has to end with both fingers lifted.
    for (bool thumbFirst : {true, false}) {
        SCOPED_TRACE(thumbFirst ? "thumb first" : "look finger first");
        Vec2 at{900, 300};
        // Keeps the look finger's position in step with the moves sent, so the expected step is
        // simply the argument.
        auto drag = [&](Vec2 by) {
            at += by;
            move(21, at);
        };
        if (thumbFirst) down(20, stick);
        else down(21, at);
        frames(1);
        if (thumbFirst) down(21, at);
        else down(20, stick);
        frames(1);
        drag({30, 0});
        move(20, stick + Vec2(0, -40));
        frames(1);
        // The stick finger moved 40 pixels in this same frame; none of that may show up in the
        // field.
        EXPECT_EQ(field().TouchDist, look({30, 0}));

        up(20, stick + Vec2(0, -40)); // mid-drag
        // A mouse that moves with no button down must not be taken for the dragging finger.
        mouse(world(), InputEventType::MouseMove, {100, 650});
        drag({10, 5});
        frames(1);
        // The lift, the mouse and the drag all land in one frame, and only the drag of (10, 5)
        // counts.
        EXPECT_EQ(field().TouchDist, look({10, 5})) << "the thumb lifted";
        frames(1);
        EXPECT_EQ(field().TouchDist, Vec2(0, 0));

        down(22, stick); // takes the thumb's old finger number
        frames(1);
        move(22, stick + Vec2(25, -15));
        frames(1);
        EXPECT_EQ(field().TouchDist, Vec2(0, 0)) << "the thumb is back and only walks";
        // Moving up the screen lowers the pixel y but makes the stick's y positive, which shows
        // that the returned thumb does drive the stick.
        EXPECT_GT(object("Stick").getComponent<OnScreenJoystick>().vector().y, 0);
        drag({-20, 0});
        frames(1);
        EXPECT_EQ(field().TouchDist, look({-20, 0}));

        up(21, at);
        frames(1);
        EXPECT_FALSE(field().Pressed);
        EXPECT_EQ(field().TouchDist, Vec2(0, 0));
        // Frees the stick for the second pass.
        up(22, stick);
        frames(1);
    }
}

// A palm or a tap that missed a button lands on the field while the look thumb drags: it leads
// while it is down, and whichever of the two lifts, the other looks on from where it is.
TEST_F(TouchField, ASecondFingerTakesOverAndTheOtherLooksOnWhenEitherLifts) {
    for (int lifted : {31, 30}) {
        SCOPED_TRACE(lifted == 31 ? "the second finger lifts" : "the first finger lifts");
        const int stays = lifted == 30 ? 31 : 30;
        down(30, {800, 300});
        frames(1);
        down(31, {1000, 400});
        frames(1);
        move(30, {820, 300});
        move(31, {1010, 390});
        frames(1);
        EXPECT_EQ(field().TouchDist, look({10, -10})) << "the second finger leads";
        const Vec2 left = stays == 30 ? Vec2(820, 300) : Vec2(1010, 390);
        move(stays, left + Vec2(50, 0));
        up(lifted, lifted == 30 ? Vec2(820, 300) : Vec2(1010, 390));
        frames(1);
        EXPECT_TRUE(field().Pressed);
        if (stays == 30) {
            // It moved while the other led; that was not looking and must not jump the view.
            EXPECT_EQ(field().TouchDist, Vec2(0, 0)) << "picked up where it is";
        } else {
            EXPECT_EQ(field().TouchDist, look({50, 0})) << "the leading finger looks on";
        }
        move(stays, left + Vec2(50, -30));
        frames(1);
        EXPECT_EQ(field().TouchDist, look({0, -30})) << "finger " << stays << " looks again";
        up(stays, left + Vec2(50, -30));
        frames(1);
        EXPECT_FALSE(field().Pressed) << "the last finger lifted";
        EXPECT_EQ(field().TouchDist, Vec2(0, 0));
    }
}

// The death menu hides the HUD with the fingers on it; they lift behind it. Shown again, nothing
// is still held, and the next thumb on the stick (taking a lifted finger's number) only walks.
TEST_F(TouchField, FingersLiftedWhileTheHudIsHiddenReleaseItsControls) {
    GameObject& hud = object("Hud");
    GameObject& hold = world().createObject("Hold");
    hold.transform().setParent(&hud.transform(), false);
    auto& rect = hold.addComponent<RectTransform>();
    rect.setAnchor({1, 0});
    rect.setPivot({1, 0});
    rect.setSize({150, 150});
    auto& button = hold.addComponent<FixedButton>();
    frames(2);
    const Vec2 stick = centreOf("Stick");
    OnScreenJoystick& joystick = object("Stick").getComponent<OnScreenJoystick>();

    down(40, {900, 400});
    down(41, stick);
    const Vec2 held = UiSystem::find(world())->rectOf(hold)->center();
    down(42, held);
    frames(1);
    move(40, {920, 400});
    move(41, stick + Vec2(0, -60));
    frames(1);
    ASSERT_TRUE(field().Pressed && joystick.held() && button.Pressed);
    hud.setActive(false);
    frames(2);
    up(40, {920, 400});
    up(41, stick);
    up(42, held);
    frames(2);
    hud.setActive(true);
    frames(1);
    EXPECT_FALSE(field().Pressed);
    EXPECT_FALSE(joystick.held());
    EXPECT_FALSE(button.Pressed);

    const Quat body = player().transform().rotation();
    const Quat camera = rig().localRotation();
    down(43, stick);
    frames(1);
    move(43, stick + Vec2(40, -50));
    frames(3);
    EXPECT_EQ(field().TouchDist, Vec2(0, 0));
    EXPECT_EQ(player().transform().rotation(), body);
    EXPECT_EQ(rig().localRotation(), camera);
    up(43, stick);
    frames(1);
}

// The same swipe, a twentieth of the screen's width, on a screen twice as large turns the view by
// the same angle: the drag is measured in the canvas's reference pixels.
TEST_F(TouchField, ASwipeAcrossTheScreenTurnsTheSameOnEveryScreen) {
    // Positions are fractions of the screen, so the swipe is 64 pixels at a width of 1280 and 128
    // at 2560, where two screen pixels make one reference pixel.
    auto swipe = [&](float width, float height) {
        setScreen({int(width), int(height), 1});
        // Each swipe starts from the same heading, so the yaw at the end is the angle it turned.
        face(0);
        frames(2);
        const Vec2 from{width * 0.6f, height * 0.5f};
        down(50, from);
        frames(1);
        // Four steps of a quarter each, one per frame; on the small screen that is 16 pixels a
        // step.
        for (int i = 1; i <= 4; ++i) {
            move(50, from + Vec2(width * 0.05f * float(i) / 4, 0));
            frames(1);
        }
        up(50, from + Vec2(width * 0.05f, 0));
        // The last step still has to pass from the field through Control to the controller before
        // the yaw is read.
        frames(3);
        return yawOf(player().transform().forward());
    };
    const float small = swipe(1280, 720);
    const float large = swipe(2560, 1440);
    // 64 pixels at 2 degrees make 128 degrees.
    EXPECT_NEAR(small, 64 * 2, 1e-3f) << "64 reference pixels at 2 degrees each";
    EXPECT_NEAR(large, small, 1e-3f);
    // The tests that follow count on this screen, where a pixel is a reference pixel.
    setScreen({1280, 720, 1});
}

TEST_F(TouchField, AMouseDragTurnsTheViewAsAFingerDoes) {
    const Vec2 path[] = {{640, 360}, {660, 350}, {690, 345}, {700, 345}, {700, 330}};
    struct Turned {
        float yaw, pitch;
    };
    // Plays the same path with either device, one point per frame, and gives the yaw and pitch
    // reached.
    auto turn = [&](bool withMouse) {
        face(0);
        // The identity levels the camera's target. Without it the mouse run would start at the
        // pitch the finger run left behind.
        fpc().m_MouseLook.m_CameraTargetRot = Quat(1, 0, 0, 0);
        frames(2);
        for (std::size_t i = 0; i < std::size(path); ++i) {
            if (withMouse) {
                mouse(world(), InputEventType::MouseMove, path[i]);
                // The mouse is moved to the first point before the press, so the drag starts at
                // (640, 360) and not where the pointer was last.
                if (i == 0) mouse(world(), InputEventType::MouseDown, path[i]);
            } else {
                finger(world(), i == 0 ? InputEventType::FingerDown : InputEventType::FingerMove, 5, path[i]);
            }
            frames(1);
        }
        if (withMouse)
            mouse(world(), InputEventType::MouseUp, path[std::size(path) - 1]);
        else
            finger(world(), InputEventType::FingerUp, 5, path[std::size(path) - 1]);
        // Lets the last step reach the view before the angles are read.
        frames(3);
        return Turned{yawOf(player().transform().forward()), pitchOf(rig().forward())};
    };
    const Turned byFinger = turn(false);
    const Turned byMouse = turn(true);
    // 60 px right and 30 px up at 2 degrees a pixel.
    EXPECT_NEAR(byFinger.yaw, 120, 1e-3f);
    // The path climbs from 360 to 330, and 30 pixels at 2 degrees make 60.
    EXPECT_NEAR(byFinger.pitch, 60, 1e-3f);
    EXPECT_NEAR(byMouse.yaw, byFinger.yaw, 1e-3f);
    EXPECT_NEAR(byMouse.pitch, byFinger.pitch, 1e-3f);
}

TEST_F(TouchField, ControlCopiesBothInputsWhileTheControllerIsOff) {
    // With the controller off the copied axes can be read back without the view or the body having
    // used them.
    fpc().setEnabled(false);
    joystick(world(), {0.3f, -0.4f});
    down(3, {700, 400});
    frames(1);
    move(3, {720, 410});
    frames(2); // the field measures in one frame, Control copies in the next
    EXPECT_EQ(fpc().RunAxis, Vec2(0.3f, -0.4f));
    // The finger went 20 right and 10 down, so the look gets (20, -10). The frame count matters:
    // by now the field itself has gone back to zero for the still finger.
    EXPECT_EQ(fpc().m_MouseLook.LookAxes, look({20, 10}));
    EXPECT_EQ(yawOf(player().transform().forward()), 0.0f) << "not used while off";
    joystick(world(), {0, 0});
    frames(1);
    // A released stick is copied too, so no old direction waits for the controller to be turned
    // on.
    EXPECT_EQ(fpc().RunAxis, Vec2(0, 0));
}

TEST_F(TouchField, AHalfPushedJoystickWalksTheRealPhysicsAtFullSpeed) {
    // The whole path: a finger on the on-screen stick, Control, the controller, the capsule.
    const Vec2 centre = centreOf("Stick");
    down(7, centre);
    frames(1);
    move(7, centre + Vec2(0, -50)); // half of the 100-dp radius, straight up the screen
    // Gets the player up to speed before the distance is measured.
    frames(10);
    EXPECT_NEAR(object("Stick").getComponent<OnScreenJoystick>().vector().y, 0.5f, 1e-4f);
    const Vec3 from = player().transform().position();
    seconds(1);
    const Vec3 moved = player().transform().position() - from;
    // The stick reads 0.5, yet a second covers 5 units and not 2.5: the push gives the direction,
    // not the pace.
    EXPECT_NEAR(moved.z, 5, 0.1f) << "forward at the walk speed";
    EXPECT_NEAR(moved.x, 0, 1e-3f);
    up(7, centre);
    // A few frames are allowed for the lift to arrive; after that the player must stand still.
    frames(3);
    const Vec3 stopped = player().transform().position();
    frames(10);
    EXPECT_LT(glm::distance(player().transform().position(), stopped), 1e-3f);
}

TEST(FixedButtonTest, PressedWhileAPointerIsDownOnIt) {
    testing_support::TestWorld tw(testing_support::fixturePath("player"));
    tw.boot();
    GameObject& hud = *tw.world().findByName("Hud");
    GameObject& element = tw.world().createObject("Hold");
    element.transform().setParent(&hud.transform(), false);
    auto& rect = element.addComponent<RectTransform>();
    rect.setAnchor({0.5f, 0.5f});
    rect.setSize({200, 200});
    auto& button = element.addComponent<FixedButton>();
    setScreen({1280, 720, 1});
    tw.run().frames(2);
    finger(tw.world(), InputEventType::FingerDown, 1, {640, 360});
    tw.run().frames(1);
    EXPECT_TRUE(button.Pressed);
    finger(tw.world(), InputEventType::FingerMove, 1, {100, 100});
    tw.run().frames(1);
    EXPECT_TRUE(button.Pressed) << "held though it moved off";
    finger(tw.world(), InputEventType::FingerUp, 1, {100, 100});
    tw.run().frames(1);
    EXPECT_FALSE(button.Pressed);
    setScreen({});
}

// The boot scene's HUD.
class Hud : public ::testing::Test {
protected:
    // The screen is set before the boot so that the HUD is laid out for it from the start. The
    // unloading runs in the background, and the frames after it give it time to finish.
    Hud() {
        setScreen({1280, 720, 2.75f});
        t.boot();
        t.run().frames(2);
        t.scenes().unloadInBackground("MenuTitle"); // its screens would lie over the HUD
        t.run().frames(2);
    }
    ~Hud() override { setScreen({}); }
    // A reference has to be returned, so a missing object throws and gtest reports the test as
    // failed.
    GameObject& object(const char* name) {
        GameObject* o = t.world().findByName(name);
        if (!o) throw std::runtime_error(std::string("no object ") + name);
        return *o;
    }
    // The result of rectOf is dereferenced unchecked, so the name must belong to an element that
    // has been laid out.
    Rect rectOf(const char* name) { return *UiSystem::find(t.world())->rectOf(object(name)); }
    // ASSERT_TRUE returns from this helper only; after a missed tap the calling test goes on.
    void tap(const char* name) { ASSERT_TRUE(t.tap(name)) << name << " is not on screen"; }
    FirstPersonController& fpc() { return t.world().requireWithTag("Player").getComponent<FirstPersonController>(); }
    CharacterController& capsule() { return t.world().requireWithTag("Player").getComponent<CharacterController>(); }

    // Declared ahead of t, so it is there before the world is built and goes after it.
    testing_support::TraceCapture trace;
    testing_support::TestWorld t;
};

// Dying, paused or in a scripted moment, a tap on an action button must not wait to act when
// control returns: a crouch tapped during the death carried into the respawn.
TEST_F(Hud, TheActionButtonsDoNothingWithoutControl) {
    auto& pistol = object("Pistol").getComponent<WeaponScript>();
    pistol.mag = 3; // room to reload
    ASSERT_FALSE(fpc().enabled()) << "the boot scene starts without control";
    for (const char* button : {"CrouchButton", "FireButton"}) tap(button);
    key(t.world(), InputEventType::KeyDown, "R");
    t.run().seconds(1);
    EXPECT_FALSE(fpc().crouch);
    EXPECT_FLOAT_EQ(capsule().height(), 1.8f);
    EXPECT_EQ(pistol.mag, 3);
    for (const char* event : {"player.crouch", "weapon.shot", "weapon.reload"})
        EXPECT_TRUE(trace.events(event).empty()) << event;
}

TEST_F(Hud, TheCrouchButtonTogglesByTouchAndByItsKey) {
    t.world().requireWithTag("GM").getComponent<FPSPlayer>().ATCPlayer(true);
    tap("CrouchButton");
    EXPECT_TRUE(fpc().crouch);
    EXPECT_FLOAT_EQ(capsule().height(), 0.3f);
    tap("CrouchButton");
    EXPECT_FALSE(fpc().crouch);
    EXPECT_FLOAT_EQ(capsule().height(), 1.8f);
    EXPECT_FLOAT_EQ(fpc().m_WalkSpeed, 5);
    key(t.world(), InputEventType::KeyDown, "C");
    t.run().frames(1);
    EXPECT_TRUE(fpc().crouch);
    EXPECT_EQ(trace.events("player.crouch").size(), 3u);
}

TEST_F(Hud, TheMenuButtonPausesThroughPlayerRC) {
    // The pause menu opens only while it is available, so the test switches it on first.
    t.world().requireWithTag("MC").getComponent<Menu_Game>().Menu_Active = true;
    tap("MenuButton");
    EXPECT_EQ(trace.events("pause.open").size(), 1u) << trace.joined();
    EXPECT_NE(trace.joined().find("button.clicked MenuButton"), std::string::npos);
    // The key closes what the button opened: both work the same toggle.
    key(t.world(), InputEventType::KeyDown, "Escape");
    t.run().frames(1);
    EXPECT_EQ(trace.events("pause.close").size(), 1u);
}

TEST_F(Hud, TheLookAreaTakesTouchesOutsideTheControls) {
    auto& field = object("LookArea").getComponent<FixedTouchField>();
    // The third point comes to (700, 700), near the bottom edge and clear of the controls.
    for (Vec2 at : {Vec2(640, 360), Vec2(60, 60), Vec2(1200, 700) - Vec2(500, 0)}) {
        finger(t.world(), InputEventType::FingerDown, 2, at);
        t.run().frames(1);
        EXPECT_TRUE(field.Pressed) << at.x << "," << at.y;
        finger(t.world(), InputEventType::FingerUp, 2, at);
        // The finger is lifted and a frame run before the next point, since the same id is pressed
        // again.
        t.run().frames(1);
    }
    for (const char* control : {"CrouchButton", "InteractButton", "MenuButton", "Joystick"}) {
        // Pressing the centre of each control shows which element gets the touch where the two
        // overlap.
        finger(t.world(), InputEventType::FingerDown, 2, rectOf(control).center());
        t.run().frames(1);
        EXPECT_FALSE(field.Pressed) << control << " is on top of the look area";
        finger(t.world(), InputEventType::FingerUp, 2, rectOf(control).center());
        t.run().frames(1);
    }
}

TEST_F(Hud, ControlsAreThumbSizedApartAndLeaveTheRightEdgeToTheWeapons) {
    const char* controls[] = {"Joystick", "InteractButton", "CrouchButton", "MenuButton"};
    const ScreenInfo screens[] = {{1280, 720, 2.75f}, {2400, 1080, 2.75f}, {1024, 768, 2}, {1920, 1080, 3}};
    for (const ScreenInfo& s : screens) {
        setScreen(s);
        // The new screen size reaches the rectangles when a frame runs.
        t.run().frames(1);
        const float dp = s.pixelsPerDp;
        const std::string where = std::to_string(s.width) + "x" + std::to_string(s.height);
        for (const char* c : controls) {
            const Rect r = rectOf(c);
            // 48 dp is 132 pixels at 2.75 pixels per dp; the half pixel allows for rounding.
            EXPECT_GE(r.size().x, 48 * dp - 0.5f) << c << " " << where;
            EXPECT_GE(r.size().y, 48 * dp - 0.5f) << c << " " << where;
            EXPECT_GE(r.min.x, 0) << c << " " << where;
            EXPECT_GE(r.min.y, 0) << c << " " << where;
            EXPECT_LE(r.max.x, float(s.width)) << c << " " << where;
            EXPECT_LE(r.max.y, float(s.height)) << c << " " << where;
            // Below the menu button, the right edge's 320 reference pixels are the weapons'.
            if (std::string(c) != "MenuButton") {
                // Reference pixels are counted on a height of 1080, so at 1280x720 the strip is
                // 320 * 720 / 1080 = 213.3 pixels wide and a control may reach to about 1067.
                EXPECT_LE(r.max.x, float(s.width) - 320 * float(s.height) / 1080 + 0.5f) << c << " " << where;
            }
        }
        for (std::size_t i = 0; i < std::size(controls); ++i)
            for (std::size_t j = i + 1; j < std::size(controls); ++j) {
                const Rect a = rectOf(controls[i]), b = rectOf(controls[j]);
                // The gap between two rectangles along x, negative where they overlap: 0 to 100
                // and 130 to 200 give 130 - 100 = 30.
                const float dx = std::max(a.min.x, b.min.x) - std::min(a.max.x, b.max.x);
                const float dy = std::max(a.min.y, b.min.y) - std::min(a.max.y, b.max.y);
                // A gap along one axis is enough to keep two controls apart, so the larger one
                // counts; at 2.75 pixels per dp it must be 22 pixels.
                EXPECT_GE(std::max(dx, dy), 8 * dp) << controls[i] << " and " << controls[j] << " " << where;
            }
    }
}

// Relative luminance of an sRGB colour, and the contrast of two.
float luminance(Vec3 srgb) {
    auto lin = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(srgb.x) + 0.7152f * lin(srgb.y) + 0.0722f * lin(srgb.z);
}
float contrast(Vec3 a, Vec3 b) {
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// FIRE and R were light-grey discs with light labels (2.5:1), the brightest shapes in a dark
// room. Every button of the HUD, found by walking it, has the one style: the same dark fill
// (square or round), the same light label, at least 4.5:1 over a black or a white scene.
TEST_F(Hud, EveryHudButtonHasTheOneDarkStyleWithItsLabelAtLeastFourAndAHalfToOne) {
    UiSystem& ui = *UiSystem::find(t.world());
    const GameObject& hud = object("InGameScreen");
    std::vector<std::string> seen;
    std::optional<Vec4> style;
    std::optional<Vec3> ink;
    for (const auto& o : t.world().objects()) {
        if (!o->tryGetComponent<Button>() || !o->transform().isChildOf(hud.transform())) continue;
        seen.push_back(o->name());
        const Image& image = o->getComponent<Image>();
        const auto texture = ui.textures().find(image.texture());
        ASSERT_TRUE(texture) << o->name() << " draws no texture";
        const std::uint8_t* px =
            &texture->pixels[(std::size_t(texture->height / 2) * texture->width + texture->width / 2) * 4];
        const Color tint = image.color();
        const Vec4 fill = Vec4(px[0], px[1], px[2], px[3]) / 255.0f * Vec4(tint.r, tint.g, tint.b, tint.a);
        if (!style) style = fill;
        EXPECT_NEAR(glm::distance(fill, *style), 0, 3.0f / 255) << o->name() << " has a style of its own";
        const Text* label = nullptr;
        for (Transform* child : o->transform().children())
            if (auto* text = child->gameObject().tryGetComponent<Text>()) label = text;
        ASSERT_NE(label, nullptr) << o->name();
        const Vec3 labelInk(label->color().r, label->color().g, label->color().b);
        if (!ink) ink = labelInk;
        EXPECT_EQ(labelInk, *ink) << o->name();
        for (const Vec3 scene : {Vec3(0), Vec3(1)}) {
            const Vec3 over = Vec3(fill) * fill.a + scene * (1 - fill.a);
            EXPECT_GE(contrast(labelInk, over), 4.5f) << o->name() << " over a scene of " << scene.x;
        }
    }
    EXPECT_GE(seen.size(), 5u) << "the HUD's buttons were not found";
}

TEST_F(Hud, EverySubtitleFitsItsBoxClearOfTheControlsAndCounters) {
    const char* covered[] = {"KeysCounter", "SamplesCounter", "JoystickBase", "InteractButton",
                             "CrouchButton", "MenuButton", "FireButton", "ReloadButton"};
    const ScreenInfo screens[] = {{1024, 768, 2}, {1280, 720, 2.75f}, {2340, 1080, 3}, {2520, 1080, 3}};
    auto& subtitles = t.world().requireWithTag("GM").getComponent<game::Subtitles>();
    Text& label = object("SubtitleLabel").getComponent<Text>();
    for (const ScreenInfo& s : screens) {
        setScreen(s);
        t.run().frames(1);
        const std::string where = std::to_string(s.width) + "x" + std::to_string(s.height);
        const Rect box = rectOf("SubtitleLabel");
        for (const char* c : covered) {
            const Rect r = rectOf(c);
            // Two rectangles are apart if one ends before the other begins on either axis;
            // touching edges are allowed.
            const bool apart = r.max.x <= box.min.x || box.max.x <= r.min.x || r.max.y <= box.min.y || box.max.y <= r.min.y;
            EXPECT_TRUE(apart) << "the subtitles lie over " << c << " at " << where;
        }
        // Turns reference pixels into screen pixels for this screen: a box 100 pixels tall gives a
        // scale of 0.5.
        const float scale = box.size().y / 200; // the box is 200 reference pixels tall
        for (int id = 0; id <= 7; ++id) {
            subtitles.GetSubtitle(id, 0);
            t.run().frames(1);
            // An empty label would fit any box, so the line has to have arrived before it is
            // measured.
            ASSERT_FALSE(label.text().empty()) << id;
            // Lays the text out at the size it has on this screen, rounded to whole pixels, with
            // the box's width as the limit.
            const TextLayout& laid =
                label.layout(int(std::lround(label.fontSize() * scale)), box.size().x, scale);
            EXPECT_LE(laid.size.x, box.size().x + 0.5f) << "line " << id << " at " << where;
            // A line that wraps too often grows in height, so both directions are measured.
            EXPECT_LE(laid.size.y, box.size().y + 0.5f) << "line " << id << " at " << where;
        }
    }
}

} // namespace
