/*
 * Turns WAV or Ogg Vorbis bytes into clips of interleaved 16-bit samples, and writes such a clip
 * back out as WAV. `loadClipFile` uses an already decoded clip if there is one; otherwise it reads
 * the file and lets `decodeClip` choose a decoder by the leading bytes. A failed decode returns
 * null with the reason in `error`, to which `loadClipFile` adds the path.
 */
#include "platform/audio/clip_decoder.h"

#include "platform/audio/decoded_clips.h"
#include "platform/core/files.h"

#include <cstring>
#include <fstream>

// libstb carries the decoder itself; take the declarations only.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace engine {
namespace {

// Assembled byte by byte, so neither the host's byte order nor alignment matters. The top byte is
// widened to unsigned first, because shifting it as an int could reach the sign bit. The caller
// checks that four bytes exist.
std::uint32_t u32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
bool tagIs(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xfffe;

} // namespace

// Only the container is recognised here: an Ogg file with another codec inside passes this test
// and is refused by `decodeOgg`.
AudioClipRef decodeClip(std::string name, std::span<const std::uint8_t> bytes, std::string& error) {
    if (bytes.size() >= 4 && tagIs(bytes.data(), "RIFF")) return decodeWav(std::move(name), bytes, error);
    if (bytes.size() >= 4 && tagIs(bytes.data(), "OggS")) return decodeOgg(std::move(name), bytes, error);
    error = bytes.empty() ? "the file is empty" : "neither a WAV (RIFF) nor an Ogg file";
    return nullptr;
}

AudioClipRef decodeWav(std::string name, std::span<const std::uint8_t> bytes, std::string& error) {
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    // The size stored in the RIFF header is not consulted; the walk below is bounded by the bytes
    // really present.
    if (size < 12 || !tagIs(data, "RIFF") || !tagIs(data + 8, "WAVE")) {
        error = "not a WAV file (no RIFF/WAVE header)";
        return nullptr;
    }
    bool haveFormat = false;
    std::uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    std::uint32_t rate = 0;
    const std::uint8_t* samples = nullptr;
    std::size_t sampleBytes = 0;
    std::size_t at = 12;
    // Chunks may come in any order, so this loop only notes where things are and decoding waits
    // until it ends. Fewer than 8 trailing bytes cannot hold a chunk header and are ignored.
    while (at + 8 <= size) {
        const std::uint8_t* chunk = data + at;
        const std::uint32_t length = u32(chunk + 4);
        const std::size_t bodyAt = at + 8;
        // The loop condition ensures `bodyAt` is at most `size`, so this subtraction cannot wrap,
        // whereas adding a huge length to `bodyAt` could on a 32-bit build.
        if (length > size - bodyAt) {
            error = "truncated: the \"" + std::string(reinterpret_cast<const char*>(chunk), 4) + "\" chunk claims " +
                    std::to_string(length) + " bytes, " + std::to_string(size - bodyAt) + " are left";
            return nullptr;
        }
        if (tagIs(chunk, "fmt ")) {
            if (length < 16) {
                error = "the fmt chunk is too short";
                return nullptr;
            }
            format = u16(data + bodyAt);
            channels = u16(data + bodyAt + 2);
            rate = u32(data + bodyAt + 4);
            blockAlign = u16(data + bodyAt + 12);
            bits = u16(data + bodyAt + 14);
            // An extensible header keeps the real format code in the first two bytes of its
            // subformat field, 24 bytes into the chunk.
            if (format == kFormatExtensible && length >= 26) format = u16(data + bodyAt + 24);
            haveFormat = true;
        } else if (tagIs(chunk, "data")) {
            samples = data + bodyAt;
            sampleBytes = length;
        }
        // A 5-byte body at 20 puts the next chunk at 26. A missing final pad byte only moves `at`
        // past the end, which stops the loop.
        at = bodyAt + length + (length & 1); // chunks are padded to even sizes
    }
    if (!haveFormat) {
        error = "no fmt chunk";
        return nullptr;
    }
    if (format == kFormatFloat) {
        error = "32-bit float samples are not supported (8- or 16-bit PCM only)";
        return nullptr;
    }
    if (format != kFormatPcm) {
        error = "compressed WAV (format " + std::to_string(format) + ") is not supported (8- or 16-bit PCM only)";
        return nullptr;
    }
    if (bits != 8 && bits != 16) {
        error = std::to_string(bits) + "-bit samples are not supported (8- or 16-bit PCM only)";
        return nullptr;
    }
    if (channels != 1 && channels != 2) {
        error = std::to_string(channels) + " channels are not supported (mono or stereo only)";
        return nullptr;
    }
    if (rate < 1000 || rate > 192000) {
        error = "implausible sample rate " + std::to_string(rate);
        return nullptr;
    }
    // 16-bit stereo needs 2 * 16 / 8 = 4. Passing this also means the block size is not zero,
    // which the division below relies on.
    if (blockAlign != channels * bits / 8) {
        error = "the block size " + std::to_string(blockAlign) + " does not fit " + std::to_string(channels) +
                " channels of " + std::to_string(bits) + " bits";
        return nullptr;
    }
    // An empty data chunk still sets the pointer, so it is reported as "no samples" instead.
    if (!samples) {
        error = "no data chunk";
        return nullptr;
    }
    // An incomplete last frame is dropped: 10 bytes of 4-byte frames give 2.
    const std::size_t frames = sampleBytes / blockAlign;
    if (frames == 0) {
        error = "no samples";
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = int(rate);
    clip->channels = channels;
    clip->samples.resize(frames * channels);
    if (bits == 16) {
        // The cast reads the same 16 bits as signed, so 0xFFFF becomes -1.
        for (std::size_t i = 0; i < clip->samples.size(); ++i) clip->samples[i] = std::int16_t(u16(samples + 2 * i));
    } else {
        // 8-bit WAV is unsigned with its midpoint at 128.
        for (std::size_t i = 0; i < clip->samples.size(); ++i)
            clip->samples[i] = std::int16_t((int(samples[i]) - 128) * 256);
    }
    return clip;
}

AudioClipRef decodeOgg(std::string name, std::span<const std::uint8_t> bytes, std::string& error) {
    // The decoder takes its length as an int, so the limit is checked before the cast.
    if (bytes.size() > std::size_t(INT32_MAX)) {
        error = "the file is too large";
        return nullptr;
    }
    int code = 0;
    // The decoder reads from the caller's bytes as it goes, so they must stay valid until the
    // close. From here on, each way out has to close the handle.
    stb_vorbis* vorbis = stb_vorbis_open_memory(bytes.data(), int(bytes.size()), &code, nullptr);
    if (!vorbis) {
        error = "not a readable Ogg Vorbis stream (decoder error " + std::to_string(code) + ")";
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    if (info.channels != 1 && info.channels != 2) {
        stb_vorbis_close(vorbis);
        error = std::to_string(info.channels) + " channels are not supported (mono or stereo only)";
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = int(info.sample_rate);
    clip->channels = info.channels;
    std::vector<short> block(4096 * std::size_t(info.channels));
    for (;;) {
        // The last argument counts shorts across all channels, but the result counts frames per
        // channel. A stereo block of 8192 shorts holds up to 4096 frames, hence the multiplication
        // when copying.
        const int frames =
            stb_vorbis_get_samples_short_interleaved(vorbis, info.channels, block.data(), int(block.size()));
        if (frames <= 0) break;
        clip->samples.insert(clip->samples.end(), block.begin(), block.begin() + frames * info.channels);
    }
    // Read before closing, since the close frees the decoder. The code is used only when nothing
    // was decoded: a stream that stops partway keeps the samples it gave.
    const int lastError = stb_vorbis_get_error(vorbis);
    stb_vorbis_close(vorbis);
    if (clip->samples.empty()) {
        error = "the Ogg Vorbis stream holds no samples (decoder error " + std::to_string(lastError) + ")";
        return nullptr;
    }
    return clip;
}

AudioClipRef loadClipFile(const std::filesystem::path& path, std::string name, std::string& error) {
    // `name` is needed here and again for decoding, so it may be moved from only after this call.
    if (auto decoded = decoded_clips::take(path, name)) return decoded;
    std::string why;
    const auto bytes = readBinaryFile(path, FileKind::AudioClip, why);
    if (!bytes) {
        error = path.string() + ": " + why;
        return nullptr;
    }
    AudioClipRef clip = decodeClip(std::move(name), *bytes, why);
    if (!clip) error = path.string() + ": " + why;
    return clip;
}

// Always writes 16-bit PCM behind a 44-byte header. `decodeWav` reads the same samples back,
// though a clip that came from an 8-bit file grows to two bytes a sample.
std::vector<std::uint8_t> encodeWav(const AudioClip& clip) {
    std::vector<std::uint8_t> out;
    const auto dataBytes = std::uint32_t(clip.samples.size() * 2);
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own tag and size field, so 44 - 8 = 36 header bytes count. One
    // second of mono at 48000 Hz has 96000 data bytes and stores 96036.
    put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, kFormatPcm);
    put16(out, std::uint16_t(clip.channels));
    put32(out, std::uint32_t(clip.sampleRate));
    // Bytes per second, followed by bytes per frame: 192000 and 4 for stereo at 48000 Hz.
    put32(out, std::uint32_t(clip.sampleRate * clip.channels * 2));
    put16(out, std::uint16_t(clip.channels * 2));
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataBytes);
    // Two bytes a sample keep the data chunk even, so no pad byte is needed.
    for (std::int16_t s : clip.samples) put16(out, std::uint16_t(s));
    return out;
}

} // namespace engine
