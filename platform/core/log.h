#pragma once
// The runtime log: one line per message on stderr, prefixed with the game time. Tests swap the
// sink to read what was written. Safe to call from the background loading thread.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace engine::log {

enum class Level { Debug, Info, Warning, Error };

using Sink = std::function<void(Level, std::string_view line)>;

void write(Level level, std::string_view message);
// Replaces the sink; an empty sink restores stderr. Returns the previous sink.
Sink setSink(Sink sink);
// Messages below this level are dropped (Info by default; LAB_LOG=debug lowers it).
void setMinimumLevel(Level level);

template <class... Args>
std::string concat(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

template <class... Args>
void debug(const Args&... args) { write(Level::Debug, concat(args...)); }
template <class... Args>
void info(const Args&... args) { write(Level::Info, concat(args...)); }
template <class... Args>
void warning(const Args&... args) { write(Level::Warning, concat(args...)); }
template <class... Args>
void error(const Args&... args) { write(Level::Error, concat(args...)); }

} // namespace engine::log
