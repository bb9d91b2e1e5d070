/*
 * Writes what a headless run would sound like to a file. openMixFile() sets up the chain,
 * renderMixFile() pulls sound for the time that passed, and finishMixFile() closes the file and
 * reports whether it was written whole.
 */
#include "platform/audio/audio_system.h"

#include "platform/audio/openal_backend.h"
#include "platform/audio/recording_backend.h"
#include "platform/core/log.h"

// --audio-out: the recording back end mirrors every voice onto a loopback device, whose mix goes
// through the master limiter into a WAV file, one frame's worth of sound per frame.
namespace engine {

void AudioSystem::openMixFile(const std::filesystem::path& file) {
    auto* recorder = dynamic_cast<RecordingBackend*>(m_backend.get());
    if (!recorder) {
        log::error("audio: --audio-out needs a headless run; ", file.string(), " is not written");
        return;
    }
    std::string error;
    auto loopback = OpenAlBackend::openLoopback(kMixFileRate, error);
    if (!loopback) {
        log::error("audio: ", file.string(), " is not written: ", error);
        return;
    }
    if (!m_mixFile.open(file, kMixFileRate, error)) {
        log::error("audio: ", error);
        return;
    }
    m_mixPath = file;
    m_mixRenderer = loopback.get();
    // Attached last, so a failure above leaves the recorder without a mirror. Ownership moves to
    // the recorder; m_mixRenderer is a plain pointer that must not outlive it.
    recorder->setMirror(std::move(loopback));
}

void AudioSystem::renderMixFile(float seconds) {
    if (!m_mixRenderer || !m_mixFile.isOpen() || seconds <= 0) return;
    // The fraction of a frame is carried over so that rounding does not shorten the file: with
    // 735.5 frames owed, 735 are rendered and 0.5 waits for the next call.
    m_mixOwed += double(seconds) * kMixFileRate;
    const int frames = int(m_mixOwed);
    m_mixOwed -= frames;
    m_mixBlock.resize(std::size_t(frames) * 2);
    m_mixRenderer->renderOutput(m_mixBlock.data(), frames);
    m_mixFile.write(m_mixBlock.data(), frames);
}

bool AudioSystem::finishMixFile() {
    // No open file counts as success, so a run without a mix file does not fail here.
    if (!m_mixFile.isOpen()) return true;
    const std::int64_t frames = m_mixFile.framesWritten();
    if (!m_mixFile.close()) {
        log::error("audio: ", m_mixPath.string(), ": the disk refused part of the mix");
        return false;
    }
    log::info("audio: wrote ", double(frames) / kMixFileRate, " s of the mix to ", m_mixPath.string());
    return true;
}

} // namespace engine
