// Buttons bound in scene data: a tap calls the bound operation once, with its argument; keys
// click them on a desktop; bindings that do not fit fail the scene's load with their line.
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "tests/support/captures.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;
using testing_support::ClickCounter;

namespace {

// The tests feed raw input, run frames and then read the results from ClickCounter::last, the
// component the fixture's buttons call.
class Buttons : public testing_support::UiFixture {
protected:
    // The centre is read once, before the press, so the lift lands on the same point even if the
    // button moves in between.
    void tap(const char* name, std::int64_t finger = 1) {
        const Vec2 at = centreOf(name);
        down(finger, at);
        frame();
        up(finger, at);
        frame();
    }
};

TEST_F(Buttons, TapCallsTheBoundOperationOnce) {
    testing_support::TraceCapture trace;
    tap("Play");
    EXPECT_EQ(ClickCounter::last->clicks, 1);
    frame(10);
    EXPECT_EQ(ClickCounter::last->clicks, 1) << "nothing more after the lift";
    EXPECT_EQ(trace.events("button.clicked").size(), 1u);
    // Down and up within one frame is a click too.
    down(2, centreOf("Play"));
    // No frame runs between the two events, so both are handled in the same one.
    up(2, centreOf("Play"));
    frame();
    EXPECT_EQ(ClickCounter::last->clicks, 2);
}

TEST_F(Buttons, ATriggerClicksAsThePointerGoesDown) {
    down(1, centreOf("Trigger"));
    frame();
    // Checked before the lift is sent, otherwise a click on release would pass too.
    EXPECT_EQ(ClickCounter::last->clicks, 1);
    up(1, centreOf("Trigger"));
    frame();
    EXPECT_EQ(ClickCounter::last->clicks, 1) << "the lift does not click again";
}

TEST_F(Buttons, TheArgumentIsPassed) {
    tap("AddFive");
    tap("AddFive");
    // Two taps of 5 make 10; a tap that called the operation twice would give more.
    EXPECT_EQ(ClickCounter::last->total, 10);
}

TEST_F(Buttons, NotInteractableDoesNothing) {
    testing_support::TraceCapture trace;
    object("Play").getComponent<Button>().setInteractable(false);
    tap("Play");
    // E is the key that clicks Play, so the button is tried by touch and by key.
    key(InputEventType::KeyDown, "E");
    frame();
    EXPECT_EQ(ClickCounter::last->clicks, 0);
    EXPECT_TRUE(trace.events("button.clicked").empty());
    // An empty log means that the tap did not fall through the disabled button to an element that
    // records pointer events.
    EXPECT_TRUE(testing_support::PointerLog::events.empty()) << "it still takes the pointer";
}

TEST_F(Buttons, KeysClickTheirButtons) {
    key(InputEventType::KeyDown, "e");
    frame();
    EXPECT_EQ(ClickCounter::last->clicks, 1) << "key names ignore case";
    key(InputEventType::KeyDown, "E"); // held: a repeat, not a new press
    frame(5);
    // Until this release the key counts as held since the first "e", whatever the case of the
    // letter. Only after it can the next KeyDown be a new press.
    key(InputEventType::KeyUp, "E");
    frame();
    EXPECT_EQ(ClickCounter::last->clicks, 1);
    key(InputEventType::KeyDown, "E");
    frame();
    EXPECT_EQ(ClickCounter::last->clicks, 2);

    // A key whose button is hidden clicks nothing.
    GameObject& play = object("Play");
    play.setActive(false);
    // The release comes first so that the KeyDown after it is a new press. Without it the count
    // would stay at 2 merely because the key was still held, and the test would prove nothing
    // about hidden buttons.
    key(InputEventType::KeyUp, "E");
    key(InputEventType::KeyDown, "E");
    frame();
    EXPECT_EQ(ClickCounter::last->clicks, 2);
}

TEST_F(Buttons, LeftClickPressesTheFireButtonUnlessItLandsOnAnotherButton) {
    testing_support::TraceCapture trace;
    mouse(InputEventType::MouseDown, {1000, 200}); // the look area
    frame();
    mouse(InputEventType::MouseUp, {1000, 200});
    frame();
    EXPECT_EQ(trace.events("button.clicked"), (std::vector<std::string>{trace.events("button.clicked").front()}));
    EXPECT_TRUE(trace.contains("button.clicked Fire"));
    // One event for the press and one for the lift.
    EXPECT_EQ(testing_support::PointerLog::events.size(), 2u) << "the drag still reaches the look area";

    // Drops the Fire click from above, so the checks below see only what the click on Play causes.
    trace.clear();
    mouse(InputEventType::MouseDown, centreOf("Play"));
    frame();
    mouse(InputEventType::MouseUp, centreOf("Play"));
    frame();
    // A second line here would mean that the click pressed the fire button as well as Play.
    EXPECT_EQ(trace.events("button.clicked").size(), 1u) << trace.joined();
    EXPECT_TRUE(trace.contains("button.clicked Play"));
}

TEST(ButtonBindings, BindingsThatDoNotFitFailTheLoadWithTheirLines) {
    testing_support::TestWorld world(testing_support::fixturePath("ui"));
    world.boot();
    std::vector<LoadError> errors;
    // build() is called directly because it hands the errors back as a list, which the test can
    // compare one by one.
    EXPECT_FALSE(world.scenes().build("BadBindings", errors));
    std::vector<std::string> texts;
    for (const LoadError& e : errors) texts.push_back(e.text());
    // Each message starts with the full path of the scene file, so the expected text is built from
    // the fixture folder.
    const std::string file = testing_support::fixturePath("ui/BadBindings.scene.json").string();
    // Each bad button gives one error, in file order. The build must therefore go on after the
    // first error and report the rest.
    const std::vector<std::string> expected = {
        file + ":8: object \"NoSuchOperation\" component \"Button\" field \"method\": ClickCounter has no operation "
               "named \"Cont\" (it has Count, Add, TogglePause)",
        file + ":10: object \"NoSuchClass\" component \"Button\" field \"method\": there is no component class "
               "named \"ClickCountr\"",
        file + ":12: object \"ClassNotOnTarget\" component \"Button\" field \"method\": object \"Target\" has no "
               "Image component",
        file + ":14: object \"ArgumentNotTaken\" component \"Button\" field \"method\": ClickCounter.Count takes no "
               "argument, got the int 3",
        file + ":17: object \"ArgumentOfWrongKind\" component \"Button\" field \"method\": ClickCounter.Add takes "
               "an int, got the string \"five\"",
        file + ":20: object \"NoTarget\" component \"Button\" field \"method\": the button calls "
               "ClickCounter.Count but has no target",
    };
    // Comparing whole lists checks the number and order of the errors along with their wording.
    EXPECT_EQ(texts, expected);
}

} // namespace
