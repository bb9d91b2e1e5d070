// The game's sounds as the build renders them from content/sounds: every clip the game names
// exists, loads, stays below full scale, starts and ends at rest (no clicks), songs loop
// without a seam, the clips are normalised and balanced against each other, cues that carry
// information survive a phone speaker, and the generator is deterministic and names the place
// of a recipe error.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "loudness.h"
#include "platform/audio/audio_library.h"
#include "tests/support/scratch_dir.h"

using namespace engine;

namespace {

// Both folders come from macros that the build defines. The sounds have to be rendered into the
// binary folder before these tests run, because nothing here renders them except the two generator
// tests, which write to scratch folders.
std::filesystem::path generatedSounds() { return std::filesystem::path(LAB_BINARY_DIR) / "generated" / "sounds"; }
std::filesystem::path recipes() { return std::filesystem::path(LAB_SOURCE_DIR) / "content" / "sounds"; }

const char* const kEffects[] = {
    "sfx_pickup", "sfx_heartbeat", "sfx_death", "sfx_wall_blast", "sfx_alarm_buzz", "sfx_lab_door_open",
    "sfx_door_crash", "sfx_lever", "sfx_c4_beeps", "sfx_c4_arm", "sfx_jumpscare", "sfx_spawn_growl",
    "sfx_metal_creak", "sfx_monster_roar", "sfx_gas_hiss", "sfx_arena_lights", "sfx_chapter_end"};
const char* const kSongs[] = {"song_tension", "song_level", "song_boss", "song_title", "song_fight"};
const char* const kObjectSounds[] = {
    "footstep_1", "footstep_2", "footstep_3", "footstep_4", "land", "door_open", "door_refuse", "door_unlock",
    "panel_key", "panel_right", "panel_wrong", "gun_shot", "gun_empty", "gun_reload", "mutant_hit",
    "mutant_death", "mutant_idle", "mutant_attack_1", "mutant_attack_2", "mutant_appear", "gun_shot.v2", "gun_shot.v3",
    "mutant_hit.v2", "mutant_hit.v3", "mutant_idle_boss", "amb_lab_hum", "amb_cold_room", "amb_generator", "amb_title_wind",
    "amb_drip"};

// Largest magnitude in the half-open range from `from` to `to`, counted in samples rather than
// frames. An end past the clip is cut to its size, and an empty range gives 0.
int peakOf(const AudioClip& clip, std::size_t from, std::size_t to) {
    int peak = 0;
    for (std::size_t i = from; i < to && i < clip.samples.size(); ++i) peak = std::max(peak, std::abs(int(clip.samples[i])));
    return peak;
}

// Searches the recipe's raw text instead of parsing it, so the spelling must match exactly, with
// one space after the colon. A recipe that spells it otherwise is treated as a one-shot and must
// then start and end near zero.
bool loops(const std::filesystem::path& recipe) {
    std::ifstream in(recipe);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return text.find("\"loop\": true") != std::string::npos;
}

TEST(SoundContent, EveryRecipeRendersAPlayableClip) {
    // Only the rendered folder is given, so a clip lying beside the recipes cannot stand in for a
    // recipe that failed to render.
    AudioLibrary library({generatedSounds()});
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(recipes())) {
        if (entry.path().extension() != ".json") continue;
        // The stem drops just the last extension: a recipe called gun_shot.v2.json would give the
        // clip name gun_shot.v2.
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        ++count;
        std::string error;
        AudioClipRef clip = library.load(name, error);
        ASSERT_NE(clip, nullptr) << error;
        const int peak = peakOf(*clip, 0, clip->samples.size());
        EXPECT_LT(peak, 32440) << "at most -0.1 dBFS: no clipping";
        EXPECT_GT(peak, 32767 / 4) << "loud enough to be heard";
        const bool song = name.rfind("song_", 0) == 0;
        // Songs leave here because the limits below are for mono clips under ten seconds. Their
        // channels, length and seam are checked in TheGameFindsEveryClipItNames.
        if (song) continue;
        EXPECT_EQ(clip->channels, 1) << "effects are mono, so they can be positional";
        EXPECT_LT(clip->length(), 10.0f);
        if (loops(entry.path())) {
            // A room tone's last sample runs into its first.
            EXPECT_LT(std::abs(int(clip->samples.back()) - int(clip->samples.front())), 1200);
            continue;
        }
        // A clip that starts or stops away from zero clicks.
        const std::size_t ms = std::size_t(clip->sampleRate / 1000);
        EXPECT_LT(std::abs(int(clip->samples.front())), 600);
        // The whole last millisecond must be quiet, not just the final sample, which could happen
        // to be a zero crossing of a loud wave. The clip is mono, so samples and frames are the
        // same here: at 44100 Hz this covers the last 44.
        EXPECT_LT(peakOf(*clip, clip->samples.size() - ms, clip->samples.size()), 600);
    }
    // Without a lower bound the loop would pass on an empty recipe folder, having checked nothing.
    EXPECT_GE(count, 41);
}

