// Names that content gives for files, through the file layer's check: whatever it accepts, its
// symlinks resolved, lies inside the folder. The folder holds links of every sort (inside,
// outside, absolute, a loop, a link to a link outside), so a name may walk through them.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/core/files.h"

namespace {

namespace fs = std::filesystem;

struct Folders {
    fs::path root, outside;
};

// Made once, kept to the exit (never destroyed, so the exit handler can still remove it).
const Folders& folders() {
    static const Folders* f = [] {
        const fs::path base = fs::temp_directory_path() / ("lab_fuzz_content_name_" + std::to_string(::getpid()));
        auto* made = new Folders{base / "content", base / "outside"};
        std::error_code ec;
        fs::remove_all(base, ec);
        fs::create_directories(made->root / "sub" / "deeper");
        fs::create_directories(made->outside / "sub");
        std::ofstream(made->root / "sub" / "file.png") << "in";
        std::ofstream(made->outside / "secret.png") << "out";
        fs::create_directory_symlink("sub", made->root / "in");
        fs::create_directory_symlink("../outside", made->root / "out");
        fs::create_directory_symlink("..", made->root / "sub" / "up");
        fs::create_directory_symlink("../..", made->root / "sub" / "upup");
        fs::create_directory_symlink("/", made->root / "slash");
        fs::create_symlink("loop", made->root / "loop");
        fs::create_symlink("out", made->root / "via");
        fs::create_symlink("../outside/secret.png", made->root / "secret.png");
        fs::create_symlink("sub/file.png", made->root / "file.png");
        std::atexit([] {
            std::error_code e;
            fs::remove_all(folders().root.parent_path(), e);
        });
        return made;
    }();
    return *f;
}

bool inside(const fs::path& file, const fs::path& root) {
    const fs::path rel = file.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Folders& f = folders();
    // The first byte picks the extension, as readers add one to the name content gives.
    static const char* kExtensions[] = {"", ".png", ".json", ".scene.json"};
    if (size == 0) return 0;
    const char* extension = kExtensions[data[0] % 4];
    const std::string_view name(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    const auto file = engine::resolveContentName(f.root, name, extension, error);
    if (file.has_value() == !error.empty()) std::abort();
    if (!file) return 0;
    if (!engine::unsafeNameReason(name).empty()) std::abort(); // accepted what the name check refuses
    if (name.find('\0') != std::string_view::npos) std::abort();
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(*file, ec);
    if (ec) std::abort();
    if (!inside(real, fs::canonical(f.root))) std::abort();
    return 0;
}
