// The animator at run time: parameters driving transitions, cross-fades, layer weights, clip
// events, mirroring, missing states and parameters, time scale 0.
#include <gtest/gtest.h>

#include "platform/anim/animation_library.h"
#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "tests/anim/anim_hooks.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

// The fixed step for nearly all frames here. Expected poses and tolerances are worked out from it,
// so changing it moves both.
constexpr float kFrame = 1.0f / 60.0f;

// Folds angles above 180 to negative ones, so a door a hair past shut reads -0.01 instead of
// 359.99 and can be compared with 0.
float yawOf(const Transform& t) {
    const float y = eulerFromQuat(t.localRotation()).y;
    return y > 180 ? y - 360 : y;
}

// Holds a world with the animation system, which moves the animators whenever a frame is run. A
// test takes an object from animated, sets parameters or plays states, steps time with seconds,
// and reads the pose back from the transforms. The scene pointer is borrowed from the world and
// lives as long as it does.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list of calls is shared by all Hooks, so what an earlier test left there would be
        // counted here.
        anim_test::calls().clear();
        library = std::make_shared<AnimationLibrary>(testing_support::fixturePath("anim/animations"));
        world.addSystem<AnimationSystem>(library);
        scene = &world.createScene("Test", 0);
    }
    // The same object serves all the controllers: the door's clips turn Panel, others move Child
    // or the object itself, and the Hooks receive clip events. A controller that fails to load
    // marks the test as failed, but the animator is still returned.
    Animator& animated(const char* controller, const char* name = "Animated") {
        GameObject& o = world.createObject(name, scene);
        world.createObject("Child", scene).transform().setParent(&o.transform());
        world.createObject("Panel", scene).transform().setParent(&o.transform());
        o.addComponent<anim_test::Hooks>();
        Animator& a = o.addComponent<Animator>();
        std::vector<LoadError> errors;
        a.setController({library->load(controller, errors), "test", 0});
        EXPECT_TRUE(errors.empty()) << joinErrors(errors);
        return a;
    }
    void seconds(float s) {
        // Steps whole frames. The small margin absorbs rounding in the running sum, which could
        // otherwise add a frame: 0.25 s is 15 frames, not 16.
        for (float t = 0; t < s - 1e-4f; t += kFrame) world.runFrame(kFrame);
    }
    float x(const Animator& a) const { return a.transform().localPosition().x; }

    World world;
    std::shared_ptr<AnimationLibrary> library;
    Scene* scene = nullptr;
};

TEST_F(AnimatorTest, BoolParametersDriveTheDoorsTransitions) {
    Animator& door = animated("door", "Door");
    const Transform& panel = *door.transform().find("Panel");
    seconds(0.5f);
    EXPECT_EQ(door.currentState(), "Shut");
    EXPECT_NEAR(yawOf(panel), 0, 0.01f);

    // The result tells whether the controller has such a parameter, not whether the value changed.
    EXPECT_TRUE(door.setBool("open", true));
    EXPECT_TRUE(door.getBool("open"));
    seconds(0.5f);
    EXPECT_EQ(door.currentState(), "Open");
    // The clip turns 90 degrees in 1 s, which is 1.5 degrees a frame, so a tolerance of 2 allows
    // the transition to start one frame late.
    EXPECT_NEAR(yawOf(panel), 45, 2.0f) << "halfway through the opening clip";
    seconds(1);
    EXPECT_NEAR(yawOf(panel), 90, 0.01f) << "a clip that does not loop holds its last key";

    // "close" alone is not enough: the transition also asks for "open" false.
    door.setBool("close", true);
    seconds(0.5f);
    EXPECT_EQ(door.currentState(), "Open");
    door.setBool("open", false);
    // Leaves time for the transition and the whole closing clip, so the panel is checked at rest.
    seconds(1.5f);
    EXPECT_EQ(door.currentState(), "Closed");
    EXPECT_NEAR(yawOf(panel), 0, 0.01f);
}

