// The sound of the level between its events, on the combat fixtures with the recording back
// end: mutants breathe while they chase (the boss its own breath), the random sounds of a place
// come from around the player and only inside their area, a room's tone follows the player's
// distance, and the fight layer over the level song follows the mutants chasing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "game/enemies/fight_layer.h"
#include "game/enemies/mutant.h"
#include "game/presentation/ambience.h"
#include "game/presentation/area_tone.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "tests/game/combat_world.h"

using namespace engine;
using namespace game;
using combat_testing::CombatWorld;

namespace {

// Game times of the plays of `clip` (from `source` only, if given).
std::vector<double> playTimes(const CombatWorld& w, const std::string& clip, const std::string& source = "") {
    std::vector<double> times;
    // The clip name is matched with its quotes, so a search for "mutant_idle" doesn't also count
    // "mutant_idle_boss". The time is read from the third character of the trace line on, and the
    // plays keep the order of the trace.
    for (const std::string& line : w.trace.events("sound.played"))
        if (line.find("\"" + clip + "\"") != std::string::npos &&
            (source.empty() || line.find("source \"" + source + "\"") != std::string::npos))
            times.push_back(std::atof(line.c_str() + 2));
    return times;
}

AudioClipRef clip(CombatWorld& w, const char* name) { return w.t.world().requireSystem<AudioSystem>().library().get(name); }

TEST(MutantBreathTest, AChasingMutantBreathesAfterItsCryEveryOneAndAHalfToThreeSeconds) {
    struct Case {
        const char* kind;
        const char* breath;
        const char* notHeard;
    };
    // The two cases mirror each other: the breath that one kind must make is the one the other
    // must never make.
    for (const Case& c : {Case{"Mutant", "mutant_idle", "mutant_idle_boss"}, Case{"Boss", "mutant_idle_boss", "mutant_idle"}}) {
        SCOPED_TRACE(c.kind);
        CombatWorld w({"Range"});
        w.player().transform().setPosition({0, 1, 0});
        const std::string name = w.spawn(c.kind, {0, 1, 8}).name(); // no navigation mesh: it chases on the spot
        w.t.run().frames(1);
        // Filtering by the spawned mutant's name keeps other sources out. Exactly one cry is
        // required, because its time is the zero point for the first breath below.
        const std::vector<double> appeared = playTimes(w, "mutant_appear", name);
        ASSERT_EQ(appeared.size(), 1u);
        w.t.run().seconds(14);
        const std::vector<double> times = playTimes(w, c.breath, name);
        // Three breaths are the least that give two gaps to measure, and stopping here keeps
        // times[0] from reading an empty list.
        ASSERT_GE(times.size(), 3u);
        EXPECT_GE(times[0] - appeared[0], 1.8 - 1e-3) << "not over its appearance cry";
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_GE(times[i] - times[i - 1], 1.6 - 1e-3);
            // The upper bound has more slack than the lower one: 0.02 s is just over one frame at
            // 60 frames a second.
            EXPECT_LE(times[i] - times[i - 1], 3.8 + 0.02);
        }
        EXPECT_TRUE(playTimes(w, c.notHeard, name).empty());
    }
}

// A world with one Ambience that has two emitters and two clips to choose from. The members are
// initialised before the constructor body runs, so the body can already build objects in `w`; the
// raw pointers point into that world and are good only as long as the rig lives.
struct AmbienceRig {
    explicit AmbienceRig(Vec3 area) {
        GameObject& o = w.t.world().createObject("Scatter");
        o.transform().setPosition({0, 1, 0});
        for (int i = 0; i < 2; ++i) {
            GameObject& e = w.t.world().createObject("Emitter" + std::to_string(i));
            AudioSource& au = e.addComponent<AudioSource>();
            au.setSpatialBlend(1);
            emitters.push_back(&e);
        }
        amb = &o.addComponent<Ambience>();
        amb->sounds = {clip(w, "amb_drip"), clip(w, "sfx_metal_creak")};
        for (GameObject* e : emitters) amb->emitters.emplace_back(e->getComponent<AudioSource>());
        amb->minGap = 1;
        amb->maxGap = 2;
        amb->nearDistance = 4;
        amb->farDistance = 10;
        amb->area = area;
    }
    // Counts both clips over the whole trace, so a caller sees a new play as a rise between two
    // calls.
    std::size_t plays() { return playTimes(w, "amb_drip").size() + playTimes(w, "sfx_metal_creak").size(); }
    CombatWorld w{"Range"};
    std::vector<GameObject*> emitters;
    Ambience* amb = nullptr;
};

