#pragma once
// WavWriter: stereo 32-bit float WAV, written as the frames come (the mix of a whole chapter
// does not wait in memory). The header's sizes are filled in when the file is closed.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace engine {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False and `error` set (naming the file) when it cannot be written.
    bool open(const std::filesystem::path& file, int sampleRate, std::string& error);
    void write(const float* frames, int count); // interleaved left, right
    // Completes the header; false when the disk refused some of it.
    bool close();
    bool isOpen() const { return m_file != nullptr; }
    std::int64_t framesWritten() const { return m_frames; }

private:
    void header();
    std::FILE* m_file = nullptr;
    int m_rate = 0;
    std::int64_t m_frames = 0;
    bool m_failed = false;
};

} // namespace engine
