#pragma once
// The names keys go by in input events and scripts: the keyboard's own names ("W", "Escape",
// "Left Shift"), compared without regard to case.

#include <span>
#include <string_view>

namespace engine {

std::span<const std::string_view> keyNames();
bool isKeyName(std::string_view name);

} // namespace engine
