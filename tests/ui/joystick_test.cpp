// The on-screen joystick: dead zone, full deflection, length at most 1 with y up, fixed and
// floating centres, the handle, and the keyboard and scripted vectors when no finger holds it.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/on_screen_joystick.h"
#include "platform/ui/rect_transform.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;

namespace {

class Joystick : public testing_support::UiFixture {
protected:
    OnScreenJoystick& stick() { return object("Joystick").getComponent<OnScreenJoystick>(); }
    Vec2 handleOffset() { return object("Handle").getComponent<RectTransform>().pixelOffset(); }
    Vec2 push(Vec2 offset) {
        const Vec2 c = centreOf("Joystick");
        move(1, c + offset);
        frame();
        return stick().vector();
    }
};

TEST_F(Joystick, DeadZoneFullDeflectionAndDirection) {
    down(1, centreOf("Joystick"));
    frame();
    struct Case {
        Vec2 offset; // pixels (1 px per dp here)
        Vec2 vector;
    };
    // Deflection grows linearly from the dead zone's edge at 8 to the radius at 60: (34 - 8) / (60
    // - 8) = 26 / 52 = 0.5. Starting from the edge means the vector does not jump when the finger
    // leaves the dead zone.
    const float mid = (34.0f - 8) / (60 - 8);
    const Case cases[] = {
        {{0, 0}, {0, 0}},     {{5, -5}, {0, 0}},        // inside the 8 dp dead zone
        {{60, 0}, {1, 0}},    {{0, -60}, {0, 1}},       // screen up is forward
        {{-200, 0}, {-1, 0}}, {{0, 300}, {0, -1}},      // clamped past full deflection
        {{34, 0}, {mid, 0}},
        {{300, -300}, {0.70710678f, 0.70710678f}},      // diagonal: length 1, not more
    };
    // The finger stays down through all the cases, so each result has to depend on the present
    // offset alone and not on the one before.
    for (const Case& c : cases) {
        const Vec2 v = push(c.offset);
        EXPECT_NEAR(v.x, c.vector.x, 1e-4f) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(v.y, c.vector.y, 1e-4f) << c.offset.x << "," << c.offset.y;
        EXPECT_LE(std::hypot(v.x, v.y), 1.0f + 1e-6f);
    }
    // The handle follows the finger, no further than the radius.
    push({200, 0});
    EXPECT_NEAR(handleOffset().x, 60, 1e-3f);
    push({20, 10});
    // (20, 10) is about 22 px long, inside the radius of 60, so the handle takes the offset
    // unchanged, dead zone or not, with y still pointing down.
    EXPECT_EQ(handleOffset(), Vec2(20, 10));
    up(1, centreOf("Joystick"));
    frame();
    // The vector drops to zero on the first frame after the lift, while the handle may take
    // several more to return.
    EXPECT_EQ(stick().vector(), Vec2(0, 0));
    frame(30);
    EXPECT_LT(std::hypot(handleOffset().x, handleOffset().y), 0.01f) << "the handle springs back";
}

TEST_F(Joystick, DistancesAreInDp) {
    engine::setScreen({1280, 720, 2}); // 2 px per dp: 60 dp is 120 px
    // The new scale needs a frame to be laid out before centreOf can be trusted to give the
    // stick's present centre.
    frame();
    down(1, centreOf("Joystick"));
    frame();
    // 60 px is 30 dp at this scale, so the result is (30 - 8) / 52, about 0.42. Radius and dead
    // zone both scale with the screen.
    EXPECT_NEAR(push({60, 0}).x, (30.0f - 8) / 52, 1e-4f);
    EXPECT_NEAR(push({120, 0}).x, 1, 1e-4f);
    EXPECT_EQ(push({14, 0}), Vec2(0, 0)) << "7 dp is inside the dead zone";
}

TEST_F(Joystick, FloatingCentresWhereTheFingerLands) {
    stick().mode = JoystickMode::Floating;
    // From the stick's own centre this point is about 86 px away, which would be full deflection.
    // A zero vector therefore shows that the centre moved to the finger.
    const Vec2 landing = centreOf("Joystick") + Vec2(70, 50);
    down(1, landing);
    frame();
    EXPECT_EQ(stick().vector(), Vec2(0, 0)) << "landing off-centre is not a push";
    move(1, landing + Vec2(0, -60));
    frame();
    EXPECT_NEAR(stick().vector().y, 1, 1e-4f);
    up(1, landing);
    frame();
    EXPECT_EQ(stick().vector(), Vec2(0, 0));
}

TEST_F(Joystick, FloatingDrawsTheKnobUnderTheThumbBesideOrInsideTheRing) {
    stick().mode = JoystickMode::Floating;
    GameObject& ring = world.world().createObject("Ring");
    ring.transform().setParent(&object("Joystick").transform(), false);
    auto& rect = ring.addComponent<RectTransform>();
    rect.setAnchor({0.5f, 0.5f});
    rect.setSize({120, 120});
    stick().background = Ref<GameObject>(ring);
    frame();
    // The knob beside the ring (both children of the zone), then inside it.
    for (bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "knob inside the ring" : "knob beside the ring");
        if (inside) object("Handle").transform().setParent(&ring.transform(), false);
        frame();
        const Vec2 landing = centreOf("Joystick") + Vec2(90, -70);
        down(1, landing);
        frame();
        EXPECT_EQ(centreOf("Ring"), landing);
        EXPECT_EQ(centreOf("Handle"), landing) << "the knob lands under the thumb";
        move(1, landing + Vec2(30, 20));
        frame();
        EXPECT_EQ(centreOf("Handle"), landing + Vec2(30, 20));
        move(1, landing + Vec2(0, -200));
        frame();
        EXPECT_EQ(centreOf("Handle"), landing + Vec2(0, -60)) << "held at the ring's edge";
        up(1, landing);
        frame(30);
        EXPECT_EQ(centreOf("Handle"), centreOf("Joystick")) << "back to rest with the ring";
    }
}

