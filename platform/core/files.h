#pragma once
// The one door to content files. A name that content gives for a file is resolved inside the
// folder it belongs to or refused; a file is read only when it is a regular file under the
// limit of its kind, and opening never blocks (a FIFO or a device is refused, not waited on).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Kinds of file the game reads, each with its size limit (see docs/scene-files.md).
enum class FileKind {
    BuildList,       // scenes.json
    Scene,           // <Name>.scene.json
    TemplateLibrary, // templates/<name>.templates.json
    Animation,       // animations/<name>.json
    Texture,         // textures/<name>.png
    AudioClip,       // .wav, .ogg
    Font,
    Settings,        // deployment, physics settings
    InputScript,
    BotRoute,
};

// Bytes.
std::size_t sizeLimit(FileKind kind);

// Why `name` cannot name a content file ("" when it can): a relative path of plain segments,
// no "." or ".." segment, no empty segment, no backslash, no ':' (drive letters, URL schemes),
// no control characters, no leading '/'.
std::string unsafeNameReason(std::string_view name);

// Folders that a symlink inside a content folder may also lead into: the game's own content and
// generated folders, which a --content folder or a test fixture may link to. Reading them
// shows nothing the game does not already ship.
void allowContentLinksInto(const std::filesystem::path& folder);

// `root / (name + extension)` when the name is safe and the file it names, symlinks resolved,
// lies inside `root` (symlinks resolved too) or a folder allowed above; the file need not exist. Nullopt with `error`
// ("\"../x\" is not a content file name (a \"..\" segment ...)") otherwise.
std::optional<std::filesystem::path> resolveContentName(const std::filesystem::path& root, std::string_view name,
                                                        std::string_view extension, std::string& error);

// The whole of a regular file of at most sizeLimit(kind) bytes. Nullopt with `error` ("is a
// FIFO, not a regular file", "is larger than the 16 MB a scene file may be") otherwise.
std::optional<std::string> readTextFile(const std::filesystem::path& file, FileKind kind, std::string& error);
std::optional<std::vector<std::uint8_t>> readBinaryFile(const std::filesystem::path& file, FileKind kind,
                                                        std::string& error);

} // namespace engine
