#pragma once
// Content that arrives after the start: the web build fetches the level's data while the title
// runs. The platform names each package it is still fetching and says when it is in; the game
// waits for one before it reads what the package holds. Natively nothing is ever on its way.
// Main thread only.

#include <string>
#include <string_view>

namespace engine::late_packages {

// The package is on its way (its files are not there yet).
void expect(std::string_view package);
// The package's files are there; traces `content.arrived <package>`.
void arrived(std::string_view package);
// The package was expected and has not arrived.
bool pending(std::string_view package);

} // namespace engine::late_packages
