// Mounts on the file layer: which source answers for a path, what a folder lists, and that
// names and links are checked where the files really are. The mount point is a folder no host
// has, so a read that went round the mounts to the host would find nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio_library.h"
#include "platform/core/files.h"
#include "tests/support/scratch_dir.h"

using namespace engine;

namespace {

const std::filesystem::path kFixture = std::filesystem::path(LAB_TEST_FIXTURES) / "file_mounts";
const std::filesystem::path kPoint = "/lab-mount-test/content";

// The fixture's base folder at the point, its patch above it; both gone afterwards.
class MountedFolders : public ::testing::Test {
protected:
    void SetUp() override {
        mount(kPoint, folderSource(kFixture / "base"));
        mount(kPoint, folderSource(kFixture / "patch"));
    }
    void TearDown() override {
        unmount(kPoint);
        unmount(kPoint / "sub");
    }
};

TEST_F(MountedFolders, TheLastMountedSourceThatHoldsAFileAnswersForIt) {
    const struct {
        const char* path;
        const char* text;    // nullptr when the read fails
        const char* refusal; // part of the error then
        bool exists;
    } cases[] = {
        {"shared.txt", "patched\n", "", true},        // in both: the patch, mounted last
        {"base_only.txt", "base only\n", "", true},   // in the base only: the patch lets it through
        {"sub/deep.txt", "deep in the patch\n", "", true},
        {"./sub/../shared.txt", "patched\n", "", true}, // the same file however it is spelled
        {"absent.txt", nullptr, "cannot be read: No such file", false},
        {"sub", nullptr, "is a folder", true},
    };
    for (const auto& c : cases) {
        const std::filesystem::path file = kPoint / c.path;
        std::string error;
        const auto text = readTextFile(file, FileKind::Settings, error);
        const auto bytes = readBinaryFile(file, FileKind::Settings, error);
        if (c.text) {
            EXPECT_EQ(text, c.text) << c.path << ": " << error;
            EXPECT_EQ(bytes.has_value() ? bytes->size() : 0, std::string(c.text).size()) << c.path;
        } else {
            EXPECT_FALSE(text || bytes) << c.path;
            EXPECT_NE(error.find(c.refusal), std::string::npos) << c.path << ": " << error;
        }
        EXPECT_EQ(fileExists(file), c.exists) << c.path;
    }
}

TEST_F(MountedFolders, ADeeperMountAnswersAloneForTheFolderItIsAt) {
    mount(kPoint / "sub", folderSource(kFixture / "base" / "sub"));
    std::string error;
    EXPECT_EQ(readTextFile(kPoint / "sub" / "deep.txt", FileKind::Settings, error), "deep in base\n") << error;
    EXPECT_FALSE(fileExists(kPoint / "sub" / "shared.txt")) << "the folder's own mount hides the ones above";
    EXPECT_EQ(readTextFile(kPoint / "shared.txt", FileKind::Settings, error), "patched\n") << error;
    unmount(kPoint / "sub");
    EXPECT_EQ(readTextFile(kPoint / "sub" / "deep.txt", FileKind::Settings, error), "deep in the patch\n") << error;
}

TEST_F(MountedFolders, AFolderListsEachFileOfEverySourceOnce) {
    using Names = std::vector<std::string>;
    const struct {
        std::filesystem::path folder;
        Listing depth;
        Names names;
    } cases[] = {
        {kPoint, Listing::TopLevel, {"base_only.txt", "shared.txt"}},
        {kPoint / "sounds", Listing::TopLevel, {"door.v2.wav", "door.wav", "hum.ogg", "notes.txt"}},
        {kPoint / "sounds", Listing::Recursive,
         {"door.v2.wav", "door.wav", "hum.ogg", "notes.txt", "steps/concrete_1.wav"}},
        {kPoint / "absent", Listing::Recursive, {}},
        {"/lab-mount-test", Listing::Recursive, {}}, // above the mount: no source answers there
    };
    for (const auto& c : cases)
        EXPECT_EQ(listFiles(c.folder, c.depth), c.names) << c.folder << (c.depth == Listing::Recursive ? " (recursive)" : "");
    // The sound library's names come from the same listing: clips only, takes folded in.
    AudioLibrary library({kPoint / "sounds"});
    EXPECT_EQ(library.names(), (Names{"door", "hum", "steps/concrete_1"}));
}

TEST_F(MountedFolders, AMissingFileIsToldByItsPathOnTheMount) {
    AudioLibrary library({kPoint / "sounds"});
    std::string error;
    EXPECT_FALSE(library.load("creak", error));
    EXPECT_NE(error.find("no creak.wav or .ogg in /lab-mount-test/content/sounds"), std::string::npos) << error;
}

TEST_F(MountedFolders, UnsafeNamesAreRefusedAndSafeOnesResolveOnTheMount) {
    const struct {
        const char* name;
        const char* refusal; // "" when accepted
    } cases[] = {
        {"shared", ""},
        {"sub/deep", ""},
        {"base_only", ""}, // in the base only, below the patch's folder
        {"../../etc/passwd", "\"..\" segment"},
        {"/etc/passwd", "absolute path"},
        {"sub\\deep", "backslash"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto file = resolveContentName(kPoint, c.name, ".txt", error);
        if (*c.refusal == 0) {
            ASSERT_TRUE(file) << c.name << ": " << error;
            EXPECT_EQ(*file, kPoint / (std::string(c.name) + ".txt"));
            EXPECT_TRUE(fileExists(*file)) << *file;
        } else {
            EXPECT_FALSE(file) << c.name;
            EXPECT_NE(error.find(c.refusal), std::string::npos) << c.name << ": " << error;
        }
    }
}

TEST(FileMounts, LinksAndLimitsAreCheckedInTheFolderBehindTheMount) {
    testing_support::ScratchDir scratch("mounts");
    const auto folder = scratch / "content";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(scratch / "outside");
    std::ofstream(scratch / "outside" / "secret.txt") << "secret";
    std::filesystem::create_symlink("../outside/secret.txt", folder / "far.txt");
    std::ofstream(folder / "big.json").close();
    std::filesystem::resize_file(folder / "big.json", sizeLimit(FileKind::Settings) + 1);
    const std::filesystem::path point = "/lab-mount-test/links";
    mount(point, folderSource(folder));
    std::string error;
    EXPECT_FALSE(resolveContentName(point, "far", ".txt", error)) << "the link leads out of the mounted folder";
    EXPECT_NE(error.find("leads outside /lab-mount-test/links"), std::string::npos) << error;
    EXPECT_FALSE(readTextFile(point / "big.json", FileKind::Settings, error));
    EXPECT_EQ(error, tooLargeReason(FileKind::Settings));
    unmount(point);
    EXPECT_FALSE(fileExists(point / "big.json")) << "unmounted, the point is no folder of the host's";
}

// A folder only the build's packages wrote (the browser's file system) is read like a host
// folder, limits and all, but is no host folder to look for links in.
TEST(FileMounts, APackagedFolderIsReadAsAFolderWithNoLinksToCheck) {
    testing_support::ScratchDir scratch("packaged");
    std::ofstream(scratch / "door.txt") << "door";
    std::ofstream(scratch / "big.json").close();
    std::filesystem::resize_file(scratch / "big.json", sizeLimit(FileKind::Settings) + 1);
    const std::filesystem::path point = "/lab-mount-test/packaged";
    mount(point, packagedFolderSource(scratch.path()));
    std::string error;
    EXPECT_EQ(readTextFile(point / "door.txt", FileKind::Settings, error), "door") << error;
    EXPECT_FALSE(readTextFile(point / "big.json", FileKind::Settings, error));
    EXPECT_EQ(error, tooLargeReason(FileKind::Settings));
    EXPECT_FALSE(hostPathOf(point / "door.txt")) << "no host folder behind it";
    EXPECT_EQ(resolveContentName(point, "door", ".txt", error), point / "door.txt") << error;
    EXPECT_FALSE(resolveContentName(point, "../door", ".txt", error)) << "names are still checked";
    EXPECT_EQ(listFiles(point, Listing::TopLevel), (std::vector<std::string>{"big.json", "door.txt"}));
    unmount(point);
    mount(point, folderSource(scratch.path()));
    EXPECT_EQ(hostPathOf(point / "door.txt"), scratch / "door.txt") << "a host folder's own";
    unmount(point);
}

} // namespace
