#pragma once
// AudioLibrary: finds clips by name in the content sound folders and keeps them once decoded.
// A clip's name is its file name without the extension ("door_open" is door_open.wav or
// door_open.ogg); a name may go into subfolders ("steps/concrete_1"). Folders are searched in
// order, the first hit wins. Safe from the loading thread: scene fields decode their clips
// while the scene is being built. Variant files (gun_shot.v2.wav, gun_shot.v3.wav ...) load with
// their clip, as its other takes. While a package of content is still on its way (see
// late_packages.h), a name with no file yet gives a pending clip, filled in once the file comes.

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace engine {

class AudioLibrary {
public:
    explicit AudioLibrary(std::vector<std::filesystem::path> folders = {});

    void setFolders(std::vector<std::filesystem::path> folders);
    std::vector<std::filesystem::path> folders() const;

    // The clip, decoded on first use; null with `error` set when it is missing or unreadable.
    // A failure is remembered: the file is not read again.
    AudioClipRef load(std::string_view name, std::string& error);
    // The same for callers with no error path of their own: a failure is logged once per name.
    AudioClipRef get(std::string_view name);
    // Adds a clip made in code under its own name (it hides a file of that name).
    void add(AudioClipRef clip);
    // Names of every clip file in the folders, sorted, without duplicates (variants not apart).
    std::vector<std::string> names() const;
    // Decoded clips held now.
    std::size_t cachedCount() const;
    // Fills in the pending clips whose files have come since the last call; once nothing is on
    // its way, a clip still without a file is an error, logged. Cheap when nothing came.
    void fillArrivedClips();

private:
    struct Entry {
        AudioClipRef clip;
        std::string error;
        bool logged = false;
        std::shared_ptr<AudioClip> pending; // the clip handed out before its file came
    };
    Entry& resolve(std::string_view name);
    AudioClipRef withVariants(const AudioClipRef& clip, std::string_view name, std::string& error) const;
    std::string missingClip(std::string_view name) const;

    mutable std::mutex m_mutex;
    std::vector<std::filesystem::path> m_folders;
    std::unordered_map<std::string, Entry> m_entries;
    unsigned m_arrivalsSeen = 0;
};

} // namespace engine