TEST(AmbienceTest, SoundsComeFromAroundThePlayerAtTheirDistanceEveryFewSeconds) {
    // An area of zero size sets no limit: the player stands about 20 m from the Scatter object and
    // must still hear the sounds.
    AmbienceRig rig({0, 0, 0});
    rig.w.player().transform().setPosition({20, 1, 5});
    // Steps of half a second are shorter than the smallest gap of 1 s, so a play is looked at soon
    // after it happens. The player doesn't move, so an emitter left from an earlier play must
    // still pass the distance check.
    for (int i = 0; i < 20; ++i) {
        const std::size_t before = rig.plays();
        rig.w.t.run().seconds(0.5);
        if (rig.plays() == before) continue;
        // The emitter that just played stands within reach of the player, never on top of them.
        for (GameObject* e : rig.emitters) {
            const Vec3 d = e->transform().position() - rig.w.player().transform().position();
            if (e->transform().position() == Vec3{0, 0, 0}) continue; // not played yet
            // Only the distance along the ground counts; the height difference is dropped.
            EXPECT_LE(glm::length(Vec3{d.x, 0, d.z}), 10.0f + 1e-3f);
        }
    }
    // Ten seconds at one to two seconds apart.
    EXPECT_GE(rig.plays(), 4u);
    // Gaps of 2 s give about five plays in ten seconds and gaps of 1 s about ten, so the bounds of
    // 4 and 11 leave one play to spare at either end.
    EXPECT_LE(rig.plays(), 11u);
    EXPECT_GT(playTimes(rig.w, "amb_drip").size(), 0u);
    EXPECT_GT(playTimes(rig.w, "sfx_metal_creak").size(), 0u);
}

TEST(AmbienceTest, AnAreaPlaysOnlyWhileThePlayerIsInside) {
    struct Case {
        Vec3 player;
        bool heard;
    };
    // The area is a full size centred on the Scatter object, so a depth of 10 reaches 5 m each
    // way: z = 4.9 is inside and z = 5.5 is outside.
    for (const Case& c : {Case{{1, 1, 1}, true}, Case{{0, 1, 4.9f}, true}, Case{{0, 1, 5.5f}, false}, Case{{30, 1, 0}, false}}) {
        SCOPED_TRACE(c.player.z);
        AmbienceRig rig({6, 4, 10});
        rig.w.player().transform().setPosition(c.player);
        // Five seconds is well over the longest gap of 2 s, so silence here comes from the area
        // and not from a long wait.
        rig.w.t.run().seconds(5);
        EXPECT_EQ(rig.plays() > 0, c.heard);
    }
}

TEST(AreaToneTest, ARoomToneComesUpAsThePlayerWalksIn) {
    CombatWorld w({"Range"});
    GameObject& o = w.t.world().createObject("ColdRoomTone");
    o.transform().setPosition({0, 1, 0});
    AudioSource& au = o.addComponent<AudioSource>();
    au.setClip(clip(w, "amb_cold_room"));
    AreaTone& tone = o.addComponent<AreaTone>();
    tone.volume = 0.8f;
    tone.inner = 4;
    tone.outer = 10;
    struct Case {
        float distance;
        float volume;
    };
    // One world runs through all four distances in this order: far off, halfway in, inside, out
    // again. Between inner and outer the volume falls evenly: at 7 m it is 0.8 * (10 - 7) / (10 -
    // 4) = 0.4.
    for (const Case& c : {Case{40, 0}, Case{7, 0.4f}, Case{2, 0.8f}, Case{12, 0}}) {
        SCOPED_TRACE(c.distance);
        w.player().transform().setPosition({c.distance, 1, 0});
        w.t.run().frames(2);
        EXPECT_NEAR(au.volume(), c.volume, 0.021f);
        if (c.volume > 0) {
            EXPECT_TRUE(au.isPlaying());
        }
    }
    EXPECT_EQ(playTimes(w, "amb_cold_room").size(), 1u) << "the loop starts once and goes on under the volume";
}

TEST(FightLayerTest, TheLayerFollowsTheMutantsChasingAndStopsWithTheSong) {
    CombatWorld w({"Range"});
    GameObject& hub = w.object("GameManager");
    AudioSource& layerSource = hub.addComponent<AudioSource>();
    FightLayer& fight = hub.addComponent<FightLayer>();
    fight.song = clip(w, "song_level");
    fight.layer = clip(w, "song_fight");
    // The music source is picked by its position among the hub's audio sources, so this line
    // depends on the order in which they were added.
    AudioSource& music = *hub.getComponents<AudioSource>()[1];
    w.player().transform().setPosition({0, 1, 0});
    w.t.run().frames(1);
    music.setVolume(0.5f);
    music.setClip(fight.song);
    music.play();
    w.t.run().frames(1);
    EXPECT_TRUE(layerSource.isPlaying());
    EXPECT_EQ(layerSource.clip(), fight.layer);
    // The layer already plays at zero volume beside the song, so a fight only has to raise its
    // volume.
    EXPECT_EQ(layerSource.volume(), 0.0f) << "no mutant chasing: the song alone";

    struct Step {
        int spawn;    // mutants added, 8 m away
        float volume; // the layer's volume two and a half seconds on
    };
    // The spawns add up: one mutant chases in the first step and three in the second, which is the
    // count checked after the loop.
    for (const Step& s : {Step{1, 0.25f}, Step{2, 0.7f}}) {
        for (int i = 0; i < s.spawn; ++i) w.spawn("Mutant", {float(i), 1, 8});
        w.t.run().seconds(2.5);
        EXPECT_NEAR(layerSource.volume(), s.volume, 0.02f) << fight.chasingMutants() << " chasing";
    }
    // Mutants far off are not part of the fight.
    EXPECT_EQ(fight.chasingMutants(), 3);
    w.spawn("Mutant", {0, 1, 60});
    w.t.run().frames(2);
    EXPECT_EQ(fight.chasingMutants(), 3);

    // The three mutants are still there, so it is the end of the song that silences the layer,
    // within one frame.
    music.stop();
    w.t.run().frames(1);
    EXPECT_FALSE(layerSource.isPlaying());
}

} // namespace
