// Pointer routing: each pointer belongs, by its id, to the element it went down on until it
// lifts; the topmost element takes it; hidden elements take nothing; a touch is never also a
// click.
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/on_screen_joystick.h"
#include "tests/support/captures.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;
using testing_support::ClickCounter;
using testing_support::PointerLog;

namespace {

class PointerRouting : public testing_support::UiFixture {
protected:
    OnScreenJoystick& joystick() { return object("Joystick").getComponent<OnScreenJoystick>(); }
};

TEST_F(PointerRouting, FingerThatWentDownOnTheJoystickKeepsDrivingItOverTheLookArea) {
    const Vec2 centre = centreOf("Joystick");
    down(7, centre);
    frame();
    EXPECT_TRUE(joystick().held());
    // Far to the right, well inside the look area.
    move(7, {1000, centre.y});
    frame();
    // The finger is far past full deflection, so the length is clamped to 1; it moved at the
    // height of the centre, so y stays 0.
    EXPECT_NEAR(joystick().vector().x, 1.0f, 1e-4f);
    EXPECT_NEAR(joystick().vector().y, 0.0f, 1e-4f);
    EXPECT_TRUE(PointerLog::events.empty()) << "the look area never saw that finger";
    up(7, {1000, centre.y});
    frame();
    EXPECT_FALSE(joystick().held());
    EXPECT_EQ(joystick().vector(), Vec2(0, 0));
    EXPECT_TRUE(PointerLog::events.empty()) << "nor its lift";
}

TEST_F(PointerRouting, TwoFingersOnTwoElementsEachGetTheirOwnDownAndUp) {
    // A first finger that lifts early makes the later fingers' ids differ from their list slots.
    down(100, {1100, 100});
    frame();
    down(200, centreOf("Joystick"));
    frame();
    down(300, {1000, 300});
    frame();
    up(100, {1100, 100});
    frame();
    // Fingers 100, 200 and 300 were given the ids 0, 1 and 2 as they landed. With the first one
    // gone the list holds ids 2 and 1, so from here on a slot number used as an id would reach the
    // wrong finger. ASSERT guards the indexing below.
    ASSERT_EQ(input().touchCount(), 2);
    EXPECT_EQ(input().touches()[0].fingerId, 2) << "the last touch moved into the freed slot";
    EXPECT_EQ(input().touches()[1].fingerId, 1);

    move(300, {1020, 310});
    // A smaller y is higher on the screen, which the joystick reports as positive y.
    move(200, {centreOf("Joystick").x, centreOf("Joystick").y - 200});
    frame();
    EXPECT_GT(joystick().vector().y, 0.99f) << "finger 1 drives the joystick upwards";
    up(300, {1020, 310});
    frame();
    EXPECT_TRUE(joystick().held()) << "lifting the look-area finger leaves the joystick alone";
    up(200, centreOf("Joystick"));
    frame();
    EXPECT_FALSE(joystick().held());
    // Each up carries the id of its own down. Finger 200 is absent because the joystick holds it,
    // and the move of finger 300 leaves no entry.
    const std::vector<std::string> expected = {"LookArea down 0 (1100, 100)", "LookArea down 2 (1000, 300)",
                                               "LookArea up 0", "LookArea up 2"};
    EXPECT_EQ(PointerLog::events, expected);
}

TEST_F(PointerRouting, TopmostElementTakesThePointerAndAFadeWithoutRaycastLetsItThrough) {
    // Play sits over the look area, the transparent fade over both.
    const Vec2 play = centreOf("Play");
    down(1, play);
    // Press and lift arrive before the same frame, and the pair must still count as one click.
    up(1, play);
    frame();
    EXPECT_EQ(ClickCounter::last->clicks, 1);
    EXPECT_TRUE(PointerLog::events.empty());

    // A fade that stops pointers swallows them.
    object("Fade").getComponent<Image>().setRaycastTarget(true);
    frame();
    down(2, play);
    up(2, play);
    frame();
    // Still the one click from before the fade began to take pointers.
    EXPECT_EQ(ClickCounter::last->clicks, 1);
}

TEST_F(PointerRouting, HiddenObjectsAndDisabledComponentsGetNothing) {
    const Vec2 play = centreOf("Play");
    GameObject& button = object("Play");
    button.setActive(false);
    frame();
    EXPECT_FALSE(ui().rectOf(button)) << "an inactive element is not laid out";
    down(1, play);
    up(1, play);
    frame();
    EXPECT_EQ(ClickCounter::last->clicks, 0);
    // The press falls through to the look area at Play's centre, (640, 360).
    EXPECT_EQ(PointerLog::events, (std::vector<std::string>{"LookArea down 0 (640, 360)", "LookArea up 0"}))
        << "the element below gets it";

    // The log is static and still holds the first half's entries; cleared, it shows only what the
    // second half adds.
    PointerLog::events.clear();
    // Here the object stays active and only the component that listens is switched off.
    object("LookArea").getComponent<PointerLog>().setEnabled(false);
    frame();
    down(2, {1000, 200});
    up(2, {1000, 200});
    frame();
    EXPECT_TRUE(PointerLog::events.empty());
}

TEST_F(PointerRouting, ALiftWhileHiddenOrSwitchedOffStillReachesTheHolderAndClicksNothing) {
    // Hidden, then switched off, while a finger holds the look area: the lift still releases it.
    GameObject* lookArea = &object("LookArea");
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "hidden" : "switched off");
        PointerLog::events.clear();
        GameObject& area = *lookArea;
        down(1, {1000, 200});
        frame();
        // Done while the finger is down, with a frame before the lift, so the lift arrives when
        // the area could no longer take a new press.
        if (hide) area.setActive(false);
        else area.getComponent<PointerLog>().setEnabled(false);
        frame();
        up(1, {1000, 200});
        frame();
        // The same two entries are expected in both rounds: the down from before the change and
        // the up from after it.
        EXPECT_EQ(PointerLog::events, (std::vector<std::string>{"LookArea down 0 (1000, 200)", "LookArea up 0"}));
        // Undoes either change, so the next round starts with an area that can take the press.
        area.setActive(true);
        area.getComponent<PointerLog>().setEnabled(true);
        frame();
    }
    // A button hidden under the finger forgets the press without clicking.
    const Vec2 play = centreOf("Play");
    GameObject& button = object("Play");
    down(2, play);
    frame();
    button.setActive(false);
    frame();
    up(2, play);
    frame();
    // Shown again only after the lift, with one more frame, so a press the button still remembered
    // would have a chance to click.
    button.setActive(true);
    frame();
    EXPECT_EQ(ClickCounter::last->clicks, 0);
}

