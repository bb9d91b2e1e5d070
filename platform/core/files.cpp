/*
 * Decides which content names are accepted, where they may lead and how large each kind of file
 * may be. resolveContentName first judges the name as text, then joins it to the root and, if a
 * host folder holds the file, follows its links and compares the real path with the real root and
 * with the folders registered through allowContentLinksInto. That list is shared, so its mutex is
 * held for each use. The size limits are applied by the reader of host files, which takes its
 * refusal text from here too.
 */
#include "platform/core/files.h"

#include <algorithm>
#include <mutex>

namespace engine {
namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// A new kind needs a line both here and in sizeLimit; without them it is called "a file" and may
// have 1 MiB.
const char* kindName(FileKind kind) {
    switch (kind) {
    case FileKind::BuildList: return "a build list";
    case FileKind::Scene: return "a scene file";
    case FileKind::TemplateLibrary: return "a template library";
    case FileKind::Animation: return "an animation controller file";
    case FileKind::Texture: return "a texture";
    case FileKind::AudioClip: return "an audio clip";
    case FileKind::Font: return "a font";
    case FileKind::Settings: return "a settings file";
    case FileKind::InputScript: return "an input script";
    case FileKind::BotRoute: return "a bot route";
    }
    return "a file";
}

// Compares whole path parts, not characters, so "/data/ab" is not under "/data/a" although the
// text begins alike. A path counts as being under itself.
bool startsWith(const std::filesystem::path& path, const std::filesystem::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue; // a trailing separator
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

std::mutex g_linkFoldersMutex;
std::vector<std::filesystem::path> g_linkFolders; // resolved

bool insideAllowedFolder(const std::filesystem::path& file) {
    std::lock_guard lock(g_linkFoldersMutex);
    return std::any_of(g_linkFolders.begin(), g_linkFolders.end(),
                       [&](const std::filesystem::path& folder) { return startsWith(file, folder); });
}

} // namespace

void allowContentLinksInto(const std::filesystem::path& folder) {
    std::error_code ec;
    // Stored with links resolved, because it is compared with resolved file paths. The folder need
    // not exist yet; one that cannot be resolved is not added.
    std::filesystem::path real = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return;
    std::lock_guard lock(g_linkFoldersMutex);
    if (std::find(g_linkFolders.begin(), g_linkFolders.end(), real) == g_linkFolders.end())
        g_linkFolders.push_back(std::move(real));
}

std::size_t sizeLimit(FileKind kind) {
    switch (kind) {
    case FileKind::BuildList: return 1 * kMiB;
    case FileKind::Scene: return 16 * kMiB;
    case FileKind::TemplateLibrary: return 16 * kMiB;
    case FileKind::Animation: return 4 * kMiB;
    case FileKind::Texture: return 64 * kMiB;
    case FileKind::AudioClip: return 64 * kMiB;
    case FileKind::Font: return 16 * kMiB;
    case FileKind::Settings: return 1 * kMiB;
    case FileKind::InputScript: return 64 * kMiB;
    case FileKind::BotRoute: return 16 * kMiB;
    }
    return 1 * kMiB;
}

std::string tooLargeReason(FileKind kind) {
    // Reads as "is larger than the 64 MB a texture may be". The division drops fractions, so
    // limits should stay whole MiB.
    return "is larger than the " + std::to_string(sizeLimit(kind) / kMiB) + " MB " + kindName(kind) + " may be";
}

// Looks at the text alone, never at the disk. An empty result means the name passed.
std::string unsafeNameReason(std::string_view name) {
    if (name.empty()) return "an empty file name";
    if (name.front() == '/') return "an absolute path";
    for (const char c : name) {
        if (c == '\\') return "a backslash in a file name";
        if (c == ':') return "a drive or URL scheme in a file name";
        // char may be signed; without the cast the bytes of a UTF-8 letter would be negative and
        // pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "a control character in a file name";
    }
    std::size_t start = 0;
    // The `<=` gives a trailing slash its turn: in "a/" the second part starts at 2, the size, and
    // is refused as empty. For "a/b" the parts are "a" and "b", and the start then moves to 4,
    // past the size of 3.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty()) return "an empty segment in a file name";
        if (part == "." || part == "..") return "a \"" + std::string(part) + "\" segment in a file name";
        start = end + 1;
    }
    return {};
}

std::optional<std::filesystem::path> resolveContentName(const std::filesystem::path& root, std::string_view name,
                                                        std::string_view extension, std::string& error) {
    if (std::string why = unsafeNameReason(name); !why.empty()) {
        error = "\"" + std::string(name) + "\" is not a content file name (" + why +
                "; names are relative to the content folder)";
        return std::nullopt;
    }
    const std::filesystem::path file = root / (std::string(name) + std::string(extension));
    // Only a host folder has links to follow; a packaged source holds plain files. The folder is
    // taken in the source that holds the file, which may be one of several mounted there.
    const std::optional<std::filesystem::path> hostFile = hostPathOf(file);
    if (!hostFile) return file;
    std::filesystem::path hostRoot = *hostFile;
    const std::filesystem::path relative = std::string(name) + std::string(extension);
    // Climbs one folder for each part of the name: "rooms/hall" with ".png" has two, so
    // /data/rooms/hall.png leads back to /data.
    for (auto part = relative.begin(); part != relative.end(); ++part) hostRoot = hostRoot.parent_path();
    std::error_code ec;
    const std::filesystem::path realRoot = std::filesystem::weakly_canonical(hostRoot, ec);
    if (ec) {
        error = "\"" + std::string(name) + "\": the folder " + root.string() + " cannot be resolved";
        return std::nullopt;
    }
    // A file that does not exist is resolved as far as its path does, so a missing file can pass
    // here and fail when it is read.
    const std::filesystem::path realFile = std::filesystem::weakly_canonical(*hostFile, ec);
    // A link out of the root passes only into a registered folder: one to /srv/shared/a.png needs
    // /srv/shared, or a folder above it, on the list.
    if (ec || !(startsWith(realFile, realRoot) || insideAllowedFolder(realFile))) {
        error = "\"" + std::string(name) + "\" leads outside " + root.string() + " through a symbolic link";
        return std::nullopt;
    }
    // The path goes back as named, not as resolved, so reading it looks through the mounts again.
    return file;
}

} // namespace engine
