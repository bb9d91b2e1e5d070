// The file layer: which names content may give for a file, and which files it reads. Hostile
// names and hostile files come in tables; each once reached outside the content folder, blocked
// the load or read until memory ran out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/files.h"
#include "tests/support/scratch_dir.h"

using namespace engine;

namespace {

// Puts the content-file layer to work through tables in which a row pairs an input with its
// verdict: an empty refusal text means success, and other text must turn up somewhere in the
// reported reason. Names are first judged as bare strings, then resolved against a real folder
// tree with links in it, and at last files are read under the limit of their kind. The fixture
// builds a content folder and an outside folder side by side, so a relative link from the first
// can climb into the second.
TEST(ContentNames, OnlyPlainRelativeNamesAreAccepted) {
    const struct {
        const char* name;
        const char* refusal; // "" when accepted
    } cases[] = {
        {"door", ""},
        {"steps/concrete_1", ""},
        {"a.b", ""},
        {"...", ""},
        {"", "empty file name"},
        {"../../outside/evil", "\"..\" segment"},
        {"steps/../../evil", "\"..\" segment"},
        {"..", "\"..\" segment"},
        {"./door", "\".\" segment"},
        {"steps/./door", "\".\" segment"},
        {"/etc/passwd", "absolute path"},
        {"steps//door", "empty segment"},
        {"steps/", "empty segment"},
        {"C:/Windows/win", "drive or URL scheme"},
        {"c:evil", "drive or URL scheme"},
        {"file:///etc/passwd", "drive or URL scheme"},
        {"https://example.com/x", "drive or URL scheme"},
        {"..\\..\\evil", "backslash"},
        {"evil\n", "control character"},
        {"nul\x7f", "control character"},
    };
    for (const auto& c : cases) {
        const std::string why = unsafeNameReason(c.name);
        if (*c.refusal == 0)
            EXPECT_EQ(why, "") << '"' << c.name << '"';
        else
            EXPECT_NE(why.find(c.refusal), std::string::npos) << '"' << c.name << "\" -> " << why;
    }
    // The view has an explicit length of 3, so the NUL is part of the name. A C string, as the
    // table holds, would end at "a" and look like an ordinary name, which is why this case stands
    // apart.
    std::string error;
    EXPECT_FALSE(resolveContentName("/content/textures", std::string_view("a\0b", 3), ".png", error))
        << "a NUL would cut the name short where the file is opened";
}

class ContentFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root / "sub");
        std::filesystem::create_directories(scratch / "outside");
        // The unnamed stream closes at the end of its statement, so the bytes are in the file
        // before a test reads it.
        std::ofstream(root / "sub" / "inside.png") << "in";
        std::ofstream(scratch / "outside" / "evil.png") << "secret";
    }
    testing_support::ScratchDir scratch{"files"};
    // Built from scratch, so it must stay declared below it: members are initialised in the order
    // of declaration.
    std::filesystem::path root = scratch / "content";
};

TEST_F(ContentFolder, SymbolicLinksMustLeadInsideTheFolder) {
    // A relative target is followed from the folder that holds the link. From root,
    // "sub/inside.png" stays in, while "../outside/evil.png" reaches the sibling folder.
    std::filesystem::create_symlink("sub/inside.png", root / "near.png");
    std::filesystem::create_symlink("../outside/evil.png", root / "far.png");
    // A link to a folder, without an extension, so that names can pass through it as a middle
    // segment.
    std::filesystem::create_directory_symlink("../outside", root / "door");
    std::filesystem::create_symlink(std::filesystem::absolute(scratch / "outside" / "evil.png"), root / "abs.png");
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {
        {"sub/inside", true}, {"near", true},  {"absent", true}, {"sub/absent", true},
        {"far", false},       {"door/evil", false}, {"abs", false}, {"door/absent", false},
    };
    // A missing file is no ground for refusal, since resolving judges where a name leads:
    // "sub/absent" passes, but "door/absent" fails because the folder link before it already leads
    // out.
    for (const auto& c : cases) {
        std::string error;
        const auto file = resolveContentName(root, c.name, ".png", error);
        EXPECT_EQ(file.has_value(), c.accepted) << c.name << ": " << error;
        // The result is the joined path with its link unresolved: "near" gives root/near.png, not
        // root/sub/inside.png.
        if (file) EXPECT_EQ(*file, root / (std::string(c.name) + ".png"));
        else EXPECT_NE(error.find("leads outside"), std::string::npos) << error;
    }
}

