// The desktop's driver: a process with a window of its own (or none), a loop that runs until
// the game quits, and settings in the user's preference folder.
#include "platform/app/platform_driver.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/services/application.h"
#include "platform/core/log.h"

namespace engine::driver {

void printTraceLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // A run that hangs or is killed keeps its trace up to its last scene change or ending step:
    // stdout into a pipe or file is otherwise flushed only at exit.
    const std::size_t event = line.find(' ') + 1;
    if (event != 0 && (line.substr(event).starts_with("scene.") || line.substr(event).starts_with("app.")))
        std::fflush(stdout);
}

bool mayHaveDisplay() {
#if defined(__linux__)
    // With neither an X nor a Wayland display (and no driver asked for) there is nothing to
    // show a window on; asking SDL would only have it probe, and complain, first.
    const auto unset = [](const char* name) {
        const char* v = std::getenv(name);
        return !v || !*v;
    };
    if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("SDL_VIDEODRIVER")) {
        std::fprintf(stderr, "lab: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); running headless\n");
        return false;
    }
#endif
    return true;
}

std::uint32_t windowFlags(const WindowSpec& spec) {
    return SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI |
           (spec.hidden ? SDL_WINDOW_HIDDEN : (SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE));
}

bool setsSwapInterval() { return true; }

// The folders found at start (platform/app/data_folders.h) are host folders, read where they lie.
void mountData(AppRun& run, const EngineConfig& config, const std::filesystem::path& deploymentFile) {
    for (const auto& folder : {config.contentDir, config.generatedDir, deploymentFile.parent_path()})
        run.mountFolder(folder, folder);
}

void drawableSize(SDL_Window* window, int& width, int& height) { SDL_GL_GetDrawableSize(window, &width, &height); }

void windowSize(SDL_Window* window, int& width, int& height) { SDL_GetWindowSize(window, &width, &height); }

InputDevices detectInputDevices() {
    constexpr auto yes = DevicePresence::Present, no = DevicePresence::Absent;
    return {SDL_GetNumTouchDevices() > 0 ? yes : no, yes};
}

bool pointerMayLock() { return true; }

bool vibrateWithoutMotor(float, std::uint32_t) { return false; }

std::unique_ptr<preferences::Store> preferenceStore() {
    if (const char* dir = std::getenv("LAB_PREFS_DIR"); dir && *dir)
        return std::make_unique<preferences::FolderStore>(dir);
    char* path = SDL_GetPrefPath("Lab", "lab");
    if (!path) {
        log::warning("settings: no preference folder (", SDL_GetError(), "); they last for this run only");
        return nullptr;
    }
    auto store = std::make_unique<preferences::FolderStore>(path);
    SDL_free(path);
    return store;
}

int runHeadless(std::unique_ptr<AppRun> run) {
    runHeadlessFrames(*run->world, run->options, run->work);
    return run->finish(app::exitCode());
}

int runWindowed(std::unique_ptr<AppRun> run) {
    while (run->step()) {
    }
    return run->finish(app::exitCode());
}

bool hostPacesFrames() { return false; }

int runEnded(int code) { return code; }

} // namespace engine::driver