TEST_F(AnimatorTest, CrossFadeBlendsFromTheCurrentPose) {
    Animator& a = animated("slider");
    seconds(0.1f);
    // Zero's clip is 1 s long: a normalised duration of 0.5 is a 0.5 s fade.
    a.crossFade("Ten", 0.5f);
    seconds(0.25f);
    EXPECT_TRUE(a.isInTransition());
    // The state being left stays the current one until the fade is complete; the target is
    // reported as the next state meanwhile.
    EXPECT_EQ(a.currentState(), "Zero");
    EXPECT_EQ(a.nextState(), "Ten");
    EXPECT_NEAR(x(a), 5, 0.2f) << "halfway through the fade";

    // Interrupted halfway: the new fade starts from the blended pose, with no jump.
    a.crossFade("MinusTen", 0.25f); // Ten's clip is 2 s: a 0.5 s fade
    world.runFrame(kFrame);
    // The new fade covers 15 units, from 5 to -10, in 0.5 s. One frame is a thirtieth of that, so
    // x is about 4.5; starting from either clip's own pose would give a value near 0 or 10.
    EXPECT_NEAR(x(a), 5 - 15 * kFrame / 0.5f, 0.3f);
    seconds(0.25f); // 16 frames into the 0.5 s fade from 5 to -10
    // 16 of the fade's 30 frames cover 8 of the 15 units, so x is about -3.
    EXPECT_NEAR(x(a), 5 - 15 * (16 * kFrame) / 0.5f, 0.3f);
    seconds(0.5f);
    EXPECT_FALSE(a.isInTransition());
    EXPECT_EQ(a.currentState(), "MinusTen");
    EXPECT_NEAR(x(a), -10, 1e-4f);

    // A time offset starts the target part-way; a duration of 0 is an immediate change.
    a.crossFade("Ramp", 0, 0, 0.5f);
    world.runFrame(kFrame);
    // The ramp climbs 10 units a second, so starting halfway through its 1 s clip gives 5, plus
    // one frame of movement.
    EXPECT_NEAR(x(a), 5 + 10 * kFrame, 0.05f);
}

TEST_F(AnimatorTest, ConditionAndExitTimeTransitions) {
    Animator& a = animated("slider");
    a.setBool("go", true);
    seconds(0.25f);
    EXPECT_TRUE(a.isInTransition()) << "the transition's own 0.5 s fade";
    // 0.75 s after the parameter was set, so the 0.5 s fade is over and the pose is Ten's alone.
    seconds(0.5f);
    EXPECT_EQ(a.currentState(), "Ten");
    EXPECT_NEAR(x(a), 10, 1e-4f);

    // Shoot returns to Zero by itself when its 0.5 s clip has played.
    a.play("Shoot");
    seconds(0.3f);
    EXPECT_EQ(a.currentState(), "Shoot");
    EXPECT_NEAR(a.transform().localPosition().y, 1, 1e-4f);
    // 0.6 s after the play, past the end of the 0.5 s clip. No parameter is touched in between, so
    // the exit time alone brings it back.
    seconds(0.3f);
    EXPECT_EQ(a.currentState(), "Zero");
    EXPECT_NEAR(a.transform().localPosition().y, 0, 1e-4f);
}

TEST_F(AnimatorTest, LayerWeightBlendsTheOverlayOverTheBase) {
    // The overlay puts x at 20 and the base at 0, so a weight of 0.25 gives 5. Weights above 1
    // count as 1: 3 gives 20, not 60.
    const std::pair<float, float> cases[] = {{0, 0}, {0.25f, 5}, {0.5f, 10}, {1, 20}, {3, 20}};
    for (const auto& [weight, expected] : cases) {
        Animator& a = animated("slider");
        a.setLayerWeight(1, weight);
        world.runFrame(kFrame);
        EXPECT_NEAR(x(a), expected, 1e-4f) << "weight " << weight;
        const float scale = a.transform().find("Child")->localScale().x;
        // The overlay scales the child to 3 from a base of 1, so a weight of 0.25 gives 1.5.
        EXPECT_NEAR(scale, 1 + 2 * std::min(weight, 1.0f), 1e-4f) << "weight " << weight;
        // Each weight gets a new animator, so no weight carries over from the case before. The
        // frame after this lets the old object go before another with the same name is made.
        a.gameObject().destroy();
        world.runFrame(kFrame);
    }
}

