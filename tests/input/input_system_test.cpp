// The input system on its own: the touch list in platform order, finger ids, phases, key and
// mouse transitions within a frame, the keyboard vector and the cursor state.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/input/input_system.h"

using namespace engine;

namespace {

// Tests feed raw events, run a frame and then read the state, since the input system presents its
// touches and transitions frame by frame. Several events fed before one frame() count as having
// happened within that frame.
class InputSystemTest : public ::testing::Test {
protected:
    void feed(InputEventType type, std::int64_t finger = 0, Vec2 at = {0, 0}) {
        InputEvent e;
        e.type = type;
        e.finger = finger;
        e.position = at;
        input.feed(e);
    }
    void keyEvent(InputEventType type, const char* name) {
        InputEvent e;
        e.type = type;
        e.key = name;
        input.feed(e);
    }
    void mouseEvent(InputEventType type, int button, Vec2 at = {0, 0}) {
        InputEvent e;
        e.type = type;
        e.button = button;
        e.position = at;
        input.feed(e);
    }
    // The ids come in list order, unsorted, because that order is what the touch list test checks.
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const Touch& t : input.touches()) out.push_back(t.fingerId);
        return out;
    }
    void frame() { world.runFrame(1.0f / 60); }

    World world;
    // This must stay below the world: members are initialised in the order they are declared, and
    // this initialiser calls into the world.
    InputSystem& input = world.addSystem<InputSystem>();
};

TEST_F(InputSystemTest, TouchListKeepsPlatformOrderAndTheLastTouchFillsAFreedSlot) {
    // Platform ids are arbitrary (large on some systems); finger ids are the smallest free.
    feed(InputEventType::FingerDown, 9001, {10, 10});
    feed(InputEventType::FingerDown, 42, {20, 20});
    feed(InputEventType::FingerDown, 7, {30, 30});
    frame();
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2}));
    // Platform id 9001 had finger id 0. Removing it from {0, 1, 2} moves the last touch into its
    // place, giving {2, 1} and not {1, 2}.
    feed(InputEventType::FingerUp, 9001, {10, 10});
    frame();
    EXPECT_EQ(ids(), (std::vector<int>{2, 1})) << "the last touch moved into slot 0";
    EXPECT_EQ(input.touches()[0].position, Vec2(30, 30));
    feed(InputEventType::FingerDown, 5, {40, 40});
    frame();
    EXPECT_EQ(ids(), (std::vector<int>{2, 1, 0})) << "a new finger takes the freed id, at the end of the list";
    ASSERT_NE(input.touchByFinger(0), nullptr);
    EXPECT_EQ(input.touchByFinger(0)->platformId, 5);
    // Platform id 7 is still down, but its finger id is 2. The lookup goes by finger id, so 7
    // finds nothing.
    EXPECT_EQ(input.touchByFinger(7), nullptr);
}

TEST_F(InputSystemTest, PhasesAndDeltas) {
    feed(InputEventType::FingerDown, 1, {100, 100});
    frame();
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
    // The touch goes from (100, 100) through (110, 100) to (115, 90), so the frame's delta is (15,
    // -10), not the (5, -10) of the last move.
    feed(InputEventType::FingerMove, 1, {110, 100});
    feed(InputEventType::FingerMove, 1, {115, 90});
    frame();
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(input.touches()[0].deltaPosition, Vec2(15, -10)) << "moves within a frame add up";
    // A frame without events turns the phase to Stationary and clears the delta, so old movement
    // is not counted again.
    frame();
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Stationary);
    EXPECT_EQ(input.touches()[0].deltaPosition, Vec2(0, 0));
    feed(InputEventType::FingerUp, 1, {115, 90});
    frame();
    EXPECT_EQ(input.touchCount(), 0) << "a lifted finger leaves the list";
}

// Finger and mouse events are interleaved to show that they share one list in the order they were
// fed, not one list per device.
TEST_F(InputSystemTest, PointerEventsOfAFrameInOrder) {
    feed(InputEventType::FingerDown, 3, {1, 2});
    mouseEvent(InputEventType::MouseDown, 1, {5, 6});
    feed(InputEventType::FingerUp, 3, {1, 2});
    mouseEvent(InputEventType::MouseUp, 1, {5, 6});
    frame();
    const auto& events = input.pointerEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, PointerEvent::Kind::Down);
    // Platform finger 3 is reported as pointer 0. Mouse button 1 has a negative id, which keeps it
    // apart from finger ids, as those count up from 0.
    EXPECT_EQ(events[0].pointerId, 0);
    EXPECT_EQ(events[1].pointerId, -2) << "the right button";
    EXPECT_EQ(events[2].kind, PointerEvent::Kind::Up);
    EXPECT_EQ(events[3].pointerId, -2);
    frame();
    EXPECT_TRUE(input.pointerEvents().empty());
}

