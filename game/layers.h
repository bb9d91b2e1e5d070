#pragma once
// The layers the game's scene data puts its actors on (an object's `layer`), for query masks.
// Everything else of the level lies on 0; trigger volumes and pickups on 2.

#include <cstdint>

namespace game {

inline constexpr int kPlayerLayer = 8;
inline constexpr int kMutantLayer = 9;

inline constexpr std::uint32_t layerBit(int layer) { return 1u << layer; }

} // namespace game
