// Trigger volumes by id on the real boot scene with a fixture row of volumes: the player walks
// in and the real trigger entries run the rows; gates are read at the moment of entry.
#include <gtest/gtest.h>

#include "game/level/doors.h"
#include "game/level/events.h"
#include "game/level/inventory.h"
#include "game/level/scare_figure.h"
#include "game/level/trigger_event.h"
#include "game/presentation/music.h"
#include "platform/physics/collider.h"
#include "tests/game/level_world.h"

using namespace engine;
using namespace game;
using level_testing::kFrame;
using level_testing::LevelWorld;

namespace {

// Sends the player through numbered trigger volumes and checks what each entry sets off, what
// refuses it and when it can fire again. A test first opens the gate by writing key and sample
// counts, levers used or another trigger's status to the live components, then enters; the gate
// must be set before that, as it is read at entry. Results are read from the trace, the trigger's
// used flag and the number of tagged enemies. The last two tests cover where the jump scare's
// figure stands, first through figureInView alone and then in the scene.
class TriggerTest : public ::testing::Test {
protected:
    TriggerTest() : w("Triggers") {}
    static std::string name(int id) { return "Trigger" + std::to_string(id); }
    TriggerEvent& trigger(int id) { return w.get<TriggerEvent>(name(id)); }
    // Walks into the volume and out again; true if it fired.
    bool enter(int id) {
        // Compares counts instead of looking for an event, so it also works after earlier firings.
        // The count covers all ids, not just this one.
        const std::size_t before = w.trace.events("trigger.fired").size();
        w.walkInto(name(id));
        // Leaving is part of the move: a player still inside would give the next call no new
        // entry.
        w.walkOut();
        return w.trace.events("trigger.fired").size() > before;
    }
    // Goes by tag, so enemies placed by a test and those spawned by triggers count alike.
    int enemies() { return int(w.world().findAllWithTag("Mutante").size()); }
    GameObject& placeEnemy(const char* name) {
        GameObject& enemy = w.world().createObject(name);
        enemy.setTag("Mutante");
        // No collider is added here, so the enemy is counted but sets nothing off; a test that
        // wants it to touch a volume adds one.
        enemy.transform().setPosition({30, 1, 60});
        return enemy;
    }
    void stock(int keys, int samples) {
        // Writes the counts only. The items flags stay as they were, and the gates of triggers 2
        // to 6 open on the count alone.
        w.hubGet<Inventory>().itemsStock[0] = keys;
        w.hubGet<Inventory>().itemsStock[1] = samples;
    }
    LevelWorld w;
};

TEST_F(TriggerTest, OnlyThePlayerSetsATriggerOff) {
    GameObject& crate = w.world().createObject("ThrownCrate");
    crate.addComponent<BoxCollider>();
    GameObject& enemy = placeEnemy("Walker");
    enemy.addComponent<CapsuleCollider>();
    for (GameObject* o : {&crate, &enemy}) {
        o->transform().setPosition(w.object(name(17)).transform().position());
        w.frames(2);
    }
    EXPECT_FALSE(trigger(17).used);
    EXPECT_TRUE(w.trace.events("trigger.fired").empty());
    // The same volume fires for the player, so the silence above was not a dead volume.
    EXPECT_TRUE(enter(17));
}

struct TopUpCase {
    int id;
    float rearm; // seconds
};

class TopUpTest : public TriggerTest, public ::testing::WithParamInterface<TopUpCase> {
protected:
    // Opens the row's gate.
    void arm(int id) {
        // Ids 2 to 6 need a key and a sample count other than 20; ids 7 to 10 look at levers. Two
        // levers satisfy all of those, as 7 needs two and 8 to 10 need one.
        if (id <= 6)
            stock(1, 0);
        else
            w.hubGet<Events>().levers_used = 2;
    }
};

TEST_P(TopUpTest, WithNoEnemyAliveTwoAreSpawnedAtThreeTenthsAndEightTenths) {
    const int id = GetParam().id;
    arm(id);
    ASSERT_TRUE(enter(id));
    const double fired = w.trace.timeOf("trigger.fired");
    // One second covers both spawns, the later one being due at 0.8 s.
    w.seconds(1);
    const auto spawned = w.trace.events("trigger.spawned");
    ASSERT_EQ(spawned.size(), 2u) << w.trace.joined();
    // An event's text has two characters before its time, so the number is read from index 2; atof
    // stops at the first character that cannot belong to it.
    EXPECT_NEAR(std::atof(spawned[0].c_str() + 2) - fired, 0.3, 1.5 * kFrame);
    EXPECT_NEAR(std::atof(spawned[1].c_str() + 2) - fired, 0.8, 1.5 * kFrame);
    EXPECT_EQ(enemies(), 2);
    // Both clones bear this name and the lookup returns one, so only that one's place is compared.
    EXPECT_EQ(w.object("Stalker(Clone)").transform().position(), w.object("SpawnPoint").transform().position());
}

TEST_P(TopUpTest, ReArmsAfterItsTimeAndNotBefore) {
    const TopUpCase& c = GetParam();
    arm(c.id);
    ASSERT_TRUE(enter(c.id));
    // With an 18 s row the second entry comes a little after 17 s and is refused. The 1.2 s below
    // then pass the 18 s mark, which also shows that a refused entry does not restart the wait.
    w.seconds(c.rearm - 1);
    EXPECT_FALSE(enter(c.id)) << "still used up";
    w.seconds(1.2);
    EXPECT_FALSE(trigger(c.id).used);
    EXPECT_TRUE(enter(c.id));
}

INSTANTIATE_TEST_SUITE_P(Ids, TopUpTest,
                         ::testing::Values(TopUpCase{2, 18}, TopUpCase{3, 18}, TopUpCase{4, 18}, TopUpCase{5, 20},
                                           TopUpCase{6, 20}, TopUpCase{7, 18}, TopUpCase{8, 18}, TopUpCase{9, 18},
                                           TopUpCase{10, 18}),
                         [](const auto& p) { return "Trigger" + std::to_string(p.param.id); });

// The gate wants at least one key and a sample count that is not exactly 20. So 1 key with 19 or
// 21 samples fires, 1 key with 20 does not, and 0 keys never do.
struct CountCase {
    int keys;
    int samples;
    bool fires;
};

class TopUpGateTest : public TriggerTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(TopUpGateTest, KeysAndSamplesAreReadAtEntry) {
    const CountCase& c = GetParam();
    for (int id = 2; id <= 6; ++id) {
        SCOPED_TRACE(id);
        stock(c.keys, c.samples);
        EXPECT_EQ(enter(id), c.fires);
        EXPECT_EQ(trigger(id).used, c.fires) << "a refused entry leaves it armed";
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, TopUpGateTest,
                         ::testing::Values(CountCase{0, 0, false}, CountCase{0, 5, false}, CountCase{1, 20, false},
                                           CountCase{3, 20, false}, CountCase{1, 0, true}, CountCase{1, 19, true},
                                           CountCase{1, 21, true}, CountCase{2, 7, true}),
                         [](const auto& p) {
                             // Both counts go into the name because gtest needs unique names; the
                             // last case becomes Keys2Samples7.
                             return "Keys" + std::to_string(p.param.keys) + "Samples" +
                                    std::to_string(p.param.samples);
                         });

TEST_F(TriggerTest, TopUpsBringTheEnemiesUpToTwo) {
    stock(1, 0);
    placeEnemy("Placed1");
    ASSERT_TRUE(enter(2));
    w.seconds(1);
    // One enemy was alive at entry, so 2 - 1 = 1 is spawned.
    EXPECT_EQ(w.trace.events("trigger.spawned").size(), 1u);
    EXPECT_EQ(enemies(), 2);

    ASSERT_TRUE(enter(3)); // two alive now
    w.seconds(1);
    // The count is still the one from trigger 2: with two alive, trigger 3 had none to add.
    EXPECT_EQ(w.trace.events("trigger.spawned").size(), 1u);
    EXPECT_TRUE(trigger(3).used) << "used up for 18 s even when it spawned nothing";
}

TEST_F(TriggerTest, AnEnemyKilledBeforeTheSpawnDoesNotChangeWhatWasScheduled) {
    stock(1, 0);
    GameObject& placed = placeEnemy("Placed1");
    ASSERT_TRUE(enter(2));
    // Removed after the entry but before the first spawn at 0.3 s. Counting at spawn time would
    // find nobody alive and bring two.
    placed.destroy();
    w.seconds(1);
    EXPECT_EQ(w.trace.events("trigger.spawned").size(), 1u) << "counted at entry";
}

TEST_F(TriggerTest, APlayerWhoStaysInsideDoesNotSetItOffAgain) {
    stock(1, 0);
    w.walkInto(name(2));
    // A second past the 18 s wait, with the player inside the whole time.
    w.seconds(19);
    EXPECT_FALSE(trigger(2).used) << "re-armed";
    // Re-arming alone does not fire it; the player has to leave and enter again.
    EXPECT_EQ(w.trace.events("trigger.fired").size(), 1u);
    w.walkOut();
    EXPECT_TRUE(enter(2));
}

TEST_F(TriggerTest, LeverGatedTopUpsWaitForTheirLevers) {
    EXPECT_FALSE(enter(8));
    EXPECT_FALSE(trigger(8).used);
    // One lever opens 8, 9 and 10 but not 7, which waits for the second.
    w.hubGet<Events>().levers_used = 1;
    EXPECT_FALSE(enter(7));
    EXPECT_FALSE(trigger(7).used);
    EXPECT_TRUE(enter(8));
    EXPECT_TRUE(enter(9));
    EXPECT_TRUE(enter(10));
    w.hubGet<Events>().levers_used = 2;
    EXPECT_TRUE(enter(7));
}

TEST_F(TriggerTest, GatedTriggersWaitForTheirRelatedTrigger) {
    // Trigger 0 waits for 1, 12 for 13 and 14 for 12. None has fired yet, so all three refuse and
    // stay armed.
    for (int id : {0, 12, 14}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(enter(id));
        EXPECT_FALSE(trigger(id).used);
    }
    EXPECT_TRUE(w.trace.events("sfx.play").empty());
    EXPECT_TRUE(enter(1));
    EXPECT_TRUE(trigger(1).used);
    EXPECT_TRUE(enter(0)) << "gated by trigger 1";
    EXPECT_FALSE(enter(12)) << "gated by trigger 13";
    // From here the order is the chain itself: 13 opens 12, and 12 opens 14.
    EXPECT_TRUE(enter(13));
    EXPECT_TRUE(enter(12));
    EXPECT_TRUE(enter(14)) << "gated by trigger 12";
}

TEST_F(TriggerTest, TriggerZeroDropsItsDoorPlaysTwoEffectsAndSpawns) {
    // Opens trigger 0's gate without walking through volume 1, so the trace holds no firing of
    // that one.
    trigger(1).SetStatus(true);
    EXPECT_TRUE(enter(0));
    EXPECT_TRUE(w.trace.contains("door.fell 0 FallingDoor")) << "the door's gate is this very trigger";
    const auto effects = w.trace.events("sfx.play");
    // Guards the indexing below, which also fixes the order: effect 6 before effect 13.
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_NE(effects[0].find("sfx.play 6"), std::string::npos);
    EXPECT_NE(effects[1].find("sfx.play 13"), std::string::npos);
    w.frames(1);
    EXPECT_EQ(enemies(), 1);
    // Its gate is still open, so it is the used flag that refuses this entry.
    EXPECT_FALSE(enter(0)) << "once";
}

TEST_F(TriggerTest, TheJumpScareShowsItsObjectWithAWhiteFlash) {
    // The lookup finds active objects only, so the figure must be hidden now for its later
    // presence to mean anything.
    ASSERT_FALSE(w.exists("Demon"));
    EXPECT_TRUE(enter(11));
    EXPECT_TRUE(w.exists("Demon"));
    EXPECT_TRUE(w.trace.contains("fade.start Fade_JumpsCare"));
    EXPECT_TRUE(w.trace.contains("clear 5"));
    EXPECT_TRUE(w.trace.contains("sfx.play 10"));
    EXPECT_FALSE(enter(11));
}

TEST_F(TriggerTest, TriggerThirteenSpawnsShutsTheLabDoorAndChangesTheSong) {
    // Gives trigger 13 an open door to shut and, with the next line, a playing song to stop.
    w.get<Doors>("DoorLab2").OpenDoorLab2();
    w.hubGet<Music>().PlayMusic(0.5f, 0, 1);
    w.seconds(0.5);
    // Drops the events of the set-up, so the song and door entries read below belong to trigger
    // 13.
    w.trace.clear();
    ASSERT_TRUE(enter(13));
    const double fired = w.trace.timeOf("trigger.fired 13");
    EXPECT_TRUE(w.trace.contains("door.closed 8 DoorLab2"));
    w.seconds(1);
    EXPECT_EQ(enemies(), 1);
    // A missing event has a negative time, so this also proves that the song was stopped.
    EXPECT_GE(w.trace.timeOf("song.stop"), fired);
    EXPECT_NEAR(w.trace.timeOf("song.play 0 0.5"), fired + 0.5, 3 * kFrame) << w.trace.joined();
    EXPECT_FALSE(enter(13));
}

TEST_F(TriggerTest, TriggerFourteenClearsTheGasCloud) {
    trigger(12).SetStatus(true);
    GameObject& gas = w.world().createObject("Gas(Clone)");
    EXPECT_TRUE(enter(14));
    EXPECT_FALSE(w.exists("Gas(Clone)"));
    EXPECT_TRUE(trigger(14).objectEvent.isSet()) << "it holds the cloud it found";
    // A set reference whose object is gone gives null, which keeps "found and removed" apart from
    // "never found".
    EXPECT_EQ(trigger(14).objectEvent.get(), nullptr) << "which is gone";
    (void)gas;
}

TEST_F(TriggerTest, TriggerFourteenWithNoCloudIsUsedUpAndRemovesNothing) {
    trigger(12).SetStatus(true);
    // Taken before the entry, so an object removed or added by mistake would change the total.
    const std::size_t before = w.world().objectCount();
    EXPECT_TRUE(enter(14));
    w.frames(1);
    EXPECT_TRUE(trigger(14).used);
    EXPECT_EQ(w.world().objectCount(), before);
    // Finding no cloud is a normal outcome and logs no error.
    EXPECT_TRUE(w.log.errors().empty()) << w.log.joined();
}

TEST_F(TriggerTest, TheBossTriggerLightsTheArenaSpawnsAndPlaysTheBossSong) {
    EXPECT_TRUE(enter(15));
    const double fired = w.trace.timeOf("trigger.fired 15");
    EXPECT_TRUE(w.exists("ArenaLights"));
    EXPECT_TRUE(w.trace.contains("sfx.play 15"));
    // Long enough for the song, which starts 1 s after the entry.
    w.seconds(1.5);
    EXPECT_EQ(enemies(), 1);
    EXPECT_NEAR(w.trace.timeOf("song.play 2 0.5"), fired + 1, 3 * kFrame) << w.trace.joined();
}

TEST_F(TriggerTest, TheBossTriggerFiresAgainOnceReArmed) {
    EXPECT_TRUE(enter(15));
    EXPECT_FALSE(enter(15));
    trigger(15).SetStatus(false); // what the respawn does
    EXPECT_TRUE(enter(15));
}

TEST_F(TriggerTest, TheBossTriggerStaysQuietOnceTheBossIsDead) {
    EXPECT_TRUE(enter(15));
    w.seconds(1.5);
    // With no boss left the trigger refuses entry even when re-armed, and that refusal is what
    // this test is about.
    w.hubGet<Events>().SetBosses(0);
    // Clears the first boss away so that a count of 0 later can only mean that no new one came.
    for (GameObject* m : w.world().findAllWithTag("Mutante")) m->destroy();
    trigger(15).SetStatus(false); // a death after the fight re-arms it
    // Read after the first boss song has started, so only a second one would change it.
    const std::size_t songs = w.trace.events("song.play").size();
    EXPECT_FALSE(enter(15));
    w.seconds(1.5);
    EXPECT_EQ(enemies(), 0) << "no second boss";
    EXPECT_EQ(w.trace.events("song.play").size(), songs) << "no boss song again";
}

TEST_F(TriggerTest, EachRemarkIsShownOnceHoweverOftenItIsEntered) {
    for (int round = 0; round < 3; ++round)
        for (int id : {17, 18}) enter(id);
    w.seconds(1);
    const auto shown = w.trace.events("subtitle.show");
    // Six entries in all, three for each volume, and still one line per volume.
    ASSERT_EQ(shown.size(), 2u) << w.trace.joined();
    EXPECT_NE(shown[0].find("show 6 \"That's the wall with a painted map"), std::string::npos);
    EXPECT_NE(shown[1].find("show 7 \"A hole on the wall\""), std::string::npos);
}

TEST_F(TriggerTest, TheClosingTriggerStartsTheSpeechOnce) {
    EXPECT_TRUE(enter(16));
    EXPECT_FALSE(enter(16));
    w.seconds(5);
    EXPECT_TRUE(w.trace.contains("subtitle.show 2 \"IM GLAD YOU FIND ME.\""));
    // The next line of the speech follows by itself, with no further entry.
    EXPECT_TRUE(w.trace.contains("subtitle.show 3"));
    EXPECT_EQ(w.trace.events("subtitle.show 2").size(), 1u);
}

TEST_F(TriggerTest, TheGateTriggerOnlyMarksItself) {
    EXPECT_TRUE(enter(1));
    EXPECT_TRUE(trigger(1).used);
    w.seconds(1);
    EXPECT_TRUE(w.trace.events("sfx.play").empty());
    EXPECT_EQ(enemies(), 0);
    EXPECT_FALSE(enter(1));
}

TEST_F(TriggerTest, IdsOutsideTheTableDoNothing) {
    // Both kinds of gate are opened, so only the ids -1 and 19 can be the reason nothing fires.
    stock(1, 0);
    w.hubGet<Events>().levers_used = 2;
    for (const char* volume : {"TriggerMinus1", "Trigger19"}) {
        w.walkInto(volume);
        w.walkOut();
        EXPECT_FALSE(w.get<TriggerEvent>(volume).used);
    }
    w.seconds(1);
    EXPECT_TRUE(w.trace.events("trigger.fired").empty());
    EXPECT_EQ(enemies(), 0);
}

} // namespace

// One view from the eye and the distance at which the figure should stand, measured along the
// floor.
struct FigureCase {
    const char* what;
    Vec3 forward;
    float clearAhead;
    float distance; // expected from the eye, level
};

TEST(ScareFigure, StandsAheadOfTheEyeShortOfTheWallFacingIt) {
    const Vec3 eye{2, 1.7f, -124};
    // The free space ahead is cut by the wall gap and kept between the near and far limits. At 2.5
    // m the gap is taken off; at 0.7 m the near limit wins, though it may reach past the wall; at
    // 20 m the far limit caps it.
    const FigureCase cases[] = {
        {"an open room: as far as it goes", {0, 0, -1}, 20, kFigureFar},
        {"a wall at 2.5 m: kept off it", {1, 0, 0}, 2.5f, 2.5f - kFigureWallGap},
        {"a wall at arm's length: never closer than the near limit", {0, 0, 1}, 0.7f, kFigureNear},
        {"looking down a little: the heading counts, not the tilt", glm::normalize(Vec3(-1, -0.6f, -1)), 20,
         kFigureFar},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pose = figureInView(eye, c.forward, 0.25f, c.clearAhead);
        // An empty result must stop the test here, because pose is dereferenced below.
        ASSERT_TRUE(pose.has_value());
        EXPECT_FLOAT_EQ(pose->position.y, 0.25f) << "on its own floor";
        // Measured from the point under the eye at floor height, so the 1.45 m between 1.7 and
        // 0.25 does not add to the distance.
        const Vec3 offset = pose->position - Vec3(eye.x, 0.25f, eye.z);
        EXPECT_NEAR(glm::length(offset), c.distance, 1e-4f);
        const Vec3 heading = glm::normalize(Vec3(c.forward.x, 0, c.forward.z));
        EXPECT_NEAR(glm::dot(glm::normalize(offset), heading), 1, 1e-4f) << "straight ahead";
        // Turns the engine's forward vector by the yaw. A dot product of 1 with the reversed
        // heading means that the figure looks straight back at the eye.
        const Vec3 faces = glm::angleAxis(glm::radians(pose->yawDegrees), Vec3(0, 1, 0)) * kForward;
        EXPECT_NEAR(glm::dot(faces, -heading), 1, 1e-4f) << "turned to the eye";
    }
    // Flattened to the floor, this direction has zero length and cannot be normalised, so the
    // function returns no pose.
    EXPECT_FALSE(figureInView(eye, {0, -1, 0}, 20, 20).has_value()) << "straight down has no heading";
}

TEST_F(TriggerTest, TheJumpScaresFigureStandsInTheMiddleOfTheView) {
    GameObject* camera = w.world().findWithTag("MainCamera");
    ASSERT_NE(camera, nullptr);
    // Uses walkInto instead of enter(), which would take the player away again before the camera's
    // position is read.
    w.walkInto(name(11));
    ASSERT_TRUE(w.exists("Demon"));
    const Vec3 eye = camera->transform().position();
    const Vec3 look = camera->transform().forward();
    // Both directions are flattened before they are compared, so neither the camera's tilt nor the
    // figure's lower height counts.
    const Vec3 ahead = glm::normalize(Vec3(look.x, 0, look.z));
    const Vec3 to = w.object("Demon").transform().position() - eye;
    const Vec3 level = glm::normalize(Vec3(to.x, 0, to.z));
    // A dot product of 0.99 allows about 8 degrees to either side.
    EXPECT_GT(glm::dot(level, ahead), 0.99f) << "in the middle of the view, not at its edge";
}
