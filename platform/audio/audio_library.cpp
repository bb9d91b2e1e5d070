/*
 * Turns clip names into decoded clips. A name is looked up in the cache of entries first; on a
 * miss the folders are searched, the file and its numbered takes are decoded, and the outcome is
 * kept, failures included. load() and get() share this path and differ in how they report a
 * failure. A name whose file may still arrive gets an empty pending clip, which fillArrivedClips()
 * later fills in as the same object, so holders need not ask again. One mutex guards the folders,
 * the entries and the arrival count, and the private helpers run with it held.
 */
#include "platform/audio/audio_library.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "platform/audio/clip_decoder.h"
#include "platform/core/files.h"
#include "platform/core/late_packages.h"
#include "platform/core/log.h"

namespace engine {
namespace {

constexpr const char* kExtensions[] = {".wav", ".ogg"};
// Takes are numbered without gaps from 2: the search stops at the first number with no file, so a
// v4 without a v3 is not loaded.
constexpr int kMaxVariants = 9; // name.v2 .. name.v9

// "gun_shot.v2" is the second take of "gun_shot", not a clip of its own.
bool isVariantName(std::string_view name) {
    // At least one character must follow ".v", since all_of is true for an empty range:
    // "gun_shot.v2" passes on its "2", while "gun_shot.v" and "gun_shot.v2b" are names of their
    // own.
    const auto dot = name.rfind(".v");
    if (dot == std::string_view::npos || dot + 2 >= name.size()) return false;
    return std::all_of(name.begin() + std::ptrdiff_t(dot + 2), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first file of that name in folder order; empty when there is none, or with `error` when
// one leads outside its folder.
std::filesystem::path findClip(const std::vector<std::filesystem::path>& folders, std::string_view name,
                               std::string& error) {
    // Folder order outranks the extension: an .ogg in the first folder beats a .wav in the second.
    // Within one folder .wav wins.
    for (const auto& folder : folders)
        for (const char* ext : kExtensions) {
            if (!fileExists(folder / (std::string(name) + ext))) continue;
            if (auto file = resolveContentName(folder, name, ext, error)) return *file;
            // A file that exists but is refused ends the search, with no fallback to later
            // folders. Callers must therefore check `error` before taking an empty path for "not
            // there".
            return {};
        }
    return {};
}

} // namespace

AudioLibrary::AudioLibrary(std::vector<std::filesystem::path> folders) : m_folders(std::move(folders)) {}

void AudioLibrary::setFolders(std::vector<std::filesystem::path> folders) {
    std::lock_guard lock(m_mutex);
    m_folders = std::move(folders);
    // Drops the remembered failures, so those names are searched again in the new folders. Decoded
    // and pending clips stay, because both have `clip` set.
    std::erase_if(m_entries, [](const auto& e) { return !e.second.clip; });
}

std::vector<std::filesystem::path> AudioLibrary::folders() const {
    std::lock_guard lock(m_mutex);
    return m_folders;
}


// Finds or creates the entry for a name. A failed lookup also becomes an entry, with a null clip
// and its error, which is what keeps the file from being read again. The reference points into the
// map, where setFolders() may erase it, so use it under the same lock.
AudioLibrary::Entry& AudioLibrary::resolve(std::string_view name) {
    // Called with the lock held; decoding a clip takes a few milliseconds at most, so other
    // callers simply wait.
    if (auto it = m_entries.find(std::string(name)); it != m_entries.end()) return it->second;
    Entry entry;
    if (const std::string unsafe = unsafeNameReason(name); !unsafe.empty()) {
        entry.error = "\"" + std::string(name) + "\" is not a clip name (" + unsafe + ")";
    } else if (const std::filesystem::path found = findClip(m_folders, name, entry.error); !found.empty()) {
        std::string why;
        entry.clip = loadClipFile(found, std::string(name), why);
        if (!entry.clip) entry.error = "clip \"" + std::string(name) + "\": " + why;
        // A broken take fails the whole name: withVariants() then returns null and sets the
        // entry's error.
        if (entry.clip) entry.clip = withVariants(entry.clip, name, entry.error);
    } else if (entry.error.empty() && late_packages::anyPending()) {
        // One object under two pointers: `clip` is the read-only view given to callers, `pending`
        // the writable one through which fillArrivedClips() fills it.
        auto later = std::make_shared<AudioClip>();
        later->name = std::string(name);
        later->pending = true;
        entry.pending = later;
        entry.clip = later;
    } else if (entry.error.empty()) {
        entry.error = missingClip(name);
    }
    return m_entries.emplace(std::string(name), std::move(entry)).first->second;
}

std::string AudioLibrary::missingClip(std::string_view name) const {
    std::string where;
    for (const auto& folder : m_folders) where += (where.empty() ? "" : ", ") + folder.string();
    return "no clip \"" + std::string(name) + "\" (no " + std::string(name) + ".wav or .ogg in " +
           (where.empty() ? std::string("any sound folder") : where) + ")";
}

void AudioLibrary::fillArrivedClips() {
    std::vector<std::string> messages;
    std::chrono::steady_clock::time_point start;
    int filled = 0;
    {
        std::lock_guard lock(m_mutex);
        // Asked every frame: the clock is read only once something came (in a browser each
        // read is a call out of the module).
        if (late_packages::arrivals() == m_arrivalsSeen) return;
        start = std::chrono::steady_clock::now();
        // Stored before the search, so an arrival counted while the loop runs still differs on the
        // next call and causes another pass.
        m_arrivalsSeen = late_packages::arrivals();
        for (auto& [name, entry] : m_entries) {
            if (!entry.pending) continue;
            std::string error;
            const std::filesystem::path found = findClip(m_folders, name, error);
            // Keeps waiting while a package is under way. A refused file sets `error` and is
            // settled as a failure now, as is a missing file once nothing more is coming.
            if (found.empty() && error.empty() && late_packages::anyPending()) continue;
            AudioClipRef clip;
            if (!found.empty()) {
                std::string why;
                clip = loadClipFile(found, name, why);
                if (!clip) error = "clip \"" + name + "\": " + why;
                if (clip) clip = withVariants(clip, name, error);
            } else if (error.empty()) {
                error = missingClip(name);
            }
            // Filled in place: the scenes hold this very clip.
            if (clip) {
                *entry.pending = *clip;
                ++filled;
            } else {
                messages.push_back(error);
                // Later lookups get null and the error. Whoever already holds the pending clip
                // keeps it, with no samples and no longer marked pending.
                entry.clip = nullptr;
            }
            entry.pending->pending = false;
            entry.pending.reset();
            entry.error = error;
            // The failure is reported below, so get() must not log it a second time.
            entry.logged = true;
        }
    }
    // Logged after the lock is released, so callers waiting for a clip do not also wait for the
    // log.
    for (const std::string& message : messages) log::error("audio: ", message);
    // Decoding them all takes one frame: how long is worth knowing.
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (filled > 0) log::info("audio: ", filled, " clips arrived, decoded in ", int(ms), " ms");
}

// Gathers the takes name.v2, name.v3 and so on. `error` must be empty on entry, because any text
// in it after a search counts as a failure. With no takes the clip comes back as it is, uncopied.
AudioClipRef AudioLibrary::withVariants(const AudioClipRef& clip, std::string_view name, std::string& error) const {
    std::shared_ptr<AudioClip> withTakes;
    for (int n = 2; n <= kMaxVariants; ++n) {
        const std::string variant = std::string(name) + ".v" + std::to_string(n);
        const std::filesystem::path file = findClip(m_folders, variant, error);
        if (!error.empty()) return nullptr;
        if (file.empty()) break;
        std::string why;
        // The take is given the base name, so a play of gun_shot.v2 still goes by "gun_shot".
        AudioClipRef take = loadClipFile(file, std::string(name), why);
        if (!take) {
            error = "clip \"" + std::string(name) + "\": variant " + file.filename().string() + ": " + why;
            return nullptr;
        }
        // The clip is const, so the list goes on a copy, made once when the first take is found.
        if (!withTakes) withTakes = std::make_shared<AudioClip>(*clip);
        withTakes->variants.push_back(std::move(take));
    }
    return withTakes ? withTakes : clip;
}

AudioClipRef AudioLibrary::load(std::string_view name, std::string& error) {
    std::lock_guard lock(m_mutex);
    Entry& entry = resolve(name);
    // `error` is left untouched on success. The failure is not marked as logged here, so a later
    // get() of the name still reports it.
    if (!entry.clip) error = entry.error;
    return entry.clip;
}

AudioClipRef AudioLibrary::get(std::string_view name) {
    std::string message;
    AudioClipRef clip;
    {
        std::lock_guard lock(m_mutex);
        Entry& entry = resolve(name);
        clip = entry.clip;
        if (!clip && !entry.logged) {
            // Marked under the lock, so of several threads asking for the same bad name one logs
            // it.
            entry.logged = true;
            message = entry.error;
        }
    }
    if (!message.empty()) log::error("audio: ", message);
    return clip;
}

void AudioLibrary::add(AudioClipRef clip) {
    if (!clip) return;
    std::lock_guard lock(m_mutex);
    // Replaces whatever the name had, a remembered failure included. Those who hold the earlier
    // clip keep that one.
    m_entries[clip->name] = Entry{clip, {}, false};
}

std::vector<std::string> AudioLibrary::names() const {
    std::set<std::string> names;
    std::lock_guard lock(m_mutex);
    for (const auto& folder : m_folders)
        for (const std::string& file : listFiles(folder, Listing::Recursive)) {
            std::filesystem::path path(file);
            const std::string ext = path.extension().string();
            if (std::find(std::begin(kExtensions), std::end(kExtensions), ext) == std::end(kExtensions)) continue;
            std::string name = path.replace_extension().generic_string();
            if (!isVariantName(name)) names.insert(std::move(name));
        }
    // Adds clips that have no file in the folders, such as those from add(); the set drops names
    // already found there.
    for (const auto& [name, entry] : m_entries)
        if (entry.clip) names.insert(name);
    return {names.begin(), names.end()};
}

std::size_t AudioLibrary::cachedCount() const {
    std::lock_guard lock(m_mutex);
    // Remembered failures are left out; a clip still pending is counted.
    return std::size_t(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) { return e.second.clip; }));
}

} // namespace engine
