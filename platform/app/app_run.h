#pragma once
// Everything one run holds, and the frames every platform runs the same way. The platform's
// driver (platform_driver.h) decides who calls the frames: a plain loop, or a browser's
// animation frames long after the run's start has returned.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/app/app_lifecycle.h"
#include "platform/engine/command_line.h"
#include "platform/app/offscreen_gl.h"
#include "platform/app/sdl_rumble.h"
#include "platform/app/sdl_video.h"
#include "platform/app/stop_signals.h"
#include "platform/app/windowed_loop.h"
#include "platform/core/files.h"
#include "platform/core/world.h"
#include "platform/input/input_recorder.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/render_scene.h"

namespace engine {

// A window, its context and its renderer: everything a windowed run draws with.
struct WindowedPlatform {
    std::unique_ptr<SdlVideo> video;
    std::unique_ptr<GlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
};

// Seconds of a steady clock, for the frame-work figures of --stats.
double steadySeconds();

// Wall time spent in the game's frames, drawing apart, for --stats.
struct FrameWork {
    std::uint64_t frames = 0;
    double seconds = 0;
    double soundSince = -1; // --sound: the wall time the run's first frame was due
    void report(const char* where) const;
};

// Headless frames until the run is over or, with a time limit, until that much wall time has
// passed (a browser's slice); true once the run is over. Over: the game quit, --seconds went
// by, SIGINT or SIGTERM came (StopSignals), or, with neither --seconds nor --autoplay, the input
// script played its last command.
bool runHeadlessFrames(World& world, const AppOptions& options, FrameWork& work, double limitSeconds = -1);

// On the heap: in a browser the run outlives the stack frame that started it. Members go in
// the reverse order of their declaration: the loop first, the window last.
struct AppRun {
    AppOptions options;
    std::optional<WindowedPlatform> windowed;
    std::unique_ptr<OffscreenGl> offscreen;
    InputRecorder recorder; // outlives the world that writes to it
    std::unique_ptr<World> world;
    RenderScene* renderer = nullptr;
    std::unique_ptr<AppLifecycle> lifecycle;
    std::unique_ptr<WindowedLoop> loop;
    std::optional<SdlRumble> rumble; // windowed runs only
    FrameWork work;
    std::vector<std::filesystem::path> mounts; // taken off the file layer when the run ends
    std::unique_ptr<StopSignals> stopSignals;  // headless runs; given back first

    // Puts a host folder on the file layer at `at` for as long as the run lasts.
    void mountFolder(const std::filesystem::path& at, const std::filesystem::path& folder);
    // The same for any source (a packaged folder, say).
    void mountSource(const std::filesystem::path& at, std::shared_ptr<FileSource> source);
    // One frame of the windowed loop, its frame work measured; false once the run is over.
    bool step();
    // Ends the run: what it drew is reported, the world goes before the window's context.
    int finish(int code);
};

} // namespace engine
