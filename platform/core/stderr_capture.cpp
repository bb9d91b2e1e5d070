/*
 * Redirects the stderr descriptor into a temporary file and later restores it from a duplicate. A
 * null m_file means no capture is running, so the destructor can call finish again harmlessly.
 */
#include "platform/core/stderr_capture.h"

#include <unistd.h>

namespace engine {

StderrCapture::StderrCapture() {
    std::fflush(stderr);
    m_file = std::tmpfile();
    if (!m_file) return;
    m_saved = dup(STDERR_FILENO);
    if (m_saved < 0 || dup2(fileno(m_file), STDERR_FILENO) < 0) {
        if (m_saved >= 0) close(m_saved);
        m_saved = -1;
        std::fclose(m_file);
        m_file = nullptr;
    }
}

StderrCapture::~StderrCapture() { finish(); }

std::string StderrCapture::finish() {
    if (!m_file) return {};
    // Flushed before the descriptor is switched back, so buffered text still lands in the file.
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    m_saved = -1;
    std::string text;
    std::rewind(m_file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;) text.append(buffer, n);
    std::fclose(m_file);
    m_file = nullptr;
    return text;
}

} // namespace engine