// A screen that comes up over a held button (the pause menu opened by the back key, an
// advertisement) takes its lift: the button under it clicks nothing, as a key would not.
TEST_F(PointerRouting, AButtonCoveredWhileHeldClicksNothingOnTheLift) {
    const Vec2 play = centreOf("Play");
    down(2, play);
    frame();
    GameObject& cover = world.world().createObject("Cover");
    // The high order places this canvas above the fixture's, and its image takes the pointer over
    // Play.
    cover.addComponent<Canvas>().setSortingOrder(1000);
    cover.addComponent<Image>();
    frame();
    up(2, play);
    frame();
    // The counter is reached through a static pointer, so it is checked before it is dereferenced.
    ASSERT_NE(ClickCounter::last, nullptr);
    EXPECT_EQ(ClickCounter::last->clicks, 0);
    // The same button is pressed again without the cover, which shows that the missing click came
    // from the cover and not from a button that had stopped working.
    cover.setActive(false);
    frame();
    down(3, play);
    frame();
    up(3, play);
    frame();
    EXPECT_EQ(ClickCounter::last->clicks, 1) << "uncovered, it clicks again";
}

TEST_F(PointerRouting, ElementHiddenWhileHeldLetsTheJoystickGo) {
    down(1, centreOf("Joystick"));
    // Press and move go in before one frame, and the stick must already be deflected after it.
    move(1, {centreOf("Joystick").x + 100, centreOf("Joystick").y});
    frame();
    OnScreenJoystick& stick = joystick();
    EXPECT_GT(stick.vector().x, 0.5f);
    stick.gameObject().setActive(false);
    frame();
    // The stick lets go when it is hidden, without waiting for the finger to lift.
    EXPECT_EQ(stick.vector(), Vec2(0, 0));
    EXPECT_FALSE(stick.held());
    // The late lift belongs to a hold that has already ended. Shown again in the same frame, the
    // stick must not take that hold up again.
    up(1, {0, 0});
    stick.gameObject().setActive(true);
    frame();
    EXPECT_FALSE(stick.held());
    EXPECT_TRUE(PointerLog::events.empty());
}