TEST_F(InputSystemTest, KeyAndMouseTransitionsHoldForTheFrameTheyHappenIn) {
    keyEvent(InputEventType::KeyDown, "Tab");
    frame();
    EXPECT_TRUE(input.keyDown("Tab"));
    // Key names match whatever their case: the event said "Tab".
    EXPECT_TRUE(input.key("tab"));
    EXPECT_FALSE(input.keyUp("Tab"));
    frame();
    EXPECT_FALSE(input.keyDown("Tab")) << "went down in the previous frame, not this one";
    EXPECT_TRUE(input.key("Tab"));
    keyEvent(InputEventType::KeyDown, "Tab"); // a repeat while held
    frame();
    EXPECT_FALSE(input.keyDown("Tab"));
    keyEvent(InputEventType::KeyUp, "Tab");
    keyEvent(InputEventType::KeyDown, "Escape");
    // Both transitions are reported for the same frame although the key is up when the frame runs.
    // Reading the held state alone would miss such a short press.
    keyEvent(InputEventType::KeyUp, "Escape"); // pressed and released between two frames
    frame();
    EXPECT_TRUE(input.keyUp("Tab"));
    EXPECT_FALSE(input.key("Tab"));
    EXPECT_TRUE(input.keyDown("Escape"));
    EXPECT_TRUE(input.keyUp("Escape"));
    EXPECT_FALSE(input.key("Escape"));

    mouseEvent(InputEventType::MouseDown, 0, {300, 200});
    frame();
    EXPECT_TRUE(input.mouseButtonDown(0));
    EXPECT_TRUE(input.mouseButton(0));
    EXPECT_EQ(input.mousePosition(), Vec2(300, 200));
    mouseEvent(InputEventType::MouseUp, 0, {310, 200});
    frame();
    EXPECT_TRUE(input.mouseButtonUp(0));
    EXPECT_FALSE(input.mouseButton(0));
    mouseEvent(InputEventType::MouseUp, 0, {310, 200}); // unmatched
    mouseEvent(InputEventType::MouseDown, 7);           // no such button
    // Neither event may leave a trace: a lift without a press is no transition, and a button that
    // does not exist gives no pointer event.
    frame();
    EXPECT_FALSE(input.mouseButtonUp(0));
    EXPECT_TRUE(input.pointerEvents().empty());
}

TEST_F(InputSystemTest, KeyboardVector) {
    struct Case {
        std::vector<const char*> keys;
        Vec2 vector;
    };
    // One over the square root of 2, the part of a diagonal of length 1 on each axis, so two keys
    // together are no faster than one.
    const float d = 0.70710678f;
    const Case cases[] = {
        {{}, {0, 0}},          {{"W"}, {0, 1}},          {{"S"}, {0, -1}},     {{"A"}, {-1, 0}},
        {{"D"}, {1, 0}},       {{"W", "D"}, {d, d}},     {{"W", "S"}, {0, 0}}, {{"a", "s"}, {-d, -d}},
    };
    for (const Case& c : cases) {
        for (const char* k : c.keys) keyEvent(InputEventType::KeyDown, k);
        frame();
        EXPECT_NEAR(input.keyboardVector().x, c.vector.x, 1e-5f);
        EXPECT_NEAR(input.keyboardVector().y, c.vector.y, 1e-5f);
        // Keys stay held across frames. Without the release, W from one row would still be down in
        // the S row and cancel it to zero.
        for (const char* k : c.keys) keyEvent(InputEventType::KeyUp, k);
        frame();
    }
}

TEST_F(InputSystemTest, ScriptedJoystickVectorIsClampedAndReleasedByZero) {
    InputEvent e;
    e.type = InputEventType::JoystickVector;
    // The length is 5, so scaling to length 1 gives (0.6, 0.8). The direction is kept; cutting
    // each part off at 1 would give (1, 1).
    e.vector = {3, 4};
    input.feed(e);
    frame();
    ASSERT_TRUE(input.scriptedJoystick());
    EXPECT_NEAR(input.scriptedJoystick()->x, 0.6f, 1e-6f);
    // A zero vector ends the scripted input altogether: afterwards there is no value, as opposed
    // to a value of (0, 0).
    e.vector = {0, 0};
    input.feed(e);
    frame();
    EXPECT_FALSE(input.scriptedJoystick());
}

} // namespace
