// Texture files that images name: a name leading outside the texture folder, a file that is not
// a regular file, an image over the size a texture may be. Each once was opened, blocked the
// load or was decoded whole (a 16384² PNG costs 1 GB); each is now one log line.
#include <gtest/gtest.h>

#include <stb_image_write.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "platform/ui/ui_textures.h"
#include "tests/support/captures.h"
#include "tests/support/scratch_dir.h"

using namespace engine;

namespace {

void writePng(const std::filesystem::path& file, int width, int height) {
    const std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 4, 200);
    ASSERT_TRUE(stbi_write_png(file.c_str(), width, height, 4, pixels.data(), width * 4));
}

TEST(UiTextures, FilesAreCheckedBeforeTheyAreDecoded) {
    testing_support::ScratchDir scratch("textures");
    const auto folder = scratch / "textures";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(scratch / "outside");
    writePng(folder / "wide.png", kMaxTextureSide, 1);
    writePng(folder / "too_wide.png", kMaxTextureSide + 1, 1);
    writePng(folder / "too_tall.png", 1, kMaxTextureSide + 1);
    writePng(scratch / "outside" / "evil.png", 2, 2);
    std::filesystem::create_symlink("../outside/evil.png", folder / "linked.png");
    ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zero.png");
    const struct {
        const char* name;
        const char* refusal; // "" when the texture is used
    } cases[] = {
        {"wide", ""},
        {"too_wide", "is 4097x1 pixels, larger than the 4096 a texture may be on a side"},
        {"too_tall", "is 1x4097 pixels"},
        {"../outside/evil", "is not a content file name"},
        {"linked", "leads outside"},
        {"fifo", "is a FIFO"},
        {"zero", "leads outside"},
    };
    UiTextures textures;
    textures.addFolder(folder);
    for (const auto& c : cases) {
        testing_support::LogCapture log;
        const auto image = textures.find(c.name, "Canvas/Logo");
        if (*c.refusal == 0) {
            ASSERT_NE(image, nullptr) << c.name << ": " << log.joined();
            EXPECT_EQ(image->width, kMaxTextureSide);
            EXPECT_TRUE(log.errors().empty()) << log.joined();
            continue;
        }
        EXPECT_EQ(image, nullptr) << c.name;
        ASSERT_EQ(log.errors().size(), 1u) << c.name << ": " << log.joined();
        EXPECT_NE(log.errors()[0].find(c.refusal), std::string::npos) << log.errors()[0];
        EXPECT_NE(log.errors()[0].find("(used by Canvas/Logo)"), std::string::npos) << log.errors()[0];
    }
}

} // namespace