TEST_F(PointerRouting, ATouchIsNeverAlsoAClick) {
    const Vec2 play = centreOf("Play");
    down(5, play);
    frame();
    // Held, pressed and released are each checked in the frame where a touch passed on as a mouse
    // button would set them.
    EXPECT_FALSE(input().mouseButton(0));
    EXPECT_FALSE(input().mouseButtonDown(0));
    up(5, play);
    frame();
    EXPECT_FALSE(input().mouseButtonUp(0));
    EXPECT_EQ(input().mousePosition(), Vec2(0, 0)) << "touches leave the mouse where it was";
    EXPECT_EQ(ClickCounter::last->clicks, 1);
    EXPECT_EQ(object("Fade").getComponent<Image>().color().a, 0.0f) << "nor do they press the left-click button";
}

TEST_F(PointerRouting, MouseDragOnTheLookAreaIsPointerMinusOne) {
    mouse(InputEventType::MouseMove, {900, 200});
    mouse(InputEventType::MouseDown, {900, 200});
    frame();
    mouse(InputEventType::MouseMove, {950, 220});
    frame();
    EXPECT_EQ(input().mousePosition(), Vec2(950, 220));
    mouse(InputEventType::MouseUp, {950, 220});
    frame();
    // The mouse is logged as pointer -1, which cannot clash with finger ids, as those count up
    // from 0. The drag itself adds no entry.
    EXPECT_EQ(PointerLog::events, (std::vector<std::string>{"LookArea down -1 (900, 200)", "LookArea up -1"}));
    EXPECT_EQ(input().touchCount(), 0);
}

TEST_F(PointerRouting, ButtonClicksOnlyWhenTheFingerLiftsOverIt) {
    // A copy of the rectangle, taken before the press, so the points below are measured from where
    // the button lay at the start.
    const Rect play = *ui().rectOf(object("Play"));
    down(1, play.center());
    frame();
    EXPECT_TRUE(object("Play").getComponent<Button>().pressed());
    // 30 pixels past the right edge, at the same height, so the finger is off the button before it
    // lifts.
    move(1, {play.max.x + 30, play.center().y});
    frame();
    up(1, {play.max.x + 30, play.center().y});
    frame();
    EXPECT_EQ(ClickCounter::last->clicks, 0) << "sliding off cancels";
    EXPECT_FALSE(object("Play").getComponent<Button>().pressed());
    // The lift goes to the element that took the press, not to the one beneath the finger.
    EXPECT_TRUE(PointerLog::events.empty()) << "and the look area under the lift gets no up";
}

TEST_F(PointerRouting, OddEventSequencesAreIgnored) {
    // Has to exist before the events are fed, so that an error logged while they are handled is
    // caught.
    testing_support::LogCapture log;
    up(9, {10, 10});     // never went down
    move(9, {10, 10});
    mouse(InputEventType::MouseUp, {10, 10});
    key(InputEventType::KeyUp, "E");
    frame();
    EXPECT_EQ(input().touchCount(), 0);
    EXPECT_TRUE(PointerLog::events.empty());
    down(3, {1000, 100});
    down(3, {1010, 100}); // a second down of the same finger is a move
    frame();
    // The repeated down neither adds a second touch nor sends a second down to the look area; it
    // only updates the position.
    EXPECT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().touches()[0].position, Vec2(1010, 100));
    EXPECT_EQ(PointerLog::events.size(), 1u);
    EXPECT_TRUE(log.errors().empty()) << log.joined();
}

} // namespace