// A clip made for the right hand played for the left: the pose is the mirror image of the
// plain one across the parent's x = 0 plane, and what the clips do not animate keeps its place.
TEST_F(AnimatorTest, AMirroredAnimatorPlaysTheMirrorImageOfItsClips) {
    // Rotations are compared by what they do to vectors, because a quaternion and its negative are
    // the same rotation. The three axes settle it, and the slanted vector adds a mixed case.
    const Vec3 probes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3f, -0.5f, 0.8f}};
    const auto mirror = [](Vec3 v) { return Vec3(-v.x, v.y, v.z); };
    Animator& plain = animated("tilt", "Plain");
    Animator& mirrored = animated("tilt", "Mirrored");
    // Placed off the mirror plane on purpose: if mirroring touched parts the clips do not animate,
    // it would turn up at -0.5.
    mirrored.transform().find("Panel")->setLocalPosition({0.5f, 0, 0});
    mirrored.setMirrored(true);
    world.runFrame(kFrame);
    // The second pass starts after the animator has been switched to plain and back, which catches
    // a mirrored pose being left behind or mirrored twice.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "mirrored from the start" : "mirrored again after playing plain");
        const Transform& a = *plain.transform().find("Child");
        const Transform& b = *mirrored.transform().find("Child");
        const Vec3 p = a.localPosition();
        // Near x = 0 a pose and its mirror image are the same, and the checks below would prove
        // nothing.
        ASSERT_GT(std::abs(p.x), 0.1f);
        EXPECT_NEAR(glm::length(b.localPosition() - mirror(p)), 0, 1e-5f);
        // The mirror image of a rotation is found by mirroring the vector, turning it as the plain
        // one does, and mirroring the result back.
        for (const Vec3& v : probes)
            EXPECT_NEAR(glm::length(b.localRotation() * v - mirror(a.localRotation() * mirror(v))), 0, 1e-5f)
                << v.x << ", " << v.y << ", " << v.z;
        EXPECT_EQ(mirrored.transform().find("Panel")->localPosition(), Vec3(0.5f, 0, 0)) << "not animated";
        mirrored.setMirrored(false);
        world.runFrame(kFrame);
        EXPECT_NEAR(glm::length(b.localPosition() - p), 0, 1e-5f) << "plain again";
        EXPECT_NEAR(glm::length(b.localRotation() * probes[3] - a.localRotation() * probes[3]), 0, 1e-5f);
        mirrored.setMirrored(true);
        world.runFrame(kFrame);
    }
}

TEST_F(AnimatorTest, ClipEventsCallTheirOperationOncePerPass) {
    Animator& a = animated("events");
    a.play("Swing");
    seconds(2);
    // The four events cover the kinds of argument: none, a whole number, a fraction and a string.
    // The clip does not loop, so the rest of the 2 s adds no calls.
    const std::vector<std::string> once = {"Begin", "Count(7)", "Ratio(0.25)", "Say(done)"};
    EXPECT_EQ(anim_test::calls(), once) << "each event once, in clip order, with its argument";

    anim_test::calls().clear();
    a.play("Loop");
    seconds(3.5f);
    EXPECT_EQ(anim_test::calls(), std::vector<std::string>(4, "Tick")) << "0.25, 1.25, 2.25 and 3.25 s";

    // A long frame crosses several passes of the loop: each pass still fires.
    anim_test::calls().clear();
    // One frame takes the clip from 3.5 s to 6.5 s. Checking just the time the frame lands on
    // would miss all three events.
    world.runFrame(3.0f);
    EXPECT_EQ(anim_test::calls().size(), 3u) << "passes at 4.25, 5.25 and 6.25 s";
}

TEST_F(AnimatorTest, EventWithATargetCallsTheChildsComponents) {
    Animator& a = animated("events");
    GameObject& child = a.transform().find("Child")->gameObject();
    // The parent has its own Hooks from animated, and both write to the same list, so an event
    // that reached the two would leave two entries.
    child.addComponent<anim_test::Hooks>();
    a.play("Strike");
    seconds(1);
    EXPECT_EQ(anim_test::calls(), std::vector<std::string>{"Count(1)"}) << "the child's Hooks only";
}