TEST_F(ContentFolder, LinksIntoTheGamesOwnFoldersAreAllowed) {
    const auto shared = scratch / "shared";
    std::filesystem::create_directories(shared);
    std::ofstream(shared / "common.png") << "x";
    std::filesystem::create_symlink("../shared/common.png", root / "common.png");
    std::string error;
    // The same name is tried before and after the allowance, so nothing but the allowance can
    // explain the change of verdict.
    EXPECT_FALSE(resolveContentName(root, "common", ".png", error));
    allowContentLinksInto(shared);
    EXPECT_TRUE(resolveContentName(root, "common", ".png", error)) << error;
    EXPECT_FALSE(resolveContentName(root, "../shared/common", ".png", error)) << "names still may not climb";
}

TEST_F(ContentFolder, OnlyRegularFilesUnderTheLimitAreRead) {
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here; a
    // reader that opened it that way would hang the test.
    const auto fifo = scratch / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto sparse = scratch / "sparse.json";
    std::ofstream(sparse).close();
    std::filesystem::resize_file(sparse, sizeLimit(FileKind::Scene) + 1); // no blocks, only a size
    const auto atLimit = scratch / "at_limit.json";
    std::ofstream(atLimit).close();
    // The limit is inclusive: a file of exactly this size is read, and one byte more is refused.
    std::filesystem::resize_file(atLimit, sizeLimit(FileKind::Settings));
    const auto overLimit = scratch / "over_limit.json";
    std::ofstream(overLimit).close();
    std::filesystem::resize_file(overLimit, sizeLimit(FileKind::Settings) + 1);
    const struct {
        std::filesystem::path file;
        FileKind kind;
        const char* refusal; // "" when read
    } cases[] = {
        {root / "sub" / "inside.png", FileKind::Texture, ""},
        {atLimit, FileKind::Settings, ""},
        {overLimit, FileKind::Settings, "larger than the 1 MB a settings file may be"},
        {sparse, FileKind::Scene, "larger than the 16 MB a scene file may be"},
        {fifo, FileKind::Scene, "is a FIFO"},
        {"/dev/zero", FileKind::InputScript, "is a device"},
        {"/dev/urandom", FileKind::Animation, "is a device"},
        {"/dev/null", FileKind::BuildList, "is a device"},
        {root, FileKind::Scene, "is a folder"},
        {scratch / "absent.json", FileKind::Scene, "cannot be read: No such file"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto text = readTextFile(c.file, c.kind, error);
        const auto bytes = readBinaryFile(c.file, c.kind, error);
        if (*c.refusal == 0) {
            // Stops the test here on failure, as the lines below dereference both results.
            ASSERT_TRUE(text && bytes) << c.file << ": " << error;
            // The file at the limit was grown by resizing and so is full of zero bytes; the text
            // reader must return them to the last one and not stop at the first NUL.
            EXPECT_EQ(text->size(), std::filesystem::file_size(c.file));
            EXPECT_EQ(bytes->size(), text->size());
        } else {
            EXPECT_FALSE(text || bytes) << c.file;
            EXPECT_NE(error.find(c.refusal), std::string::npos) << c.file << ": " << error;
        }
    }
    std::string error;
    EXPECT_EQ(readTextFile(root / "sub" / "inside.png", FileKind::Texture, error), "in");
}

} // namespace
