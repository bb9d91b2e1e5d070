// Generated bad content (tools/bad_content): every case of a fault is refused whole with errors
// that say where (file, line, and the object, component and field when there are ones); none
// crashes or hangs; and a broken level reached from the title returns there with a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "game/shell/scene_manager_game.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/scene/scene_file.h"
#include "tests/robustness/long_mode.h"
#include "tests/support/captures.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_world.h"
#include "tools/bad_content/bad_content.h"

using namespace engine;

namespace {

// The stream is a temporary, so it is flushed and closed at the end of the statement and a scene
// read straight afterwards sees the whole text. Binary mode here and in read() lets a file be put
// back byte for byte.
void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}
std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool anyError(const std::vector<LoadError>& errors, const std::string& piece) {
    for (const LoadError& e : errors)
        if (e.text().find(piece) != std::string::npos) return true;
    return false;
}

// Each test damages its own scratch copy of the game content, while the generator is built on the
// source directory. The copy is made in the constructor body, after the members it needs exist.
class BadContent : public ::testing::Test {
protected:
    BadContent() : scratch("bad_content") {
        std::filesystem::copy(testing_support::gameContentDir(), content(), std::filesystem::copy_options::recursive);
    }
    std::filesystem::path content() const { return scratch / "content"; }

    testing_support::ScratchDir scratch;
    bad_content::Generator generator{testing_support::gameContentDir()};
};

TEST_F(BadContent, EveryFaultIsRefusedWholeWithAnErrorThatSaysWhere) {
    testing_support::TestWorld engineWorld(content()); // the real classes' assets
    const int cases = robustness::scaled(200, 2000);
    int faults = 0;
    std::map<std::string, int> kinds;
    for (int seed = 1; seed <= cases; ++seed) {
        const bad_content::Case c = generator.make(std::uint64_t(seed));
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + c.kind + " in " + c.file);
        ++kinds[c.kind];
        const std::string original = read(content() / c.file);
        write(content() / c.file, c.text);
        // One damaged file may be read by several scenes, and each of them has to refuse it. The
        // fault count below therefore goes up once per scene load, not once per seed: a required
        // failure in a file two scenes read adds two.
        for (const std::string& scene : generator.scenesReading(c.file)) {
            std::vector<LoadError> errors;
            auto file = SceneFile::read(content() / scene, errors);
            std::optional<BuiltScene> built;
            if (file) {
                BuildOptions options;
                options.assets = &engineWorld.scenes().assets();
                built = buildScene(file, options, errors);
            }
            // This holds in both directions and for every case: a result with errors fails, and so
            // does a missing result with no error to explain it. A file that cannot be read leaves
            // the result empty and is held to the same rule.
            ASSERT_EQ(built.has_value(), errors.empty()) << "a scene with errors is never half-built";
            // Some generated changes are not required to fail. For those, either outcome is
            // accepted as long as it passes the check above.
            if (!c.mustFail) continue;
            ++faults;
            ASSERT_FALSE(errors.empty()) << "accepted without a word";
            for (const LoadError& e : errors) {
                EXPECT_FALSE(e.file.empty()) << e.text();
                EXPECT_GT(e.line, 0) << e.text();
            }
            if (!c.message.empty()) {
                EXPECT_TRUE(anyError(errors, c.message)) << joinErrors(errors);
            }
            if (!c.component.empty()) {
                const std::string where = "object \"" + c.object + "\"";
                EXPECT_TRUE(anyError(errors, where)) << where << "\n" << joinErrors(errors);
                // The quote after the field name is left open on purpose, so the match is on a
                // prefix: an expected field "a" is also found in an error that names "a[0]".
                const std::string what = "component \"" + c.component + "\" field \"" + c.field;
                EXPECT_TRUE(anyError(errors, what)) << what << "\n" << joinErrors(errors);
            } else if (!c.object.empty()) {
                EXPECT_TRUE(anyError(errors, "object \"" + c.object + "\"")) << joinErrors(errors);
            }
        }
        // Restoring the file keeps faults from piling up, so an error under the next seed comes
        // from that seed's change alone.
        write(content() / c.file, original);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(faults, cases / 2) << "the generator mostly makes faults";
    std::printf("%d cases, %d scene loads refused with errors that say where:\n", cases, faults);
    for (const auto& [kind, n] : kinds) std::printf("  %5d  %s\n", n, kind.c_str());
}

TEST_F(BadContent, ABrokenLevelReachedFromTheTitleReturnsThereWithAMessage) {
    int played = 0;
    const int wanted = robustness::scaled(2, 20);
    // Seeds are searched until enough suitable cases have been played. The upper bound ends the
    // search if they are too rare, and the count checked after the loop then fails the test
    // instead of letting it pass on too few.
    for (std::uint64_t seed = 1; played < wanted && seed < 100000; ++seed) {
        const bad_content::Case c = generator.make(seed);
        const auto readers = generator.scenesReading(c.file);
        // Faults only the level reads: the boot and the title stay sound.
        if (!c.mustFail || readers != std::vector<std::string>{"Lab.scene.json"}) continue;
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + c.kind + " in " + c.file);
        ++played;
        const std::string original = read(content() / c.file);
        write(content() / c.file, c.text);
        {
            testing_support::LogCapture log;
            // The world is created after the fault is on disk, so it meets the damaged file from
            // the start. The enclosing block destroys it before the file is restored.
            testing_support::TestWorld t(content());
            t.boot();
            t.run().frames(2);
            std::vector<std::string> errors;
            // Script times are on the world's clock, which has already moved during the first
            // frames, so the taps are offset from its current time. They come 13 and 16 seconds
            // in, and the 21 second run leaves about five more for the level to fail and the title
            // to return.
            const double start = t.time();
            auto script = parseInputScript("play.input",
                                           std::to_string(start + 13) + " tap PlayButton\n" +
                                               std::to_string(start + 16) + " tap BtnSkip\n",
                                           errors);
            ASSERT_TRUE(script);
            t.world().requireSystem<InputSystem>().playScript(std::move(*script));
            t.run().seconds(21);
            EXPECT_FALSE(t.scenes().isLoaded("Lab"));
            EXPECT_TRUE(t.scenes().isLoaded("MenuTitle"));
            EXPECT_NE(t.world().findByName("LoadFailedNoticeText"), nullptr);
        }
        write(content() / c.file, original);
    }
    EXPECT_EQ(played, wanted);
}

} // namespace
