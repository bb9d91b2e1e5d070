/*
 * Sends log messages and trace lines to replaceable sinks, with one mutex serialising sink calls
 * and swaps. Log messages go to stderr when no sink is set, while trace lines are dropped. Both
 * are stamped from g_clock, which moves only when setClock is called.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace engine {
namespace {

// Not recursive and held while a sink runs, so a sink must not log, emit or replace a sink itself.
std::mutex g_mutex;
log::Sink g_logSink;
trace::Sink g_traceSink;
std::atomic<bool> g_traceOn{false};
std::atomic<double> g_clock{0.0};

// Read once, at static initialisation; an unset or unrecognised value gives Info.
log::Level initialMinimum() {
    const char* env = std::getenv("LAB_LOG");
    if (env && std::string_view(env) == "debug") return log::Level::Debug;
    if (env && std::string_view(env) == "error") return log::Level::Error;
    return log::Level::Info;
}
std::atomic<log::Level> g_minimum{initialMinimum()};

const char* levelName(log::Level level) {
    switch (level) {
    case log::Level::Debug: return "debug";
    case log::Level::Info: return "info";
    case log::Level::Warning: return "warning";
    case log::Level::Error: return "error";
    }
    return "?";
}

} // namespace

void log::write(Level level, std::string_view message) {
    if (level < g_minimum.load()) return;
    std::lock_guard lock(g_mutex);
    if (g_logSink) {
        g_logSink(level, message);
        return;
    }
    std::fprintf(stderr, "[%8.3f] %s: %.*s\n", g_clock.load(), levelName(level), int(message.size()),
                 message.data());
}

// Swapping hands the previous sink back, so a caller can restore it later.
log::Sink log::setSink(Sink sink) {
    std::lock_guard lock(g_mutex);
    std::swap(sink, g_logSink);
    return sink;
}

void log::setMinimumLevel(Level level) { g_minimum = level; }

bool trace::enabled() { return g_traceOn.load(std::memory_order_relaxed); }

trace::Sink trace::setSink(Sink sink) {
    std::lock_guard lock(g_mutex);
    std::swap(sink, g_traceSink);
    g_traceOn = static_cast<bool>(g_traceSink);
    return sink;
}

// At clock 12.5, event "hold.on" with details "ad" becomes "t=12.500 hold.on ad"; empty details
// leave no trailing space.
void trace::emit(std::string_view event, std::string_view details) {
    if (!enabled()) return;
    char time[32];
    std::snprintf(time, sizeof time, "t=%.3f ", g_clock.load());
    std::string line = time;
    line += event;
    if (!details.empty()) {
        line += ' ';
        line += details;
    }
    std::lock_guard lock(g_mutex);
    // Tested again under the lock, since the sink may have been removed after the unlocked check.
    if (g_traceSink) g_traceSink(line);
}

void trace::setClock(double gameTime) { g_clock = gameTime; }
double trace::clock() { return g_clock.load(); }

// Escaping line breaks keeps a quoted text on one trace line; other bytes pass through unchanged.
std::string trace::quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    out += '"';
    return out;
}

} // namespace engine
