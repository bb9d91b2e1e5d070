/*
 * Streams stereo float frames to a WAV file. open() writes a header for zero frames to hold its
 * place, write() appends and counts frames, and close() goes back to write the header again with
 * the final sizes. A failed write is remembered and reported by close().
 */
#include "platform/audio/wav_writer.h"

#include <cerrno>
#include <cstring>

namespace engine {
namespace {

// Lowest byte first, as WAV requires, whatever the machine's order: 18 becomes 12 00 00 00 in hex.
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 4;

} // namespace

WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const std::filesystem::path& file, int sampleRate, std::string& error) {
    close();
    m_file = std::fopen(file.string().c_str(), "wb");
    if (!m_file) {
        error = file.string() + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    m_rate = sampleRate;
    m_frames = 0;
    m_failed = false;
    header();
    return true;
}

void WavWriter::header() {
    // A float file needs the fact chunk; sizes past 4 GB do not fit and are left at the maximum.
    const std::uint64_t data = std::uint64_t(m_frames) * kBytesPerFrame;
    // The cap leaves room for the 50 added below, so the RIFF size can't wrap round.
    const std::uint32_t dataSize = data > 0xffffff00u ? 0xffffff00u : std::uint32_t(data);
    unsigned char h[58] = {};
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 58 of header less 8 is 50.
    put32(h + 4, 50 + dataSize);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 18);
    put16(h + 20, 3); // IEEE float
    put16(h + 22, kChannels);
    put32(h + 24, std::uint32_t(m_rate));
    put32(h + 28, std::uint32_t(m_rate * kBytesPerFrame));
    put16(h + 32, kBytesPerFrame);
    put16(h + 34, 32);
    put16(h + 36, 0);
    std::memcpy(h + 38, "fact", 4);
    put32(h + 42, 4);
    put32(h + 46, std::uint32_t(m_frames));
    std::memcpy(h + 50, "data", 4);
    put32(h + 54, dataSize);
    if (std::fwrite(h, 1, sizeof h, m_file) != sizeof h) m_failed = true;
}

void WavWriter::write(const float* frames, int count) {
    if (!m_file || count <= 0) return;
    // The file is little-endian float, as every machine the game builds on stores it.
    if (std::fwrite(frames, kBytesPerFrame, std::size_t(count), m_file) != std::size_t(count)) m_failed = true;
    m_frames += count;
}

bool WavWriter::close() {
    // With no file open this repeats the last result, so the destructor may follow an explicit
    // close.
    if (!m_file) return !m_failed;
    if (std::fseek(m_file, 0, SEEK_SET) == 0)
        header();
    else
        m_failed = true;
    // Buffered data may only reach the disk here, so a full disk can first show up now.
    if (std::fclose(m_file) != 0) m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

} // namespace engine
