#pragma once
// Which URLs the game hands to the system's browser: only an absolute http: or https: URL with a
// host. Anything else (file:, javascript:, a path, an option such as "--help") could run or show
// something on the player's machine, and content can bind any button to the page opener.

#include <string>
#include <string_view>

namespace engine::app {

// "" when `url` may be opened; otherwise why not ("is not an http: or https: URL").
std::string webUrlRefusal(std::string_view url);

} // namespace engine::app