TEST_F(Joystick, KeyboardAndScriptDriveItWhenNoFingerHoldsIt) {
    key(InputEventType::KeyDown, "W");
    key(InputEventType::KeyDown, "D");
    frame();
    // Two keys at once would give (1, 1). Scaling it to length 1 leaves 1 / √2 on each axis, so a
    // diagonal is no faster than a straight push.
    EXPECT_NEAR(stick().vector().x, 0.70710678f, 1e-5f);
    EXPECT_NEAR(stick().vector().y, 0.70710678f, 1e-5f);
    key(InputEventType::KeyUp, "D");
    frame();
    EXPECT_EQ(stick().vector(), Vec2(0, 1));

    InputEvent scripted;
    scripted.type = InputEventType::JoystickVector;
    scripted.vector = {-0.5f, 0};
    // W is still held here, so the key and the script compete within the same frame.
    input().feed(scripted);
    frame();
    EXPECT_EQ(stick().vector(), Vec2(-0.5f, 0)) << "a script's vector wins over the keys";

    // A finger on the stick wins over both.
    down(1, centreOf("Joystick") + Vec2(60, 0));
    frame();
    EXPECT_NEAR(stick().vector().x, 1, 1e-4f);
    up(1, centreOf("Joystick"));
    scripted.vector = {0, 0};
    // The finger, the script's vector and the W key are all given up before the next frame, so no
    // source is left to drive the stick.
    input().feed(scripted);
    key(InputEventType::KeyUp, "W");
    frame();
    EXPECT_EQ(stick().vector(), Vec2(0, 0));
}

TEST_F(Joystick, SecondFingerDoesNotTakeItOver) {
    const Vec2 c = centreOf("Joystick");
    down(1, c + Vec2(60, 0));
    frame();
    // The second finger pushes the opposite way: taking over would give x = -1, and averaging the
    // two would give 0.
    down(2, c + Vec2(-60, 0));
    frame();
    EXPECT_NEAR(stick().vector().x, 1, 1e-4f);
    // Lifting a finger that does not own the stick must not release it, so the release has to be
    // matched by pointer id.
    up(2, c);
    frame();
    EXPECT_TRUE(stick().held());
    EXPECT_NEAR(stick().vector().x, 1, 1e-4f);
}

// A thumb resting on the stick while the stick moves away from under it (the left-handed layout
// chosen under the pause menu, the screen turned) lets go: the stick springs back, and the
// thumb, now over other controls or the look area, neither walks on nor steers it. A new press
// at the new place takes it again.
TEST_F(Joystick, LetsGoWhenItsZoneMovesFromUnderTheThumb) {
    const struct {
        const char* what;
        void (*change)(GameObject& zone);
    } cases[] = {
        {"the zone moved", [](GameObject& zone) {
             auto& rect = zone.getComponent<RectTransform>();
             rect.setPosition(rect.position() + Vec2(300, 0));
         }},
        {"the screen resized", [](GameObject&) { engine::setScreen({1280, 960, 1}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::setScreen({1280, 720, 1});
        frame();
        const Vec2 was = centreOf("Joystick");
        down(1, was);
        frame();
        EXPECT_NEAR(push({60, 0}).x, 1, 1e-4f) << "held and pushed";
        c.change(object("Joystick"));
        frame();
        frame();
        EXPECT_FALSE(stick().held());
        EXPECT_EQ(stick().vector(), Vec2(0, 0));
        move(1, was + Vec2(0, -60));
        frame();
        EXPECT_EQ(stick().vector(), Vec2(0, 0)) << "the thumb left behind steers nothing";
        up(1, was + Vec2(0, -60));
        frame();
        const Vec2 now = centreOf("Joystick");
        down(2, now);
        frame();
        move(2, now + Vec2(0, -60));
        frame();
        EXPECT_NEAR(stick().vector().y, 1, 1e-4f) << "a press at its new place takes it";
        up(2, now + Vec2(0, -60));
        frame();
        if (std::string(c.what) == "the zone moved") {
            auto& rect = object("Joystick").getComponent<RectTransform>();
            rect.setPosition(rect.position() - Vec2(300, 0));
        }
    }
}

} // namespace
