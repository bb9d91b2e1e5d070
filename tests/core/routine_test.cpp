// Timed sequences: waits in game seconds and frames, time scale 0, the owner's end, starts by
// name, errors inside a routine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/engine/headless_runner.h"
#include "platform/scene/component_class.h"
#include "tests/support/captures.h"

using namespace engine;

namespace {

// Runs coroutine sequences on a component in frames of 0.25 s, a step that floating point holds
// exactly, and checks when and in what order they resume. The routines note a word with the
// current game time in their component's log, which the tests read back. A routine is made by
// calling a method and handed to startRoutine, or started by a registered name; from then on the
// world resumes it as frames pass. It belongs to the component it was started on and ends early if
// that owner is destroyed or deactivated, or if its own code throws.
struct Sequencer : Component {
    std::vector<std::pair<std::string, double>> log;

    void note(std::string what) { log.emplace_back(std::move(what), world().time().time()); }

    // Takes the text by value so that the coroutine keeps its own copy; a reference to the
    // caller's temporary would dangle by the time the wait is over.
    Routine After(double seconds, std::string what) {
        co_await Wait::Seconds(seconds);
        note(std::move(what));
    }
    Routine Frames(int count) {
        for (int i = 0; i < count; ++i) {
            co_await Wait::NextFrame();
            note("frame");
        }
    }
    Routine Named(float seconds) {
        co_await Wait::Seconds(seconds);
        note("named");
    }
    Routine NoArgument() {
        note("no argument");
        // Makes the method a coroutine although it waits for nothing; without a co_ keyword in the
        // body it would be a plain function that returns no Routine.
        co_return;
    }
    Routine SelfDeactivating() {
        co_await Wait::NextFrame();
        gameObject().setActive(false);
        note("after deactivating");   // the step that deactivated still runs to its end
        co_await Wait::NextFrame();
        note("never");
    }
    Routine Failing() {
        // Puts the failure into a later frame, so that the error arises while the world resumes
        // the routine and not inside the caller's startRoutine.
        co_await Wait::Seconds(0);
        world().requireWithTag("Missing");
        note("never");
    }