// A clip split into one list per channel, scaled to -1..1, as the measuring functions take it.
// channels() hands out pointers into this object, so its result must not outlive the object; an
// empty right list is passed as null, meaning mono.
struct Measured {
    std::vector<double> left, right;
    int rate = 0;
    soundgen::Channels channels() const { return {&left, right.empty() ? nullptr : &right, rate}; }
};

Measured measured(const std::string& name) {
    AudioLibrary library({generatedSounds()});
    std::string error;
    AudioClipRef clip = library.load(name, error);
    Measured m;
    if (!clip) {
        // ADD_FAILURE is used because an ASSERT macro returns void and cannot stand in a function
        // that returns a value. The caller carries on with empty lists and a rate of 0.
        ADD_FAILURE() << error;
        return m;
    }
    m.rate = clip->sampleRate;
    // Stereo samples are interleaved, so odd indexes go right and even ones left; in a mono clip
    // they all go left. Dividing by 32768 maps the lowest 16-bit value to exactly -1.
    for (std::size_t i = 0; i < clip->samples.size(); ++i)
        (clip->channels == 2 && i % 2 ? m.right : m.left).push_back(clip->samples[i] / 32768.0);
    return m;
}

// Songs are measured whole; one-shots by their loudest 400 ms.
double loudnessOf(const std::string& name) {
    const Measured m = measured(name);
    // The failed load has already been reported by measured(). The placeholder level keeps the
    // measures from being run on a clip with no samples and no rate.
    if (m.left.empty()) return -999;
    return name.rfind("song_", 0) == 0 ? soundgen::integratedLoudness(m.channels())
                                       : soundgen::maxMomentaryLoudness(m.channels());
}

TEST(SoundContent, EveryClipHasItsTruePeakUnderMinusOneDecibel) {
    for (const auto& entry : std::filesystem::directory_iterator(recipes())) {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const Measured m = measured(name);
        // Stricter than the sample peak checked above: the wave rebuilt between two samples can
        // rise higher than either of them.
        EXPECT_LE(soundgen::truePeakDb(m.channels()), -1.0);
    }
}

TEST(SoundContent, TheClipsAreBalancedAgainstEachOther) {
    struct Case {
        const char* louder;
        const char* quieter;
        double byAtLeast; // LU
    };
    // A margin of 0 means that the second clip may be as loud as the first but no louder.
    const Case cases[] = {
        {"song_boss", "song_level", 1.5},     // the boss fight lifts the music
        {"sfx_wall_blast", "sfx_c4_beeps", 3}, // the beeps lead to the blast, not over it
        {"gun_shot", "sfx_pickup", 6},         // 28 pickups a chapter must not compete with the gun
        {"gun_shot", "hud_hitmark", 0},
        {"gun_shot", "hud_headshot", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.louder) + " over " + c.quieter);
        EXPECT_GE(loudnessOf(c.louder) - loudnessOf(c.quieter), c.byAtLeast);
    }
    // This window works together with the margin above: the boss song may reach -13 at most and
    // must lead the level song by 1.5, so the level song can be no louder than -14.5.
    for (const char* song : kSongs) {
        SCOPED_TRACE(song);
        EXPECT_GE(loudnessOf(song), -17.0);
        EXPECT_LE(loudnessOf(song), -13.0);
    }
}

