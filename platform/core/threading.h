#pragma once
// Whether this build can start threads. Where it cannot (the web build), std::thread throws,
// and the engine's background work runs on the main thread instead.

#include "platform/compat/platform_traits.h"

namespace engine {

inline constexpr bool kThreadsAvailable = compat::kThreadsAvailable;

} // namespace engine
