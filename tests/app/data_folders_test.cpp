// Where a run finds its data: a table of program locations over a small fixture of an install,
// a flat unpack and a build tree, and which folders each one takes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/app/data_folders.h"
#include "tests/support/scratch_dir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Builds small folder trees in a scratch directory and checks which content folder, generated
// folder and deployment file findDataFolders picks for a given program location. makeContent
// creates the one thing that makes a folder count as installed data, a content folder holding
// scenes.json. The first test runs a table over one shared tree in which several candidates exist
// at once, so it checks their precedence as well as their discovery. The second leaves the
// candidates missing and expects the source tree.
void makeContent(const fs::path& root) {
    fs::create_directories(root / "content");
    std::ofstream(root / "content" / "scenes.json") << "{}";
}

struct Case {
    const char* what;
    const char* executableDir; // relative to the fixture
    // Empty means that the option was not given.
    const char* contentOption;
    const char* content;       // expected, relative to the fixture
    const char* generated;
    const char* deployment;
};

TEST(DataFolders, FoundFromWhereTheProgramLies) {
    testing_support::ScratchDir dir("data");
    const fs::path root = dir.path();
    makeContent(root / "opt" / "share" / "lab");          // cmake --install --prefix opt
    fs::create_directories(root / "opt" / "bin");
    makeContent(root / "flat");                            // lab, content/, generated/ unpacked together
    makeContent(root / "prefix" / "share" / "lab");        // the configured install prefix
    // No src folder is made, yet the build rows expect paths in it: the source paths are taken as
    // given, without having to exist.
    fs::create_directories(root / "build" / "tests");      // a build tree
    fs::create_directories(root / "empty" / "bin");
    fs::create_directories(root / "broken" / "share" / "lab" / "content"); // no scenes.json
    fs::create_directories(root / "broken" / "bin");

    const Case cases[] = {
        {"an install", "opt/bin", "", "opt/share/lab/content", "opt/share/lab/generated",
         "opt/share/lab/config/deployment.json"},
        {"a flat unpack", "flat", "", "flat/content", "flat/generated", "flat/config/deployment.json"},
        {"a copy elsewhere takes the install prefix", "empty/bin", "", "prefix/share/lab/content",
         "prefix/share/lab/generated", "prefix/share/lab/config/deployment.json"},
        {"content without scenes.json is not an install", "broken/bin", "", "prefix/share/lab/content",
         "prefix/share/lab/generated", "prefix/share/lab/config/deployment.json"},
        {"the build tree takes the source tree, not the install", "build", "", "src/content", "build/generated",
         "src/config/deployment.json"},
        {"below the build tree too", "build/tests", "", "src/content", "build/generated",
         "src/config/deployment.json"},
        {"--content replaces the content only", "opt/bin", "mine", "mine", "opt/share/lab/generated",
         "opt/share/lab/config/deployment.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataSearch search;
        search.executableDir = root / c.executableDir;
        // The test for empty text matters: root / "" is not an empty path, so joining it would
        // look like a --content option naming the fixture itself.
        if (*c.contentOption) search.contentOption = root / c.contentOption;
        // Order decides, since the install prefix holds valid content in every row. From opt/bin
        // the first entry gives opt/share/lab and wins; from flat it gives a missing share/lab, so
        // the second is taken; from empty/bin both fail and the prefix is left.
        search.installedRoots = {{search.executableDir / ".." / "share" / "lab", "installed beside the program"},
                                 {search.executableDir, "beside the program"},
                                 {root / "prefix" / "share" / "lab", "the install prefix"}};
        search.buildDir = root / "build";
        search.source = {root / "src" / "content", root / "build" / "generated",
                         root / "src" / "config" / "deployment.json", "the development build"};
        const DataPaths found = findDataFolders(search);
        // The result may still read opt/bin/../share/lab, which is not equal to opt/share/lab as a
        // path. Normalising works on the text alone, so generated folders that were never created
        // compare too.
        EXPECT_EQ(found.content.lexically_normal(), (root / c.content).lexically_normal());
        EXPECT_EQ(found.generated.lexically_normal(), (root / c.generated).lexically_normal());
        EXPECT_EQ(found.deploymentFile.lexically_normal(), (root / c.deployment).lexically_normal());
        EXPECT_FALSE(found.foundBy.empty());
    }
}

TEST(DataFolders, NothingInstalledFallsBackToTheSourceTree) {
    testing_support::ScratchDir dir("data");
    DataSearch search;
    // Lies outside buildDir, so the result comes from the last fallback and not from the build
    // tree rule.
    search.executableDir = dir / "nowhere";
    search.installedRoots = {{dir / "nowhere", "beside the program"}, {dir / "prefix", "the install prefix"}};
    search.buildDir = dir / "build";
    search.source = {dir / "src" / "content", dir / "build" / "generated", dir / "src" / "config" / "deployment.json",
                     "the development build"};
    const DataPaths found = findDataFolders(search);
    EXPECT_EQ(found.content, dir / "src" / "content");
    EXPECT_EQ(found.generated, dir / "build" / "generated");
    // The label passed in is "the development build", so "source tree" has to come from the
    // fallback itself.
    EXPECT_NE(found.foundBy.find("source tree"), std::string::npos) << found.foundBy;
}

} // namespace