TEST_F(AnimatorTest, TimeScaleZeroFreezesPoseAndEvents) {
    Animator& a = animated("slider");
    a.play("Ramp");
    seconds(0.5f);
    const float held = x(a);
    world.setTimeScale(0);
    seconds(1);
    // Compared exactly: a frozen animator must not drift even by rounding.
    EXPECT_EQ(x(a), held);
    world.setTimeScale(1);
    seconds(0.25f);
    // The ramp moves 10 units a second, so 0.25 s adds 2.5, with about one frame (0.17) allowed
    // either way.
    EXPECT_NEAR(x(a), held + 2.5f, 0.2f);

    Animator& e = animated("events", "Events");
    world.setTimeScale(0);
    // Played while time stands still, so the event at time 0 is due but must wait for the first
    // frame that moves time.
    e.play("Swing");
    seconds(1);
    EXPECT_TRUE(anim_test::calls().empty()) << "not even the event at the clip's start";
    world.setTimeScale(1);
    world.runFrame(kFrame);
    EXPECT_EQ(anim_test::calls(), std::vector<std::string>{"Begin"});
}

TEST_F(AnimatorTest, MissingStatesParametersAndLayersAreLoggedOnceAndChangeNothing) {
    Animator& a = animated("door", "Door");
    seconds(0.1f);
    testing_support::LogCapture log;
    // Repeats each mistake with frames in between, so an error logged per call or per frame would
    // show up in the count.
    for (int i = 0; i < 3; ++i) {
        a.crossFade("Lower", 0.15f);
        a.play("Raise");
        EXPECT_FALSE(a.setBool("reloading", true));
        EXPECT_FALSE(a.getBool("reloading"));
        a.setLayerWeight(1, 1);
        seconds(0.1f);
    }
    EXPECT_EQ(a.currentState(), "Shut");
    EXPECT_FALSE(a.isInTransition());
    const auto errors = log.errors();
    // Five bad calls, three times over, leave four errors: one for each missing state, one for the
    // parameter that setBool and getBool share, and one for the layer.
    ASSERT_EQ(errors.size(), 4u) << log.joined();
    EXPECT_NE(log.joined().find("Door: Animator: no state \"Lower\" in layer 0"), std::string::npos) << log.joined();
    EXPECT_NE(log.joined().find("no state \"Raise\""), std::string::npos);
    EXPECT_NE(log.joined().find("no parameter \"reloading\""), std::string::npos);
    EXPECT_NE(log.joined().find("there is no layer 1"), std::string::npos);

    // An animator with no controller at all says so, once.
    log.clear();
    GameObject& bare = world.createObject("Bare", scene);
    Animator& none = bare.addComponent<Animator>();
    none.crossFade("Open", 0.1f);
    // A different kind of call from the one before, yet no second error: the missing controller is
    // reported once for the animator, not once for each operation.
    none.setBool("open", true);
    seconds(0.1f);
    EXPECT_EQ(log.errors().size(), 1u) << log.joined();
}

TEST_F(AnimatorTest, EventNamingAMissingOperationAtRunTimeIsLoggedOnce) {
    // Templates copied at run time are checked at load; an animator given a controller by
    // code still cannot crash on a bad name.
    GameObject& o = world.createObject("Lonely", scene);
    // No Hooks on this object, so the clip's event finds no component to call.
    Animator& a = o.addComponent<Animator>();
    std::vector<LoadError> errors;
    a.setController({library->load("events", errors), "test", 0});
    testing_support::LogCapture log;
    a.play("Loop");
    // The loop's event comes round at 0.25, 1.25 and 2.25 s, so the missing operation is looked
    // for three times and logged once.
    seconds(3);
    ASSERT_EQ(log.errors().size(), 1u) << log.joined();
    EXPECT_NE(log.errors()[0].find("\"Tick\", which no component of this object has"), std::string::npos);
}

} // namespace
