#pragma once
// What each platform does its own way. Every platform has one driver file that answers all of
// it (desktop_main.cpp, web_main.cpp); CMake compiles the one of the platform being built, so
// a new platform is a driver file, a toolchain file and a script that builds its libraries.
// Nothing else in the engine asks the compiler which platform it is on (platform/compat aside).

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/app/app_run.h"
#include "platform/engine/engine_setup.h"
#include "platform/core/preferences.h"
#include "platform/input/input_devices.h"

struct SDL_Window;

namespace engine::driver {

// Opening a window.
// False, having said on stderr why the run goes on headless, when the platform can tell
// without asking SDL that nothing could show a window.
bool mayHaveDisplay();
// SDL_CreateWindow's flags for a window of `spec`, fullscreen apart.
std::uint32_t windowFlags(const WindowSpec& spec);
// Whether a swap interval is the platform's to set: a browser's animation frame is its vsync.
bool setsSwapInterval();
// Pixels of the GL surface, and the window's size in SDL's coordinates.
void drawableSize(SDL_Window* window, int& width, int& height);
void windowSize(SDL_Window* window, int& width, int& height);

// Input.
InputDevices detectInputDevices();
// Whether the pointer may be locked when the game asks (a touch screen's browser refuses).
bool pointerMayLock();
// A vibration of `ms` milliseconds by the platform's own means, for when SDL reaches no motor;
// false when there are none.
bool vibrateWithoutMotor(float strength, std::uint32_t ms);

// Where content lives: puts the folders `config` reads from (and the deployment file's) on
// the file layer, where this platform keeps them.
void mountData(AppRun& run, const EngineConfig& config, const std::filesystem::path& deploymentFile);
// Where a windowed run without --prefs keeps the settings (null: nowhere, for this run only).
std::unique_ptr<preferences::Store> preferenceStore();

// Where --trace rows go, one row a call.
void printTraceLine(std::string_view line);

// Running the loop. Each takes a run whose boot scene is loaded and plays it to the end. The
// result is the exit code, or the call never returns where the host's frames drive the run
// (the driver then ends the run itself, as runEnded() says).
int runHeadless(std::unique_ptr<AppRun> run);
// `run` has its window, lifecycle and loop; the driver adds what its host needs of them.
int runWindowed(std::unique_ptr<AppRun> run);
// Whether the host calls the frames (the loop must not wait for events or time itself), and
// hears first of a stop: on its own thread, where the loop may be told of it.
bool hostPacesFrames();

// What EXIT does: a run that has ended, with its exit code, whether it played or stopped before
// its loop began (--help, a bad command line, a boot scene that cannot load). A process ends
// with the code; a page hears of it.
int runEnded(int code);

} // namespace engine::driver
