// The mount table: which sources answer for a path. Loaders on other threads read through it
// while the driver mounts at start, so the table is locked and each call works on a copy of
// the sources it needs.
#include "platform/core/files.h"

#include <algorithm>
#include <mutex>

namespace engine {
namespace {

struct Mount {
    std::filesystem::path at; // lexically normal, no trailing separator
    std::shared_ptr<FileSource> source;
};

std::mutex g_mountsMutex;
std::vector<Mount> g_mounts; // in the order mounted

std::filesystem::path normalPoint(const std::filesystem::path& path) {
    std::filesystem::path p = path.lexically_normal();
    if (p.has_relative_path() && !p.has_filename()) p = p.parent_path(); // "a/b/" is "a/b"
    return p;
}

// `path` relative to `point` when it lies under it ("" for the point itself).
std::optional<std::filesystem::path> under(const std::filesystem::path& path, const std::filesystem::path& point) {
    auto p = path.begin();
    for (const auto& part : point) {
        if (p == path.end() || *p != part) return std::nullopt;
        ++p;
    }
    std::filesystem::path rest;
    for (; p != path.end(); ++p)
        if (!p->empty()) rest /= *p;
    return rest;
}

struct Answer {
    std::shared_ptr<FileSource> source;
    std::filesystem::path inside;
};

// The sources that answer for `path`: those of the deepest mount point above it, the one
// mounted last first; the host's own files when no mount is above it.
std::vector<Answer> answersFor(const std::filesystem::path& path) {
    static const std::shared_ptr<FileSource> host = folderSource({});
    const std::filesystem::path normal = normalPoint(path);
    std::vector<Answer> answers;
    std::size_t depth = 0;
    {
        std::lock_guard lock(g_mountsMutex);
        for (auto m = g_mounts.rbegin(); m != g_mounts.rend(); ++m) {
            const auto inside = under(normal, m->at);
            if (!inside) continue;
            const auto d = std::size_t(std::distance(m->at.begin(), m->at.end()));
            if (d < depth) continue;
            if (d > depth) answers.clear();
            depth = d;
            answers.push_back({m->source, *inside});
        }
    }
    if (answers.empty()) answers.push_back({host, path});
    return answers;
}

// The source holding `path`, or the first that answers for it (which then says why not).
Answer holderOf(const std::filesystem::path& path) {
    const std::vector<Answer> answers = answersFor(path);
    for (const Answer& a : answers)
        if (a.source->exists(a.inside)) return a;
    return answers.front();
}

} // namespace

void mount(const std::filesystem::path& at, std::shared_ptr<FileSource> source) {
    if (!source) return;
    std::lock_guard lock(g_mountsMutex);
    g_mounts.push_back({normalPoint(at), std::move(source)});
}

void unmount(const std::filesystem::path& at) {
    const std::filesystem::path point = normalPoint(at);
    std::lock_guard lock(g_mountsMutex);
    std::erase_if(g_mounts, [&](const Mount& m) { return m.at == point; });
}

std::optional<std::filesystem::path> hostPathOf(const std::filesystem::path& path) {
    const Answer a = holderOf(path);
    return a.source->hostPath(a.inside);
}

bool fileExists(const std::filesystem::path& path) {
    const std::vector<Answer> answers = answersFor(path);
    return std::any_of(answers.begin(), answers.end(), [](const Answer& a) { return a.source->exists(a.inside); });
}

std::vector<std::string> listFiles(const std::filesystem::path& folder, Listing depth) {
    std::vector<std::string> names;
    for (const Answer& a : answersFor(folder)) {
        std::vector<std::string> more = a.source->list(a.inside, depth == Listing::Recursive);
        names.insert(names.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::optional<std::string> readTextFile(const std::filesystem::path& file, FileKind kind, std::string& error) {
    const Answer a = holderOf(file);
    return a.source->readText(a.inside, kind, error);
}

std::optional<std::vector<std::uint8_t>> readBinaryFile(const std::filesystem::path& file, FileKind kind,
                                                        std::string& error) {
    const Answer a = holderOf(file);
    return a.source->readBytes(a.inside, kind, error);
}

} // namespace engine
