#pragma once
// Clips decoded before anyone asks for them, kept by the file they came from. The browser
// decodes a late package's Ogg Vorbis files as the package arrives, on its own decoding thread
// (web/page.js), and hands the samples here; loading that file then takes them instead of
// decoding it again. Natively nothing is put here. Safe on any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/audio/audio_clip.h"

namespace engine::decoded_clips {

// Room for `samples` interleaved 16-bit samples of the clip in `file`, for the caller to fill
// before anything loads that file; null when the shape cannot be a clip (no room is kept then).
// A clip put again for the same file replaces the first.
std::int16_t* prepare(const std::filesystem::path& file, int sampleRate, int channels, std::size_t samples);
// The clip decoded from `file`, taken out (a later load decodes the file itself), named
// `name`; null when there is none.
std::shared_ptr<AudioClip> take(const std::filesystem::path& file, std::string name);
// Clips put and not yet taken.
std::size_t waiting();
// Drops every clip put and not taken.
void clear();

} // namespace engine::decoded_clips
