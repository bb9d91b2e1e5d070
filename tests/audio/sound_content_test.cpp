// The game's sounds as the build renders them from content/sounds: every clip the game names
// exists, loads, stays below full scale, starts and ends at rest (no clicks), songs loop
// without a seam, and the generator is deterministic and names the place of a recipe error.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/audio/audio_library.h"
#include "tests/support/scratch_dir.h"

using namespace engine;

namespace {

// The clips rendered by the build, which must have run before these tests; recipes() is the source
// folder with the JSON they are made from.
std::filesystem::path generatedSounds() { return std::filesystem::path(LAB_BINARY_DIR) / "generated" / "sounds"; }
std::filesystem::path recipes() { return std::filesystem::path(LAB_SOURCE_DIR) / "content" / "sounds"; }

// Together with the two lists below this names 17 + 4 + 20 = 41 clips, the least number of recipes
// the first test accepts.
const char* const kEffects[] = {
    "sfx_pickup", "sfx_heartbeat", "sfx_death", "sfx_wall_blast", "sfx_alarm_buzz", "sfx_lab_door_open",
    "sfx_door_crash", "sfx_lever", "sfx_c4_beeps", "sfx_c4_arm", "sfx_jumpscare", "sfx_spawn_growl",
    "sfx_metal_creak", "sfx_monster_roar", "sfx_gas_hiss", "sfx_arena_lights", "sfx_chapter_end"};
const char* const kSongs[] = {"song_tension", "song_level", "song_boss", "song_title"};
const char* const kObjectSounds[] = {
    "footstep_1", "footstep_2", "footstep_3", "footstep_4", "land", "door_open", "door_refuse", "door_unlock",
    "panel_key", "panel_right", "panel_wrong", "gun_shot", "gun_empty", "gun_reload", "mutant_hit",
    "mutant_death", "mutant_idle", "mutant_attack_1", "mutant_attack_2", "mutant_appear"};

// Takes the range in samples, not frames, and cuts it at the end of the clip; an empty range gives
// 0. Widening to int before abs matters because 32768, the size of the lowest 16-bit sample, does
// not fit in 16 bits.
int peakOf(const AudioClip& clip, std::size_t from, std::size_t to) {
    int peak = 0;
    for (std::size_t i = from; i < to && i < clip.samples.size(); ++i) peak = std::max(peak, std::abs(int(clip.samples[i])));
    return peak;
}

TEST(SoundContent, EveryRecipeRendersAPlayableClip) {
    AudioLibrary library({generatedSounds()});
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(recipes())) {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        ++count;
        std::string error;
        AudioClipRef clip = library.load(name, error);
        // Fatal, since the clip is dereferenced below; the trace above tells which recipe stopped
        // the test.
        ASSERT_NE(clip, nullptr) << error;
        const int peak = peakOf(*clip, 0, clip->samples.size());
        EXPECT_LT(peak, 32440) << "at most -0.1 dBFS: no clipping";
        // 32767 / 4 is 8191, about 12 dB below full scale.
        EXPECT_GT(peak, 32767 / 4) << "loud enough to be heard";
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        const bool song = name.rfind("song_", 0) == 0;
        // Songs are stereo and about a minute long, so the limits below do not fit them; the next
        // test has their own.
        if (song) continue;
        EXPECT_EQ(clip->channels, 1) << "effects are mono, so they can be positional";
        EXPECT_LT(clip->length(), 10.0f);
        // A clip that starts or stops away from zero clicks.
        const std::size_t ms = std::size_t(clip->sampleRate / 1000);
        EXPECT_LT(std::abs(int(clip->samples.front())), 600);
        // The whole last millisecond is checked, because a single last sample could be near zero
        // just where a loud wave crosses it. 600 is under 2% of full scale.
        EXPECT_LT(peakOf(*clip, clip->samples.size() - ms, clip->samples.size()), 600);
    }
    // Also catches an empty recipe folder, where the loop would check nothing and pass.
    EXPECT_GE(count, 41);
}

TEST(SoundContent, TheGameFindsEveryClipItNames) {
    AudioLibrary library({recipes(), generatedSounds()});
    std::string error;
    // Not fatal, so one run reports every missing name. The message is streamed after load()
    // returns, so it holds that call's error.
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
        // Samples are interleaved, so each channel is compared with itself: for channel 1, s[size
        // - 1] against s[1].
        for (int c = 0; c < 2; ++c)
            EXPECT_LT(std::abs(int(s[s.size() - 2 + std::size_t(c)]) - int(s[std::size_t(c)])), 1200) << "channel " << c;
    }
}

// Runs a shell command and returns its output with the error stream merged in. If the command
// cannot be started, status keeps the caller's value, so callers preset one that fails their
// check.
std::string run(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // The wait status of the shell: zero only after a normal exit with code 0.
    status = ::pclose(pipe);
    return out;
}

// Binary mode keeps the bytes unchanged; a file that cannot be opened reads as an empty string.
std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SoundGenerator, RendersTheSameBytesEveryTime) {
    const testing_support::ScratchDir scratch("again");
    const auto out = scratch / "again.wav";
    // Preset to a failure, so a command that never started does not pass for a success.
    int status = -1;
    const std::string output = run(std::string(LAB_SOUND_GEN) + " " + (recipes() / "sfx_wall_blast.json").string() +
                                       " " + out.string(),
                                   status);
    ASSERT_EQ(status, 0) << output;
    // Compares whole files, header included, with the clip the build rendered earlier from the
    // same recipe.
    EXPECT_EQ(bytesOf(out), bytesOf(generatedSounds() / "sfx_wall_blast.wav"));
}

// Each case pairs a broken recipe with text the output must contain. Places are paths from the top
// of the recipe with indexes from zero, so voices[1].wave is the wave of the second voice.
TEST(SoundGenerator, ARecipeErrorNamesTheFieldAndWritesNothing) {
    struct Case {
        const char* recipe;
        const char* message;
    };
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
        // The temporary stream closes at the end of this statement, so the recipe is fully written
        // before the generator reads it.
        std::ofstream(dir / "bad.json") << c.recipe;
        // The folder is shared by all cases: a sound wrongly written by one would otherwise fail
        // the later ones too. Removing a file that is not there is no error.
        std::filesystem::remove(dir / "bad.wav");
        // Preset to success, the outcome this test rejects, so a command that never started fails
        // the check below.
        int status = 0;
        const std::string output =
            run(std::string(LAB_SOUND_GEN) + " " + (dir / "bad.json").string() + " " + (dir / "bad.wav").string(), status);
        EXPECT_NE(status, 0);
        EXPECT_NE(output.find("bad.json: "), std::string::npos) << output;
        // A crash also gives a nonzero status; only the expected message shows that the generator
        // itself refused the recipe.
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_FALSE(std::filesystem::exists(dir / "bad.wav"));
    }
}

} // namespace
