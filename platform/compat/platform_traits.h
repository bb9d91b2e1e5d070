#pragma once
// What the engine's portable code must know of the platform it is built for, answered once
// here so that nothing outside the platform drivers (platform/app/*_main.cpp) and this folder
// asks the compiler which platform it is.

namespace engine::compat {

#if defined(__EMSCRIPTEN__)
// The web build is single-threaded, so that any web server can host it (a threaded one needs
// cross-origin isolation headers); std::thread throws there.
#if defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = true;
#else
inline constexpr bool kThreadsAvailable = false;
#endif
// The browser's OpenAL plays through the page's Web Audio and has no loopback device for SDL's
// audio to pull from; the page routes its output through the master limiter itself.
inline constexpr bool kAudioThroughSdl = false;
// It has no EFX either: its filters and rooms are WebAudio nodes put into the graph it builds
// per source (platform/audio/web_effects.h).
inline constexpr bool kBrowserAudioGraph = true;
#else
inline constexpr bool kThreadsAvailable = true;
inline constexpr bool kAudioThroughSdl = true;
inline constexpr bool kBrowserAudioGraph = false;
#endif

} // namespace engine::compat
