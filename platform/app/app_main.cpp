#include "platform/app/app_main.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/app/app_run.h"
#include "platform/services/application.h"
#include "platform/engine/command_line.h"
#include "platform/app/data_folders.h"
#include "platform/services/deployment.h"
#include "platform/app/driver_startup.h"
#include "platform/engine/engine_setup.h"
#include "platform/app/platform_driver.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/preferences.h"
#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/core/trace.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"

namespace engine {
namespace {

// Opens the window, or says in one line why the run goes on headless.
std::optional<WindowedPlatform> openWindow(const AppOptions& options) {
    WindowedPlatform p;
    std::string why;
    if (!driver::mayHaveDisplay()) return std::nullopt;
    p.video = SdlVideo::start(false, why);
    if (!p.video) {
        std::fprintf(stderr, "lab: no display (%s); running headless\n", why.c_str());
        return std::nullopt;
    }
    if (!p.video->hasDisplay()) {
        std::fprintf(stderr, "lab: no display (SDL found only its \"%s\" video driver); running headless\n",
                     p.video->driver().c_str());
        return std::nullopt;
    }
    WindowSpec spec;
    spec.width = options.width;
    spec.height = options.height;
    spec.fullscreen = options.fullscreen;
    p.window = GlWindow::create(spec, why);
    if (!p.window) {
        std::fprintf(stderr, "lab: cannot create a window (%s); running headless\n", why.c_str());
        return std::nullopt;
    }
    try {
        p.renderer = std::make_unique<GlRenderer>();
        DriverStartup startup;
        p.renderer->warmUp();
        p.renderer->prebuildMeshPrograms();
    } catch (const RenderError& e) {
        std::fprintf(stderr, "lab: cannot draw in the window (%s); running headless\n", e.what());
        return std::nullopt;
    }
    log::info("window ", options.width, "x", options.height, " with ", p.renderer->description(),
              p.window->vsync() ? ", vsync" : ", no vsync");
    return p;
}

void openUrlInPlatform(std::string_view url) {
    if (SDL_OpenURL(std::string(url).c_str()) != 0) log::warning("cannot open ", url, ": ", SDL_GetError());
}

// Where the settings are kept: --prefs in any run; a windowed run also where the platform
// keeps them. A plain headless run keeps nothing, so tests and bots start alike.
std::unique_ptr<preferences::Store> preferenceStore(const AppOptions& options, bool windowed) {
    if (!options.prefsDir.empty()) return std::make_unique<preferences::FolderStore>(options.prefsDir);
    if (!windowed) return nullptr;
    return driver::preferenceStore();
}

int startApp(int argc, const char* const* argv) {
    ParseResult parsed = parseCommandLine(argc, argv);
    if (!parsed.options) {
        std::fprintf(stderr, "lab: %s\n", parsed.error.c_str());
        return 64;
    }
    const AppOptions& options = *parsed.options;
    if (options.help) {
        std::fputs(commandLineHelp(), stdout);
        return 0;
    }
    if (options.trace)
        trace::setSink(driver::printTraceLine);
    app::clearQuit();

    auto run = std::make_unique<AppRun>();
    run->options = options;
    if (!options.headless) run->windowed = openWindow(options);
    auto& windowed = run->windowed;
    // Before anything headless starts SDL, so that SDL keeps its hands off the signals.
    if (!windowed) run->stopSignals = std::make_unique<StopSignals>();

    EngineConfig config;
    config.contentDir = options.contentDir.empty() ? defaultContentDir() : std::filesystem::path(options.contentDir);
    config.generatedDir = defaultGeneratedDir();
    log::debug("content from ", config.contentDir.string(), " (",
               !options.contentDir.empty()   ? "--content"
               : std::getenv("LAB_CONTENT") ? "LAB_CONTENT"
                                             : dataFolders().foundBy,
               "), generated assets from ", config.generatedDir.string(), ", deployment from ",
               defaultDeploymentFile().string());
    driver::mountData(*run, config, defaultDeploymentFile());
    config.headless = !windowed;
    config.recordAudio = false;
    config.options = options;
    random::seed(options.seed);

    std::string deploymentError;
    if (!loadDeployment(defaultDeploymentFile(), deploymentError))
        log::warning(deploymentError, " (the desktop page and advertising ids stay unset)");

    // Headless runs that take screenshots draw offscreen; the others never touch GL.
    if (!windowed && !options.screenshots.empty()) {
        std::string why;
        run->offscreen = OffscreenGl::create(options.width, options.height, why);
        if (!run->offscreen) log::error("cannot take screenshots: no offscreen GL context (", why, ")");
    }
    if (!windowed) setScreen({options.width, options.height, 1});
    if (options.devices) setInputDevices(*options.devices);
    else if (windowed) setInputDevices(driver::detectInputDevices());

    preferences::install(preferenceStore(options, windowed.has_value()));
    run->world = std::make_unique<World>();
    World& world = *run->world;
    SceneManager& scenes = installEngine(world, config);
    RenderScene* renderer = run->renderer = RenderScene::of(world);
    if (renderer) {
        for (const auto& shot : options.screenshots) renderer->requestScreenshot(shot.time, shot.file);
        renderer->setStatsOverlay(options.stats);
        if (options.renderScale > 0) renderer->setRenderScale(options.renderScale);
        if (windowed) {
            int w = 0, h = 0;
            windowed->window->drawableSize(w, h);
            renderer->attachDevice(windowed->renderer.get(), {0, w, h});
            renderer->setPresenting(true);
        } else if (run->offscreen) {
            renderer->attachDevice(&run->offscreen->renderer(), run->offscreen->target());
        }
    }
    if (windowed) app::setUrlOpener(openUrlInPlatform);

    std::vector<std::string> scriptErrors;
    std::vector<LoadError> errors;
    if (!options.inputScript.empty() && !startInputScript(world, options.inputScript, scriptErrors)) {
        std::fprintf(stderr, "lab: the input script cannot be played:\n");
        for (const std::string& e : scriptErrors) std::fprintf(stderr, "%s\n", e.c_str());
        return run->finish(65);
    }
    if (!options.recordFile.empty()) {
        std::string why;
        if (!run->recorder.open(options.recordFile, why)) {
            std::fprintf(stderr, "lab: %s\n", why.c_str());
            return run->finish(73);
        }
        world.requireSystem<InputSystem>().setRecorder(&run->recorder);
    }
    if (!scenes.loadBootScene(errors)) {
        std::fprintf(stderr, "lab: cannot load the boot scene:\n%s", joinErrors(errors).c_str());
        return run->finish(2);
    }
    if (!windowed || !renderer) return driver::runHeadless(std::move(run));

    const bool hostPaced = driver::hostPacesFrames();
    run->lifecycle = std::make_unique<AppLifecycle>([&runLoop = run->loop, hostPaced](bool stopped) {
        audio::suspendDevice(stopped);
        // Where the host calls the frames it calls none while stopped: the loop hears of it
        // here, on the host's own thread (elsewhere this can run on SDL's, and the loop
        // notices by itself).
        if (hostPaced && runLoop) runLoop->noteStopped(stopped);
    });
    run->lifecycle->watch();
    run->loop = std::make_unique<WindowedLoop>(world, *windowed->window, *renderer, *run->lifecycle);
    WindowedLoop* loop = run->loop.get();
    loop->setPacedByHost(hostPaced);
    loop->setDuration(options.seconds);
    loop->setAutomaticRenderScale(options.renderScale <= 0);
    if (InputSystem* input = InputSystem::find(world)) {
        loop->setInputSink([input](const InputEvent& e) { input->feed(e); });
        run->rumble.emplace();
        const bool mayLock = driver::pointerMayLock();
        // The game locks and hides the cursor and asks for vibrations through the input
        // system; the window and the device follow.
        loop->setBeforeFrame([input, mayLock, &rumble = *run->rumble] {
            const bool locked = mayLock && input->cursorLocked();
            if (bool(SDL_GetRelativeMouseMode()) != locked) SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
            SDL_ShowCursor(input->cursorVisible() && !locked ? SDL_ENABLE : SDL_DISABLE);
            if (auto r = input->takeRumble()) rumble.play(r->strength, r->seconds);
        });
    }
    return driver::runWindowed(std::move(run));
}

} // namespace

int runApp(int argc, const char* const* argv) { return driver::runEnded(startApp(argc, argv)); }

} // namespace engine
