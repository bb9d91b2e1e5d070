#pragma once
// Decoding sound files into clips: WAV (PCM, 8 or 16 bits, mono or stereo) and Ogg Vorbis
// (mono or stereo). The format is told by the file's first bytes, not by its name. Safe on any
// thread.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/audio/audio_clip.h"

namespace engine {

// Null and `error` set (without the file name) when the bytes are not a clip we can play.
AudioClipRef decodeClip(std::string name, std::span<const std::uint8_t> bytes, std::string& error);
AudioClipRef decodeWav(std::string name, std::span<const std::uint8_t> bytes, std::string& error);
AudioClipRef decodeOgg(std::string name, std::span<const std::uint8_t> bytes, std::string& error);

// Reads and decodes a file (or takes what was decoded from it already, see decoded_clips.h);
// `error` names the file.
AudioClipRef loadClipFile(const std::filesystem::path& path, std::string name, std::string& error);

// 16-bit PCM WAV bytes of a clip (the sound generator and tests write clips with it).
std::vector<std::uint8_t> encodeWav(const AudioClip& clip);

} // namespace engine
