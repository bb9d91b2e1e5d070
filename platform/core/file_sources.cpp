// Files of a host folder: read with the limits of their kind, never waiting on a FIFO or a
// device, listed as the folder walk finds them.
#include "platform/core/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

// Expects a mode that already failed S_ISREG; the last line covers whatever type the tests do not
// name.
const char* notRegular(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

// Closes the descriptor on each way out of readLimited. Copying is barred because two owners would
// close the same number twice, the second time perhaps after it was given to another file. The -1
// of a failed open is held but not closed.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The type and size are asked of the open descriptor, not of the path, so they describe the very
// file that is then read, even if the path is replaced meanwhile. Each empty result comes with
// `error` set to a phrase that follows a file name.
template <class Bytes>
std::optional<Bytes> readLimited(const std::filesystem::path& file, FileKind kind, std::string& error) {
    const std::size_t limit = sizeLimit(kind);
    // Non-blocking, so a FIFO with no writer cannot hold the open; it is refused below anyway.
    Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = notRegular(st.st_mode);
        return std::nullopt;
    }
    // Refuses a file already too large before any memory is taken for it; a size equal to the
    // limit passes.
    if (st.st_size < 0 || std::uintmax_t(st.st_size) > limit) {
        error = tooLargeReason(kind);
        return std::nullopt;
    }
    Bytes bytes(std::size_t(st.st_size), {});
    std::size_t got = 0;
    // A file that grows while it is read still stops at the limit.
    for (;;) {
        // Only a read of 0 bytes proves the end, so a full buffer must grow before the next try: a
        // 10000-byte file fills it, grows it to 20000 and is trimmed at the end. Growth stops one
        // byte past the limit. With a limit of 1048576, a file of just that size leaves the extra
        // byte unused and passes, while one byte more fills it and is refused.
        if (got == bytes.size()) {
            if (bytes.size() > limit) {
                error = tooLargeReason(kind);
                return std::nullopt;
            }
            bytes.resize(std::min(limit + 1, std::max<std::size_t>(bytes.size() * 2, 4096)));
        }
        const ssize_t n = ::read(fd.get(), reinterpret_cast<char*>(bytes.data()) + got, bytes.size() - got);
        // A signal interrupted the read before it delivered anything, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string("cannot be read: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

// Answers for paths relative to one host folder. m_mayHoldLinks matters only to hostPath, and
// through it decides whether resolveContentName follows links.
class FolderSource final : public FileSource {
public:
    FolderSource(std::filesystem::path folder, bool mayHoldLinks)
        : m_folder(std::move(folder)), m_mayHoldLinks(mayHoldLinks) {}

    bool exists(const std::filesystem::path& inside) const override {
        // With an error code a folder that cannot be searched counts as a missing file instead of
        // throwing.
        std::error_code ec;
        return std::filesystem::exists(host(inside), ec);
    }
    std::optional<std::string> readText(const std::filesystem::path& inside, FileKind kind,
                                        std::string& error) const override {
        return readLimited<std::string>(host(inside), kind, error);
    }
    std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& inside, FileKind kind,
                                                       std::string& error) const override {
        return readLimited<std::vector<std::uint8_t>>(host(inside), kind, error);
    }
    std::vector<std::string> list(const std::filesystem::path& inside, bool recursive) const override {
        const std::filesystem::path folder = host(inside);
        std::vector<std::string> names;
        const auto add = [&](const std::filesystem::directory_entry& entry) {
            std::error_code ec;
            // Follows links, so a link to a regular file is listed; a broken one is left out.
            if (!entry.is_regular_file(ec)) return;
            // Names are relative to the listed folder, with forward slashes: listing "a" gives
            // "b/c.txt" for a/b/c.txt.
            names.push_back(entry.path().lexically_relative(folder).generic_string());
        };
        // A missing folder gives an empty list, and an error midway ends the walk with the names
        // found so far. The recursive walk does not enter linked folders.
        std::error_code ec;
        if (recursive)
            for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                add(*it);
        else
            for (auto it = std::filesystem::directory_iterator(folder, ec);
                 !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
                add(*it);
        return names;
    }
    std::optional<std::filesystem::path> hostPath(const std::filesystem::path& inside) const override {
        if (!m_mayHoldLinks) return std::nullopt;
        return host(inside);
    }

private:
    std::filesystem::path host(const std::filesystem::path& inside) const {
        if (m_folder.empty()) return inside; // the host's own files: the path as given
        // Joining an empty path would add a separator: "content" would become "content/".
        if (inside.empty()) return m_folder;
        return m_folder / inside;
    }
    std::filesystem::path m_folder;
    bool m_mayHoldLinks;
};

} // namespace

// An empty `folder` stands for the whole host file system, with paths used as given.
std::shared_ptr<FileSource> folderSource(const std::filesystem::path& folder) {
    return std::make_shared<FolderSource>(folder, true);
}

// Gives no host paths, so resolveContentName accepts a name from here on its text alone.
std::shared_ptr<FileSource> packagedFolderSource(const std::filesystem::path& folder) {
    return std::make_shared<FolderSource>(folder, false);
}

} // namespace engine