// The energy of a clip above a 400 Hz high-pass (a phone speaker), against its whole energy, dB.
double lossThroughAPhoneSpeaker(const std::string& name) {
    Measured m = measured(name);
    double all = 0, high = 0;
    // Two cascaded one-pole high-passes at 400 Hz: a small speaker's roll-off.
    const double a = std::exp(-2 * 3.14159265358979 * 400 / m.rate);
    // x1 and y1 are the first filter's previous input and output; y2 and z1 are the same for the
    // second. The second filter's input is the first one's output, so y2 always holds the same
    // value as y1.
    double x1 = 0, y1 = 0, y2 = 0, z1 = 0;
    for (double x : m.left) {
        // Each stage passes on changes and lets a steady level die away: with a constant input, x
        // - x1 is 0 and the output shrinks by the factor a per sample. At 44100 Hz, a is about
        // 0.945.
        const double y = a * (y1 + x - x1);
        const double z = a * (z1 + y - y2);
        x1 = x, y1 = y, y2 = y, z1 = z;
        all += x * x;
        high += z * z;
    }
    // A ratio of energies, hence 10 and not 20 times the logarithm. The result is negative when
    // energy is lost: a hundredth left reads as -20 dB.
    return 10 * std::log10(high / all);
}

TEST(SoundContent, CuesThatCarryInformationSurviveAPhoneSpeaker) {
    // The low-health heartbeat once lost 45 dB here and vanished.
    for (const char* name : {"hud_heartbeat", "sfx_heartbeat", "footstep_1", "footstep_2", "footstep_3", "footstep_4",
                             "hud_hitmark", "hud_headshot", "gun_empty"}) {
        SCOPED_TRACE(name);
        // At -24 dB about 0.4 % of the clip's energy is still there above the roll-off.
        EXPECT_GT(lossThroughAPhoneSpeaker(name), -24.0);
    }
}

TEST(SoundContent, TheHitMarkComesAfterTheCrackOfTheShot) {
    // Stacked on the shot's first milliseconds it only adds peak; after them it is heard.
    auto firstSound = [](const Measured& m) {
        // The threshold of 0.05 is about 1638 in 16-bit steps, so a faint lead-in does not count
        // as the start of the sound.
        for (std::size_t i = 0; i < m.left.size(); ++i)
            if (std::fabs(m.left[i]) > 0.05) return double(i) / m.rate;
        return 1e9;
    };
    for (const char* cue : {"hud_hitmark", "hud_headshot"}) {
        SCOPED_TRACE(cue);
        EXPECT_GE(firstSound(measured(cue)), 0.04);
    }
}

TEST(SoundContent, TheGameFindsEveryClipItNames) {
    // Both folders are given here, so a name may be met by a file beside the recipes as well as by
    // a rendered one.
    AudioLibrary library({recipes(), generatedSounds()});
    std::string error;
    for (const char* name : kEffects) EXPECT_NE(library.load(name, error), nullptr) << error;
    for (const char* name : kObjectSounds) EXPECT_NE(library.load(name, error), nullptr) << error;
    for (const char* name : kSongs) {
        SCOPED_TRACE(name);
        AudioClipRef song = library.load(name, error);
        ASSERT_NE(song, nullptr) << error;
        EXPECT_EQ(song->channels, 2);
        EXPECT_GT(song->length(), 55.0f);
        EXPECT_LT(song->length(), 65.0f);
        // Looping: the last frame runs into the first without a jump.
        const auto& s = song->samples;
        // Each channel is compared with itself across the seam: for c = 0 the second-to-last
        // sample against the first, for c = 1 the last against the second.
        for (int c = 0; c < 2; ++c)
            EXPECT_LT(std::abs(int(s[s.size() - 2 + std::size_t(c)]) - int(s[std::size_t(c)])), 1200) << "channel " << c;
    }
}

