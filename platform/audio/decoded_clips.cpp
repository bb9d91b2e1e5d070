/*
 * Holds decoded clips in one map behind one mutex, keyed by normalised path, between whoever puts
 * them and the load that takes them. prepare() stores a clip with its samples still zero and hands
 * back the pointer to fill. take() moves the clip out of the map, so a second take() for the same
 * file finds nothing.
 */
#include "platform/audio/decoded_clips.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace engine::decoded_clips {
namespace {

std::mutex g_mutex;
std::unordered_map<std::string, std::shared_ptr<AudioClip>> g_clips;

// One spelling per file: "/a/./b.ogg" and "/a/b.ogg" are the same clip.
std::string keyOf(const std::filesystem::path& file) { return file.lexically_normal().generic_string(); }

} // namespace

std::int16_t* prepare(const std::filesystem::path& file, int sampleRate, int channels, std::size_t samples) {
    // Interleaved samples must make whole frames: 7 samples in 2 channels leave a remainder of 1
    // and are refused.
    if (sampleRate <= 0 || (channels != 1 && channels != 2) || samples == 0 || samples % std::size_t(channels) != 0)
        return nullptr;
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = sampleRate;
    clip->channels = channels;
    clip->samples.resize(samples);
    // Read before the clip moves into the map; moving the shared_ptr does not move the samples.
    std::int16_t* room = clip->samples.data();
    std::lock_guard lock(g_mutex);
    g_clips[keyOf(file)] = std::move(clip);
    return room;
}

std::shared_ptr<AudioClip> take(const std::filesystem::path& file, std::string name) {
    std::shared_ptr<AudioClip> clip;
    {
        std::lock_guard lock(g_mutex);
        if (g_clips.empty()) return nullptr; // natively always: no key to build
        const auto it = g_clips.find(keyOf(file));
        if (it == g_clips.end()) return nullptr;
        clip = std::move(it->second);
        g_clips.erase(it);
    }
    clip->name = std::move(name);
    return clip;
}

std::size_t waiting() {
    std::lock_guard lock(g_mutex);
    return g_clips.size();
}

void clear() {
    std::lock_guard lock(g_mutex);
    g_clips.clear();
}

} // namespace engine::decoded_clips
