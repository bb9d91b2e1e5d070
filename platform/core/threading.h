#pragma once
// Whether this build can start threads. The web build is single-threaded, so that any web
// server can host it (a threaded one needs cross-origin isolation headers); std::thread
// throws there, and the engine's background work runs on the main thread instead.

namespace engine {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

} // namespace engine
