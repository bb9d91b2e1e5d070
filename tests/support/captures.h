#pragma once
// Collects what the runtime log and the trace print while a test runs.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace testing_support {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return m_lines; }
    // Lines of level Error.
    std::vector<std::string> errors() const;
    bool contains(std::string_view text) const;
    std::string joined() const;
    void clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
    std::vector<engine::log::Level> m_levels;
    engine::log::Sink m_previous;
};

class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    const std::vector<std::string>& lines() const { return m_lines; }
    // Lines whose event (the word after the time) is `event`.
    std::vector<std::string> events(std::string_view event) const;
    // Game time of the first line containing `text`, or -1.
    double timeOf(std::string_view text) const;
    bool contains(std::string_view text) const;
    std::string joined() const;
    void clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
    engine::trace::Sink m_previous;
};

} // namespace testing_support
