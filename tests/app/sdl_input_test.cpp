// SDL events into input events: touches from normalised coordinates into pixels, the mouse
// scaled from window points, synthetic touch-mouse events dropped, keys by position.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/app/sdl_input.h"

using namespace engine;

namespace {

// A window of 640 x 360 points on a surface of 1280 x 720 pixels (a high-DPI screen).
const PointerMapping kMapping{640, 360, 1280, 720};

// The event starts zeroed, so a field a test leaves out reads as 0 and not as stray memory. x and
// y go in as given, which lets a case pass shares of the window such as 0.25 or whole pixels such
// as 900.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Two names are easy to mix up: the parameter which is the button number, while mouse fills SDL's
// own which field, the id of the mouse. Id 0 stands for a real mouse here, SDL_TOUCH_MOUSEID for
// one that SDL made from a touch.
SDL_Event button(Uint32 type, Uint8 which, Uint32 mouse, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.which = mouse;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Just the scancode is set. The keycode stays 0, so a right name must come from the key's position
// and not from the keyboard layout.
SDL_Event key(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
}

// Carries both the absolute point and the relative step, because a locked pointer is moved by the
// step and a free one by the point.
SDL_Event motion(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

TEST(SdlInput, ALockedCursorDragsWithoutBoundsAndPressesInTheMiddle) {
    LockedPointer pointer;
    pointer.locked = true;
    pointer.position = {100, 100};
    // A press lands in the middle of the screen, on the look area, wherever SDL's pointer is.
    auto down = toInputEvent(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 3, 4), kMapping, &pointer);
    ASSERT_TRUE(down);
    // Half of 1280 x 720; the event's own point 3, 4 would have come out as 6, 8.
    EXPECT_EQ(down->position, Vec2(640, 360));
    // SDL holds its pointer at the window's edge; the drag goes on with the relative motion.
    Vec2 at{0, 0};
    // Each turn reports the same absolute point, so the relative step alone can move the result.
    // 50, -2 points are 100, -4 pixels, and ten of them lead from 640, 360 to 1640, 320.
    for (int i = 0; i < 10; ++i) {
        auto move = toInputEvent(motion(639, 180, 50, -2), kMapping, &pointer);
        ASSERT_TRUE(move);
        at = move->position;
    }
    EXPECT_EQ(at, Vec2(640 + 10 * 100, 360 - 10 * 4)) << "points scaled to pixels, past the screen's edge";
    auto up = toInputEvent(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 0, 639, 180), kMapping, &pointer);
    ASSERT_TRUE(up);
    // The release stays where the drag ended; going back to the middle would add a jump to the
    // drag.
    EXPECT_EQ(up->position, at);
    // Unlocked, positions are SDL's again.
    pointer.locked = false;
    auto free = toInputEvent(motion(20, 30, 5, 5), kMapping, &pointer);
    ASSERT_TRUE(free);
    EXPECT_EQ(free->position, Vec2(40, 60));
}

TEST(SdlInput, TouchesAreInPixelsAndKeepTheirFingerId) {
    // Expected pixels are share times surface size: 0.25 * 1280 = 320 and 0.5 * 720 = 360. A touch
    // just off the edge is not clamped, 1.02 * 1280 = 1305.6, yet 900 is far too large for a share
    // and passes through unscaled.
    const struct {
        SDL_Event event;
        InputEventType type;
        Vec2 position;
    } cases[] = {
        {finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f), InputEventType::FingerDown, {320, 360}},
        {finger(SDL_FINGERMOTION, 7, 1.02f, -0.01f), InputEventType::FingerMove, {1305.6f, -7.2f}}, // off the edge
        {finger(SDL_FINGERUP, 7, 0, 1), InputEventType::FingerUp, {0, 720}},
        {finger(SDL_FINGERDOWN, 7, 900, 400), InputEventType::FingerDown, {900, 400}}, // a device reporting pixels
    };
    for (const auto& c : cases) {
        const auto e = toInputEvent(c.event, kMapping);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->type, c.type);
        EXPECT_EQ(e->finger, 7);
        EXPECT_NEAR(e->position.x, c.position.x, 1e-3f);
        EXPECT_NEAR(e->position.y, c.position.y, 1e-3f);
    }
}

TEST(SdlInput, MouseFromATouchIsDroppedSoATouchNeverClicks) {
    EXPECT_FALSE(toInputEvent(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID, 10, 10), kMapping));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.which = SDL_TOUCH_MOUSEID;
    EXPECT_FALSE(toInputEvent(motion, kMapping));
    // The same event with another mouse id now gets through, so the id is what decides and not the
    // event type.
    motion.motion.which = 0;
    motion.motion.x = 100;
    motion.motion.y = 50;
    const auto e = toInputEvent(motion, kMapping);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, InputEventType::MouseMove);
    EXPECT_EQ(e->position, Vec2(200, 100)) << "window points scaled to pixels";
}

TEST(SdlInput, MouseButtonsMapToLeftRightMiddle) {
    // SDL counts left, middle, right from 1, while the engine counts left, right, middle from 0,
    // so the number cannot be passed on as it is. A button without an engine number gives no event
    // at all.
    const struct {
        Uint8 sdl;
        std::optional<int> button;
    } cases[] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2}, {SDL_BUTTON_X1, std::nullopt}};
    for (const auto& c : cases) {
        const auto down = toInputEvent(button(SDL_MOUSEBUTTONDOWN, c.sdl, 0, 10, 20), kMapping);
        const auto up = toInputEvent(button(SDL_MOUSEBUTTONUP, c.sdl, 0, 10, 20), kMapping);
        ASSERT_EQ(down.has_value(), c.button.has_value());
        if (!c.button) continue;
        EXPECT_EQ(down->type, InputEventType::MouseDown);
        EXPECT_EQ(up->type, InputEventType::MouseUp);
        EXPECT_EQ(down->button, *c.button);
        EXPECT_EQ(down->position, Vec2(20, 40));
    }
}

TEST(SdlInput, KeysAreNamedByPositionAndRepeatsDropped) {
    const struct {
        SDL_Scancode code;
        const char* name;
    } cases[] = {{SDL_SCANCODE_W, "W"},           {SDL_SCANCODE_E, "E"},     {SDL_SCANCODE_ESCAPE, "Escape"},
                 {SDL_SCANCODE_TAB, "Tab"},       {SDL_SCANCODE_C, "C"},     {SDL_SCANCODE_R, "R"},
                 {SDL_SCANCODE_AC_BACK, "Escape"}, // a phone's back button
                 {SDL_SCANCODE_LSHIFT, "Left Shift"}};
    for (const auto& c : cases) {
        const auto down = toInputEvent(key(SDL_KEYDOWN, c.code), kMapping);
        ASSERT_TRUE(down) << c.name;
        EXPECT_EQ(down->type, InputEventType::KeyDown);
        EXPECT_EQ(down->key, c.name);
        const auto up = toInputEvent(key(SDL_KEYUP, c.code), kMapping);
        ASSERT_TRUE(up);
        EXPECT_EQ(up->type, InputEventType::KeyUp);
    }
    EXPECT_FALSE(toInputEvent(key(SDL_KEYDOWN, SDL_SCANCODE_W, 1), kMapping)) << "a held key repeats no transition";
    SDL_Event other{};
    other.type = SDL_JOYAXISMOTION;
    EXPECT_FALSE(toInputEvent(other, kMapping));
}

} // namespace