    // Gives the two methods the names under which startRoutine finds them; a name it cannot find
    // throws.
    static void describe(ClassBuilder<Sequencer>& c) {
        c.method("Named", &Sequencer::Named).method("NoArgument", &Sequencer::NoArgument);
    }
};
LAB_COMPONENT(Sequencer);

class RoutineTest : public ::testing::Test {
protected:
    RoutineTest() : run(world, 0.25f) {
        scene = &world.createScene("Test", 0);
        object = &world.createObject("Owner", scene);
        seq = &object->addComponent<Sequencer>();
        run.frames(1); // the start step
    }
    // Drops the times, for tests that compare order alone.
    std::vector<std::string> notes() const {
        std::vector<std::string> out;
        for (const auto& [what, t] : seq->log) out.push_back(what);
        return out;
    }
    // Has to stay above the runner, which is constructed from it.
    World world;
    HeadlessRunner run;
    Scene* scene;
    GameObject* object;
    Sequencer* seq;
};

TEST_F(RoutineTest, WaitsInGameSecondsResumeOnTheFirstFrameAtOrAfterTheirTime) {
    // The fixture has already run a frame, so expected times are counted from here and not from
    // zero.
    const double t0 = world.time().time();
    seq->startRoutine(seq->After(1.0, "one second"));
    seq->startRoutine(seq->After(0.3, "rounded up to a frame"));
    run.seconds(2);
    ASSERT_EQ(seq->log.size(), 2u);
    // Second to start but first to finish: the log follows the time of resuming, not of starting.
    EXPECT_EQ(seq->log[0].first, "rounded up to a frame");
    EXPECT_DOUBLE_EQ(seq->log[0].second, t0 + 0.5); // 0.25 s frames: first frame at or after 0.3
    EXPECT_DOUBLE_EQ(seq->log[1].second, t0 + 1.0);
}

TEST_F(RoutineTest, AZeroWaitResumesOnTheNextFrame) {
    const double t0 = world.time().time();
    seq->startRoutine(seq->After(0, "next frame"));
    // Even a wait of zero gives up control, so nothing is noted until a frame has run.
    EXPECT_TRUE(seq->log.empty());
    run.frames(1);
    ASSERT_EQ(seq->log.size(), 1u);
    EXPECT_DOUBLE_EQ(seq->log[0].second, t0 + 0.25);
}

TEST_F(RoutineTest, SequencesStartedTogetherInterleaveInTimeOrder) {
    seq->startRoutine(seq->After(1.0, "late"));
    seq->startRoutine(seq->After(0.5, "early"));
    seq->startRoutine(seq->After(0.5, "early, second"));
    run.seconds(1.5);
    // Equal waits resume in the order they were started, so "early" comes before "early, second".
    EXPECT_EQ(notes(), (std::vector<std::string>{"early", "early, second", "late"}));
}

TEST_F(RoutineTest, TimeScaleZeroHoldsSecondWaitsButNotFrameWaits) {
    seq->startRoutine(seq->After(0.5, "waited"));
    seq->startRoutine(seq->Frames(2));
    world.setTimeScale(0);
    // Ten frames pass with game time standing still: both frame waits finish, while the
    // half-second wait does not advance.
    run.frames(10);
    EXPECT_EQ(notes(), (std::vector<std::string>{"frame", "frame"}));
    world.setTimeScale(1);
    // Two frames of 0.25 s make up the 0.5 s still owed.
    run.frames(2);
    EXPECT_EQ(notes().back(), "waited");
}

TEST(RoutineOwnerTest, RoutinesEndSilentlyWithTheirOwner) {
    enum class Ending { Destroyed, Deactivated, SceneUnloaded };
    for (Ending ending : {Ending::Destroyed, Ending::Deactivated, Ending::SceneUnloaded}) {
        SCOPED_TRACE(int(ending));
        testing_support::LogCapture log;
        World world;
        HeadlessRunner run(world, 0.25f);
        Scene& scene = world.createScene("S", 0);
        GameObject& o = world.createObject("O", &scene);
        auto& s = o.addComponent<Sequencer>();
        run.frames(1);
        s.startRoutine(s.After(1, "never"));
        EXPECT_EQ(world.routines().activeCount(), 1u);
        switch (ending) {
        case Ending::Destroyed: o.destroy(); break;
        case Ending::Deactivated: o.setActive(false); break;
        case Ending::SceneUnloaded: world.unloadScene(scene); break;
        }
        // The component may be read afterwards only in this case. Destroying the object or
        // unloading its scene ends the component too, and s would then refer to freed memory.
        if (ending == Ending::Deactivated) {
            run.seconds(2);
            EXPECT_TRUE(s.log.empty());
        } else {
            run.seconds(2);
        }
        // Two seconds is past the wait of one, so a routine that had outlived its owner would have
        // shown itself by now.
        EXPECT_EQ(world.routines().activeCount(), 0u);
        EXPECT_TRUE(log.errors().empty());
    }
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnObjectFinishesThatStepOnly) {
    seq->startRoutine(seq->SelfDeactivating());
    // The first frame resumes the routine, which switches its object off and still writes its
    // note; the other two would give the second wait its chance to resume.
    run.frames(3);
    EXPECT_EQ(notes(), (std::vector<std::string>{"after deactivating"}));
    EXPECT_EQ(world.routines().activeCount(), 0u);
}

TEST_F(RoutineTest, StartedByNameWithAtMostOneArgument) {
    seq->startRoutine("Named", 0.5f);
    seq->startRoutine("Named", 1); // an int converts to the float parameter
    seq->startRoutine("NoArgument");
    run.seconds(1);
    // "NoArgument" is started last but has no wait, so it is noted first; the two named ones
    // follow after 0.5 s and 1 s.
    EXPECT_EQ(notes(), (std::vector<std::string>{"no argument", "named", "named"}));
    EXPECT_THROW(seq->startRoutine("Missing"), SceneDataError);
    // Text does not convert to the float parameter, so the start itself throws.
    EXPECT_THROW(seq->startRoutine("Named", std::string("text")), SceneDataError);
}

TEST_F(RoutineTest, AStartOnAnotherComponentBelongsToIt) {
    GameObject& hub = world.createObject("Hub", scene);
    auto& music = hub.addComponent<Sequencer>();
    run.frames(1);
    music.startRoutine(music.After(1, "on the hub"));
    object->destroy(); // the caller's end does not touch the hub's routine
    run.seconds(1.5);
    EXPECT_EQ(music.log.size(), 1u);
}

TEST_F(RoutineTest, AnErrorInsideARoutineIsLoggedAndEndsOnlyThatRoutine) {
    testing_support::LogCapture log;
    seq->startRoutine(seq->Failing());
    seq->startRoutine(seq->After(0.5, "unaffected"));
    run.seconds(1);
    EXPECT_EQ(notes(), (std::vector<std::string>{"unaffected"}));
    // Exactly one error: the failure is reported once, and the other routine adds none.
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("Owner Sequencer.Failing"), std::string::npos) << log.errors()[0];
    EXPECT_EQ(world.routines().activeCount(), 0u);
}

TEST_F(RoutineTest, ManySequencesSideBySide) {
    // The remainder runs from 0 to 7, so the waits go from 0 to 1.75 s with 125 routines on each;
    // the 2.5 s run below outlasts the longest.
    for (int i = 0; i < 1000; ++i) seq->startRoutine(seq->After(0.25 * (i % 8), "x"));
    run.seconds(2.5);
    EXPECT_EQ(seq->log.size(), 1000u);
    // Long and short waits were started in turn, so times that never fall show that resuming
    // follows the clock and not the order of starting.
    for (std::size_t i = 1; i < seq->log.size(); ++i) EXPECT_LE(seq->log[i - 1].second, seq->log[i].second);
}

} // namespace
