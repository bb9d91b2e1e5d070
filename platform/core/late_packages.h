#pragma once
// Content that arrives after the start: the web build fetches the level's data while the title
// runs. The platform names each package it is still fetching and says when it is in; the game
// waits for one before it reads what the package holds. Natively nothing is ever on its way.
// Changed on the main thread only (natively never: readers on other threads see a set that
// does not change).

#include <string>
#include <string_view>

namespace engine::late_packages {

// The package is on its way (its files are not there yet).
void expect(std::string_view package);
// The package's files are there; traces `content.arrived <package>`.
void arrived(std::string_view package);
// The package was expected and has not arrived.
bool pending(std::string_view package);
// Some package is still on its way.
bool anyPending();
// How many packages have arrived so far: a reader that waits on several looks again when it grows.
unsigned arrivals();

} // namespace engine::late_packages
