// Hostile files (tools/bad_content/file_faults.h): a name that leads outside the content folder,
// a content file that is a FIFO, a device or gigabytes long, an image too large to be a texture.
// Each is refused with an error that says where, and none blocks the load or fills the memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/scene/scene_manager.h"
#include "platform/ui/ui_textures.h"
#include "tests/robustness/long_mode.h"
#include "tests/support/captures.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_world.h"
#include "tools/bad_content/file_faults.h"

using namespace engine;

namespace {

// True as soon as one piece occurs anywhere in the text. An empty list gives false, so a case that
// carries no expected messages fails its check instead of passing unnoticed.
bool holdsOneOf(const std::string& text, const std::vector<std::string>& pieces) {
    for (const std::string& p : pieces)
        if (text.find(p) != std::string::npos) return true;
    return false;
}

class HostileFiles : public ::testing::Test {
protected:
    // The folder beside the content copy holds a well-formed, empty template library. A name that
    // climbs out of the content folder to it would find something that parses, so a refusal there
    // cannot be put down to a missing or broken file.
    HostileFiles() : scratch("hostile_files") {
        std::filesystem::copy(testing_support::gameContentDir(), content(), std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(scratch / "outside");
        std::ofstream(scratch / "outside" / "evil.templates.json") << R"({"templates": {}})";
    }
    std::filesystem::path content() const { return scratch / "content"; }

    // The errors of reading the build list and loading the scenes that read `file`.
    std::vector<LoadError> load(const std::string& file) {
        testing_support::TestWorld world(content()); // fresh caches: a library remembers a broken file
        SceneManager& scenes = world.scenes();
        std::vector<LoadError> errors;
        // The build list can itself be the damaged file; without it there are no scene names to go
        // through.
        if (!scenes.readBuildList(errors)) return errors;
        // A fault in a scene file concerns that scene alone, so just the scene of that name is
        // built. Any other file may be shared, so every listed scene is built and the same fault
        // can come back several times.
        for (const std::string& scene : scenes.buildList())
            if (!file.ends_with(".scene.json") || file == scene + ".scene.json") {
                // Errors are kept apart per scene: with one shared list, an earlier scene's errors
                // would upset the check that a scene is built exactly when it has none.
                std::vector<LoadError> own;
                const auto built = scenes.build(scene, own);
                EXPECT_EQ(built.has_value(), own.empty()) << "a scene with errors is never half-built";
                errors.insert(errors.end(), own.begin(), own.end());
            }
        return errors;
    }

    testing_support::ScratchDir scratch;
    bad_content::FileFaults faults{testing_support::gameContentDir()};
};

TEST_F(HostileFiles, EachIsRefusedWithAnErrorThatSaysWhereAndNothingBlocks) {
    const int cases = robustness::scaled(60, 600);
    std::map<std::string, int> kinds;
    for (int seed = 1; seed <= cases; ++seed) {
        const bad_content::FileCase c = faults.make(std::uint64_t(seed));
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + c.kind);
        // Counts by the kind without its bracketed detail: "x (y)" counts as "x". With no " ("
        // find gives npos, and substr keeps the whole text.
        ++kinds[c.kind.substr(0, c.kind.find(" ("))];
        const auto path = content() / c.file;
        std::error_code ec;
        std::string original;
        // The same content copy serves all the seeds, so the bytes are kept for putting back. A
        // path that does not exist yet leaves `original` empty.
        if (std::filesystem::is_regular_file(path, ec)) {
            std::ifstream in(path, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            original = s.str();
        }
        std::string why;
        ASSERT_TRUE(bad_content::FileFaults::apply(c, content(), why)) << why;
        // A texture fault shows in the log rather than in load errors. Two lookups must leave one
        // logged error, which shows that the first failure is remembered.
        if (!c.texture.empty()) {
            testing_support::LogCapture log;
            UiTextures textures;
            textures.addFolder(content() / "textures");
            EXPECT_EQ(textures.find(c.texture, "a test"), nullptr);
            EXPECT_EQ(textures.find(c.texture, "a test"), nullptr) << "looked up once";
            ASSERT_EQ(log.errors().size(), 1u) << log.joined();
            EXPECT_TRUE(holdsOneOf(log.errors()[0], c.messages)) << log.joined();
            EXPECT_NE(log.errors()[0].find(c.file), std::string::npos) << "names the file: " << log.joined();
        } else {
            const std::vector<LoadError> errors = load(c.file);
            ASSERT_FALSE(errors.empty()) << "accepted without a word";
            bool found = false;
            // One fault can cause several errors. All of them must name a file, but one with the
            // expected words is enough.
            for (const LoadError& e : errors) {
                EXPECT_FALSE(e.file.empty()) << e.text();
                found = found || holdsOneOf(e.text(), c.messages);
            }
            EXPECT_TRUE(found) << joinErrors(errors);
            // With a component given, one single error must match object, component and field
            // together and carry a line; matches spread over several errors do not count.
            if (!c.component.empty()) {
                bool where = false;
                for (const LoadError& e : errors)
                    where = where || (e.object == c.object && e.component == c.component && e.field == c.field && e.line > 0);
                EXPECT_TRUE(where) << "object \"" << c.object << "\" component \"" << c.component << "\" field \""
                                   << c.field << "\" with a line\n"
                                   << joinErrors(errors);
            }
        }
        // Remove before writing: what lies at the path may now be a FIFO or a device, and opening
        // a FIFO for writing waits for a reader. A file that was not there before stays removed.
        std::filesystem::remove(path, ec);
        if (!original.empty()) std::ofstream(path, std::ios::binary) << original;
        if (HasFatalFailure()) return;
    }
    std::printf("%d hostile files refused:\n", cases);
    for (const auto& [kind, n] : kinds) std::printf("  %5d  %s\n", n, kind.c_str());
}

} // namespace
