#pragma once
// Application services the game may call: quit and open a web page. The running app installs
// the real implementation; headless runs record the request in the trace and open nothing.

#include <functional>
#include <string>
#include <string_view>

namespace engine::app {

// Ends the main loop after the current frame; the program exits with `exitCode`.
void quit(int exitCode = 0);
bool quitRequested();
int exitCode();
void clearQuit();
// Opens `url` in the system's browser; anything but an http(s) URL with a host is refused with
// a log line (see web_url.h).
void openUrl(std::string_view url);

// The platform's way of opening a page (none when headless).
void setUrlOpener(std::function<void(std::string_view)> opener);

} // namespace engine::app
