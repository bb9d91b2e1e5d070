#pragma once
// The trace: a time line of observable changes, one line each, `t=12.000 <event> <details>`.
// Off unless a sink is set (`--trace` sets one that prints to stdout). docs/trace.md lists the
// events; tests and the autoplay time line read them, so keep their wording stable.

#include <functional>
#include <string>
#include <string_view>

namespace engine::trace {

using Sink = std::function<void(std::string_view line)>;

bool enabled();
// Replaces the sink (empty switches tracing off); returns the previous one.
Sink setSink(Sink sink);
void emit(std::string_view event, std::string_view details = {});

// The game time that log and trace lines carry; the world sets it at the start of each frame.
void setClock(double gameTime);
double clock();

// Quotes a text for a trace line: "..." with \t, \r, \n and \" escaped, other UTF-8 kept.
std::string quoted(std::string_view text);

} // namespace engine::trace