TEST(SoundContent, TheFightLayerRunsInStepWithTheLevelSong) {
    // Started together and looped side by side, they must not drift apart.
    AudioLibrary library({generatedSounds()});
    std::string error;
    AudioClipRef level = library.load("song_level", error), fight = library.load("song_fight", error);
    ASSERT_TRUE(level && fight) << error;
    // The exact count matters, since a difference of a single frame would add up with each pass of
    // the loop. Equal counts mean equal time only together with the equal rate checked next.
    EXPECT_EQ(level->samples.size(), fight->samples.size());
    EXPECT_EQ(level->sampleRate, fight->sampleRate);
}

// Runs a shell command and returns what it printed, with its error stream merged in so that
// messages can be searched. If the pipe cannot be opened, `status` is left as it was, so callers
// start it at a value that fails their own check: -1 where success is expected, 0 where an error
// is.
std::string run(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // This is the wait status, not the bare exit code: an exit code of 1 arrives as 256. Comparing
    // it with zero is enough to tell success from failure.
    status = ::pclose(pipe);
    return out;
}

std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SoundGenerator, RendersTheSameBytesEveryTime) {
    const testing_support::ScratchDir scratch("again");
    const auto out = scratch / "again.wav";
    int status = -1;
    const std::string output = run(std::string(LAB_SOUND_GEN) + " " + (recipes() / "sfx_wall_blast.json").string() +
                                       " " + out.string(),
                                   status);
    ASSERT_EQ(status, 0) << output;
    // The reference is the file the build rendered, so it must come from the same generator and
    // recipe as this run; a stale build folder shows up here as a difference.
    EXPECT_EQ(bytesOf(out), bytesOf(generatedSounds() / "sfx_wall_blast.wav"));
}

TEST(SoundGenerator, ARecipeErrorNamesTheFieldAndWritesNothing) {
    struct Case {
        const char* recipe;
        const char* message;
    };
    // The messages are matched as parts of the output. Indexes count from 0, so a bad second voice
    // is voices[1]. The last case differs from the earlier range errors: -0.5 is an acceptable
    // number, but not an acceptable start time.
    const Case cases[] = {
        {R"({"voices": [{"wave": "sine", "length": 1}, {"wave": "sqare", "length": 1}]})",
         "voices[1].wave: unknown wave \"sqare\""},
        {R"({"voices": [{"note": "H2", "length": 1}]})", "voices[0].note: \"H2\" is not a note"},
        {R"({"voices": [{"length": 1, "env": {"atack": 0.1}}]})", "voices[0].env.atack: unknown field"},
        {R"({"music": {"patterns": {"p": {"instrument": "nobody", "notes": "C3"}}}})",
         "music.patterns.p.instrument: no instrument \"nobody\""},
        {R"({"voices": [{"length": 1}], "channels": 3})", "channels: expected 1 or 2"},
        {R"({"voices": [)", "not JSON"},
        // Once a segfault: the voice began two billion seconds before the sound.
        {R"({"voices": [{"at": -2147483648, "length": 1}]})", "voices[0].at: the number -2147483648 is out of range"},
        {R"({"voices": [{"length": 1, "gain": 1e300}]})", "voices[0].gain: the number 1e+300 is out of range"},
        {R"({"length": 1e9, "voices": [{"length": 1}]})", "length: the number 1000000000.0 is out of range"},
        {R"({"voices": [{"at": -0.5, "length": 1}]})", "voices[0].at: expected seconds from 0 to 600"},
    };
    const testing_support::ScratchDir scratch("errors");
    const auto& dir = scratch.path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the generator reads it.
        std::ofstream(dir / "bad.json") << c.recipe;
        // The cases share one output path. Clearing it first ties the final check to this run, and
        // removing a file that does not exist is no error.
        std::filesystem::remove(dir / "bad.wav");
        int status = 0;
        const std::string output =
            run(std::string(LAB_SOUND_GEN) + " " + (dir / "bad.json").string() + " " + (dir / "bad.wav").string(), status);
        EXPECT_NE(status, 0);
        EXPECT_NE(output.find("bad.json: "), std::string::npos) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_FALSE(std::filesystem::exists(dir / "bad.wav"));
    }
}

} // namespace
