/*
 * Swaps the log's or the trace's sink for one that stores lines in memory, so a test can search
 * what was printed while the capture lived. The destructor puts the earlier sink back, so captures
 * of the same kind must end in the reverse order of their creation, as locals do. The queries scan
 * the stored lines from first to last.
 */
#include "tests/support/captures.h"

#include <cstdlib>

namespace testing_support {

LogCapture::LogCapture() {
    // The sink keeps `this`, so a capture must stay at its address while installed. Lines are not
    // passed on to the earlier sink.
    m_previous = engine::log::setSink([this](engine::log::Level level, std::string_view line) {
        m_lines.emplace_back(line);
        m_levels.push_back(level);
    });
}

LogCapture::~LogCapture() { engine::log::setSink(std::move(m_previous)); }

std::vector<std::string> LogCapture::errors() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_levels[i] == engine::log::Level::Error) out.push_back(m_lines[i]);
    return out;
}

bool LogCapture::contains(std::string_view text) const {
    for (const auto& l : m_lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

std::string LogCapture::joined() const {
    std::string out;
    for (const auto& l : m_lines) out += l + "\n";
    return out;
}

TraceCapture::TraceCapture() {
    m_previous = engine::trace::setSink([this](std::string_view line) { m_lines.emplace_back(line); });
}

TraceCapture::~TraceCapture() { engine::trace::setSink(std::move(m_previous)); }

std::vector<std::string> TraceCapture::events(std::string_view event) const {
    std::vector<std::string> out;
    for (const auto& l : m_lines) {
        // In "t=1.5 scene.loaded Lab" the event starts after the first space. It must be followed
        // by a space or the line's end, so "scene.load" does not match "scene.loaded".
        const auto space = l.find(' ');
        if (space == std::string::npos) continue;
        const std::string_view rest = std::string_view(l).substr(space + 1);
        if (rest.substr(0, event.size()) == event && (rest.size() == event.size() || rest[event.size()] == ' '))
            out.push_back(l);
    }
    return out;
}

double TraceCapture::timeOf(std::string_view text) const {
    // atof reads from behind "t=" and stops at the space after the number.
    for (const auto& l : m_lines)
        if (l.find(text) != std::string::npos && l.rfind("t=", 0) == 0) return std::atof(l.c_str() + 2);
    return -1;
}

bool TraceCapture::contains(std::string_view text) const { return timeOf(text) >= 0; }

std::string TraceCapture::joined() const {
    std::string out;
    for (const auto& l : m_lines) out += l + "\n";
    return out;
}

} // namespace testing_support
