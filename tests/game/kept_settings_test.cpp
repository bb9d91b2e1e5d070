// The settings kept between launches: the file's text read strictly (anything not ours is
// refused, naming the line), and on the real boot scene a store's settings restored at the boot
// and after a restart, every change kept, a damaged file replaced with one log line.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "game/hub.h"
#include "game/level/events.h"
#include "game/shell/run_settings.h"
#include "game/shell/settings_file.h"
#include "platform/audio/audio_system.h"
#include "platform/core/preferences.h"
#include "tests/support/captures.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_world.h"

using namespace engine;
using namespace game;

namespace {

// The six settings in the order and two-decimal form that formatSettings writes, each line ended
// by \n. It is compared whole with the file on disk, so a change of format or order must be made
// here too.
const std::string kGood =
    "lab settings 1\nlook 1.50\ninvert on\nlefthanded off\nmusic 0.80\neffects 1.00\nvibration off\n";
// The values of kGood again, as the trace line that restoring them gives; the two change together.
const char* const kGoodRestored =
    "settings.restored look 1.50 invert on lefthanded off music 0.80 effects 1.00 vibration off";

TEST(SettingsFileTest, WhatIsWrittenReadsBackTheSame) {
    // Filled by position: look, invert, lefthanded, music, effects, vibration.
    const StoredSettings s{2.25f, true, true, 0.3f, 0.0f, false};
    std::string why;
    const auto back = parseSettings(formatSettings(s), why);
    ASSERT_TRUE(back) << why;
    // Compared as described text, since 0.3 has no exact float and the file keeps two decimals.
    EXPECT_EQ(describeSettings(*back), describeSettings(s));
    EXPECT_EQ(describeSettings(s), "look 2.25 invert on lefthanded on music 0.30 effects 0.00 vibration off");
    const auto good = parseSettings(kGood, why);
    ASSERT_TRUE(good) << why;
    EXPECT_EQ(describeSettings(*good), "look 1.50 invert on lefthanded off music 0.80 effects 1.00 vibration off");
    // Whole numbers without decimals are accepted here as well.
    EXPECT_TRUE(parseSettings(
        "lab settings 1\r\nlook 1\r\ninvert off\r\nlefthanded off\r\nmusic 1\r\neffects 1\r\nvibration on", why))
        << "line ends of another system and no last one: " << why;
}

TEST(SettingsFileTest, AnythingNotOursIsRefusedNamingWhere) {
    // Changes the first match only. The text to replace must occur in kGood, or
    // std::string::replace throws on the npos that find returns.
    const auto replace = [](std::string_view from, std::string_view to) {
        std::string s = kGood;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // Each row: the text, what the reason says.
    const struct {
        // A std::string, because the last row holds NUL bytes: its length of 18 is the 15
        // characters of the header line plus three NULs, which a plain literal would lose. The row
        // cut at half keeps 44 of 88 characters: 35 for the first three lines, then the nine of
        // "lefthande".
        std::string text;
        const char* why;
    } cases[] = {
        {"", "empty"},
        {"{\"look\": 1.5}", "line 1: not \"lab settings 1\""},
        {replace("lab settings 1", "lab settings 2"), "line 1: not"},
        {replace("look 1.50", "look fast"), "line 2: bad value \"fast\" for look"},
        {replace("look 1.50", "look 9"), "line 2: bad value \"9\" for look"},
        {replace("look 1.50", "look 1.5x"), "line 2: bad value"},
        {replace("look 1.50", "look nan"), "line 2: bad value"},
        {replace("music 0.80", "music -0.1"), "line 5: bad value"},
        {replace("invert on", "invert yes"), "line 3: bad value \"yes\" for invert"},
        {replace("vibration off", "vibration"), "line 7: bad value \"\" for vibration"},
        {replace("effects 1.00", "volume 1.00"), "line 6: unknown setting \"volume\""},
        {replace("effects 1.00", "look 1.00"), "line 6: look given twice"},
        {replace("effects 1.00\n", ""), "effects missing"},
        {kGood.substr(0, kGood.size() / 2), "line 4: unknown setting \"lefthande\""}, // cut short
        {kGood.substr(0, kGood.find("effects")), "effects missing"},
        {std::string("lab settings 1\n\0\0\0", 18), "line 2: unknown setting"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(parseSettings(c.text, why)) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << " -> " << why;
    }
}

// The real boot scene with a folder store of the test's own in place of the device's.
class KeptSettings : public ::testing::Test {
protected:
    // Runs once dir exists and before any world does, so the first boot already reads from the
    // scratch folder.
    KeptSettings() { preferences::install(std::make_unique<preferences::FolderStore>(dir.path())); }
    ~KeptSettings() override { preferences::install(nullptr); }
    // A fresh world each time, as a new launch.
    void boot() {
        // The old world must go first: assigning alone would build the new one while the old still
        // lives.
        world.reset();
        world = std::make_unique<testing_support::TestWorld>();
        world->boot();
        world->run().frames(2);
    }
    // Looked up on every call, since a reference kept across boot() would dangle.
    RunSettings& settings() { return world->world().requireWithTag("GM").getComponent<RunSettings>(); }
    // A missing file reads as "", the same as an empty one.
    std::string file() {
        std::ifstream in(dir / std::string(kSettingsFileName));
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Overwrites what was there; the temporary stream closes at the end of the statement, so the
    // text is on disk before boot() runs.
    void keep(const std::string& text) { std::ofstream(dir / std::string(kSettingsFileName)) << text; }

    // Declared first so that it is destroyed last, after the world and the captures.
    testing_support::ScratchDir dir{"prefs"};
    testing_support::TraceCapture trace;
    testing_support::LogCapture log;
    std::unique_ptr<testing_support::TestWorld> world;
};

TEST_F(KeptSettings, ChangesAreKeptAndComeBackAtTheNextBootAndAfterARestart) {
    boot();
    EXPECT_TRUE(trace.contains("settings.restored none"));
    EXPECT_EQ(file(), "") << "nothing is written until a setting changes";
    // Lefthanded and effects are left alone, so matching kGood also needs the scene's own values
    // to be off and 1.00. No frame runs before the file is read: each setter has to write at once.
    settings().SetLookSensitivity(1.5f);
    settings().SetInvertLook(true);
    settings().SetMusicVolume(0.8f);
    settings().SetVibration(false);
    EXPECT_EQ(file(), kGood);

    // Drops the first boot's lines and those of the setters, so the checks below see the restart
    // alone.
    trace.clear();
    on<Events>(world->world().requireWithTag("GM")).RestartGame();
    ASSERT_TRUE(world->run().until([&] { return trace.contains("game.restart"); }, 5));
    world->run().frames(3);
    EXPECT_TRUE(trace.contains(kGoodRestored)) << trace.joined();
    EXPECT_FLOAT_EQ(settings().lookSensitivity, 1.5f);
    EXPECT_TRUE(settings().invertLook);
    EXPECT_FALSE(settings().vibration);
    EXPECT_FLOAT_EQ(AudioSystem::of(world->world())->groupVolume(AudioGroup::Music), 0.8f) << "the mix follows at once";
    EXPECT_EQ(trace.events("settings.changed").size(), 0u) << "restoring is not a change";
}

TEST_F(KeptSettings, AKeptFileIsRestoredAtTheBoot) {
    keep(kGood);
    boot();
    EXPECT_TRUE(trace.contains(kGoodRestored));
    EXPECT_TRUE(settings().invertLook);
    EXPECT_FLOAT_EQ(AudioSystem::of(world->world())->groupVolume(AudioGroup::Music), 0.8f);
    EXPECT_EQ(file(), kGood) << "reading writes nothing";
}

TEST_F(KeptSettings, ADamagedOrForeignFileIsIgnoredWithOneLineAndReplaced) {
    // The first text has a good header and a good look line before the cut, so it shows that
    // nothing is taken from a file that fails further down: look stays 1.0, not 1.5.
    for (const std::string& bad : {std::string("lab settings 1\nlook 1.50\ninv"), std::string("<html>404</html>")}) {
        keep(bad);
        log.clear();
        trace.clear();
        boot();
        EXPECT_TRUE(trace.contains("settings.restored none")) << bad;
        int lines = 0;
        // Adds 1 for a line that names the file and 0 for others, so unrelated log lines do no
        // harm.
        for (const std::string& l : log.lines()) lines += l.find("settings.txt") != std::string::npos;
        EXPECT_EQ(lines, 1) << log.joined();
        EXPECT_FLOAT_EQ(settings().lookSensitivity, 1.0f) << "the scene's values stand";
        std::string why;
        // No setting was changed in this pass, so the boot itself must have written the file; an
        // empty one would be refused.
        EXPECT_TRUE(parseSettings(file(), why)) << "replaced by a good file: " << why;
    }
}

} // namespace
