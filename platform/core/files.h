#pragma once
// The one door to content files. A name that content gives for a file is resolved inside the
// folder it belongs to or refused; a file is read only when it is a regular file under the
// limit of its kind, and opening never blocks (a FIFO or a device is refused, not waited on).
//
// Files come from mounts: a source (a folder today; a store build's packaged assets later)
// put at a folder of the paths below. A path under a mount is looked for in the sources
// mounted there, the one mounted last first; a path under no mount is the host's own file, as
// tools and tests read it. The platform's driver mounts the content it finds at start.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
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
// What a file over the limit of its kind is told: "is larger than the 16 MB a scene file may be".
std::string tooLargeReason(FileKind kind);

// Why `name` cannot name a content file ("" when it can): a relative path of plain segments,
// no "." or ".." segment, no empty segment, no backslash, no ':' (drive letters, URL schemes),
// no control characters, no leading '/'.
std::string unsafeNameReason(std::string_view name);

// Folders that a symlink inside a content folder may also lead into: the game's own content and
// generated folders, which a --content folder or a test fixture may link to. Reading them
// shows nothing the game does not already ship.
void allowContentLinksInto(const std::filesystem::path& folder);

// Where files come from. Paths inside a source are relative to its mount point, in generic
// form ("sounds/door.wav"; "" is the mount point itself).
class FileSource {
public:
    virtual ~FileSource() = default;
    // Whether anything (a file or a folder) is there.
    virtual bool exists(const std::filesystem::path& inside) const = 0;
    // The whole file, within the limit of its kind; nullopt with `error` as readTextFile says.
    virtual std::optional<std::string> readText(const std::filesystem::path& inside, FileKind kind,
                                                std::string& error) const = 0;
    virtual std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& inside, FileKind kind,
                                                               std::string& error) const = 0;
    // The regular files in the folder `inside`, relative to it ("steps/concrete_1.wav"), in
    // any order; with `recursive`, those of its folders too. Empty for a missing folder.
    virtual std::vector<std::string> list(const std::filesystem::path& inside, bool recursive) const = 0;
    // The host file behind `inside`, for a source that is a host folder (symbolic links are
    // checked there); nullopt for one that is not.
    virtual std::optional<std::filesystem::path> hostPath(const std::filesystem::path& inside) const = 0;
};

// A host folder as a source.
std::shared_ptr<FileSource> folderSource(const std::filesystem::path& folder);
// A folder that only the build's own packages wrote (the web build's file system): read as a
// host folder, but it holds no links, so none are looked for (each look is a call out of the
// module there, several per file).
std::shared_ptr<FileSource> packagedFolderSource(const std::filesystem::path& folder);

// Puts `source` at `at`, above whatever is mounted there already.
void mount(const std::filesystem::path& at, std::shared_ptr<FileSource> source);
// Takes every source at `at` away (the paths under it are the host's files again).
void unmount(const std::filesystem::path& at);

// The host file behind `path` (itself under no mount); nullopt when its source is not a host folder.
std::optional<std::filesystem::path> hostPathOf(const std::filesystem::path& path);

// Whether anything (a file or a folder) is at `path`.
bool fileExists(const std::filesystem::path& path);

// The regular files in `folder`, relative to it in generic form ("steps/concrete_1.wav"),
// sorted, each once however many sources hold it; `Recursive` adds those of its folders.
enum class Listing { TopLevel, Recursive };
std::vector<std::string> listFiles(const std::filesystem::path& folder, Listing depth);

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
