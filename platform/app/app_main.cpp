#include "platform/app/app_main.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/app/app_lifecycle.h"
#include "platform/app/application.h"
#include "platform/app/command_line.h"
#include "platform/app/data_folders.h"
#include "platform/app/deployment.h"
#include "platform/app/driver_startup.h"
#include "platform/app/engine_setup.h"
#include "platform/app/offscreen_gl.h"
#include "platform/input/input_recorder.h"
#include "platform/input/input_system.h"
#include "platform/app/sdl_input.h"
#include "platform/app/sdl_rumble.h"
#include "platform/app/sdl_video.h"
#include "platform/app/windowed_loop.h"
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/app/browser_page.h"
#include "platform/app/browser_preferences.h"
#endif
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/preferences.h"
#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/core/trace.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/render_scene.h"

namespace engine {
namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;

// A window, its context and its renderer: everything a windowed run draws with.
struct WindowedPlatform {
    std::unique_ptr<SdlVideo> video;
    std::unique_ptr<GlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
};

// Opens the window, or says in one line why the run goes on headless.
std::optional<WindowedPlatform> openWindow(const AppOptions& options) {
    WindowedPlatform p;
    std::string why;
#if defined(__linux__) && !defined(__ANDROID__)
    // With neither an X nor a Wayland display (and no driver asked for) there is nothing to
    // show a window on; asking SDL would only have it probe, and complain, first.
    const auto unset = [](const char* name) {
        const char* v = std::getenv(name);
        return !v || !*v;
    };
    if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("SDL_VIDEODRIVER")) {
        std::fprintf(stderr, "lab: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); running headless\n");
        return std::nullopt;
    }
#endif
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

// Where the settings are kept: --prefs in any run; a windowed run also in $LAB_PREFS_DIR or
// the platform's own place. A plain headless run keeps nothing, so tests and bots start alike.
std::unique_ptr<preferences::Store> preferenceStore(const AppOptions& options, bool windowed) {
    if (!options.prefsDir.empty()) return std::make_unique<preferences::FolderStore>(options.prefsDir);
    if (!windowed) return nullptr;
#if defined(__EMSCRIPTEN__)
    return std::make_unique<browser::LocalStorageStore>();
#else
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
#endif
}

// Seconds of a steady clock, for the frame-work figures of --stats.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Wall time spent in the game's frames, drawing apart, for --stats.
struct FrameWork {
    std::uint64_t frames = 0;
    double seconds = 0;
    void report(const char* where) const {
        if (frames == 0) return;
        std::fprintf(stderr, "lab: %llu frames %s, %.3f ms of frame work per frame on average (drawing apart)\n",
                     static_cast<unsigned long long>(frames), where, seconds * 1000.0 / double(frames));
    }
};

// Headless frames until the run is over or, with a time limit, until that much wall time has
// passed (a browser's slice); true once the run is over.
bool runHeadlessFrames(World& world, const AppOptions& options, FrameWork& work, double limitSeconds = -1) {
    const double begin = steadySeconds();
    while (!app::quitRequested()) {
        if (options.seconds >= 0 && world.time().unscaledTime() >= options.seconds - 1e-9) break;
        const double start = steadySeconds();
        if (limitSeconds >= 0 && start - begin >= limitSeconds) return false;
        world.runFrame(kHeadlessFrame);
        work.seconds += steadySeconds() - start;
        ++work.frames;
    }
    return true;
}

#if !defined(__EMSCRIPTEN__)
int runHeadless(World& world, const AppOptions& options, FrameWork& work) {
    runHeadlessFrames(world, options, work);
    return app::exitCode();
}
#endif

void reportFrames(const RenderScene& renderer, const AppOptions& options, bool canDraw) {
    for (const auto& shot : renderer.pendingScreenshots())
        if (canDraw)
            log::warning("no screenshot ", shot.file.string(), ": the run ended before ", shot.time, " s");
        else
            log::warning("no screenshot ", shot.file.string(), ": this run has no GL context to draw it");
    if (options.stats && renderer.framesDrawn() > 0) {
        const FrameStats& s = renderer.lastFrameStats();
        std::fprintf(stderr, "lab: %llu frames drawn, %.3f ms CPU per frame on average; last frame %d draw calls, %lld triangles\n",
                     static_cast<unsigned long long>(renderer.framesDrawn()),
                     renderer.totalCpuMs() / double(renderer.framesDrawn()), s.drawCalls,
                     static_cast<long long>(s.triangles));
    }
}

// Everything one run holds, on the heap: in a browser the run outlives runApp's stack frame,
// since the page's animation frames call the loop long after it returned. Members go in the
// reverse order of their declaration: the loop first, the window last.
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
    double drawnMs = 0; // the renderer's CPU time before the frame being measured
    bool contextBack = false; // the browser gave the GL context back; resources are made anew
    int inPlay = -1;          // what the page was last told (-1: nothing yet)

    // One frame of the windowed loop, its frame work measured; false once the run is over.
    bool step() {
        const double start = steadySeconds();
        const double drawnBefore = renderer->totalCpuMs();
        const std::uint64_t before = loop->framesRun();
        if (!loop->step()) return false;
        if (loop->framesRun() != before) {
            work.seconds += steadySeconds() - start - (renderer->totalCpuMs() - drawnBefore) / 1000.0;
            ++work.frames;
        }
        return true;
    }

    // Ends the run: what it drew is reported, the world goes before the window's context.
    int finish(int code) {
        rumble.reset();
        loop.reset();
        lifecycle.reset();
        if (options.stats) work.report(windowed ? "in the window" : "headless");
        if (renderer) {
            reportFrames(*renderer, options, windowed || offscreen);
            renderer->attachDevice(nullptr, {});
        }
        app::setUrlOpener({});
        std::fflush(stdout); // before the teardown, however long that takes
        world.reset();
        if (std::string why; !recorder.close(why)) {
            std::fprintf(stderr, "lab: %s\n", why.c_str());
            if (code == 0) code = 74;
        }
        preferences::install(nullptr);
        if (windowed) windowed->window->makeCurrent();
        std::fflush(stdout);
        std::fflush(stderr);
        return code;
    }
};

#if defined(__EMSCRIPTEN__)
// A browser may take the GL context away (a phone short of memory, a tab in the background);
// taking the loss keeps the canvas able to get it back. Until then the game is held, as under
// a pause, and once it is back a new renderer makes every shader, buffer, texture and target
// again from the data the scene keeps.
EM_BOOL onContextLost(int, const void*, void* arg) {
    auto* run = static_cast<AppRun*>(arg);
    trace::emit("render.context_lost");
    browser::flushLines();
    if (run->lifecycle) run->lifecycle->set(AppLifecycle::NoContext, true);
    // Its names belong to the lost context; deleting them now, while every GL call is a no-op,
    // spares the restored one any complaint.
    run->renderer->attachDevice(nullptr, {});
    run->windowed->renderer.reset();
    return EM_TRUE; // preventDefault: the context may be restored
}

EM_BOOL onContextRestored(int, const void*, void* arg) {
    static_cast<AppRun*>(arg)->contextBack = true;
    return EM_TRUE;
}

void remakeRenderer(AppRun& run) {
    run.contextBack = false;
    try {
        run.windowed->renderer = std::make_unique<GlRenderer>();
    } catch (const RenderError& e) {
        log::error("cannot draw again after the GL context came back: ", e.what());
        return; // the game stays held
    }
    int w = 0, h = 0;
    run.windowed->window->drawableSize(w, h);
    run.renderer->attachDevice(run.windowed->renderer.get(), {0, w, h});
    trace::emit("render.context_restored");
    run.lifecycle->set(AppLifecycle::NoContext, false);
}

// The browser calls this once per animation frame; the run ends when the loop says so.
void browserFrame(void* arg) {
    auto* run = static_cast<AppRun*>(arg);
    if (run->contextBack) remakeRenderer(*run);
    const std::uint64_t drawnBefore = run->renderer->framesDrawn();
    const bool goesOn = run->step();
    browser::flushLines();
    if (drawnBefore == 0 && run->renderer->framesDrawn() > 0) browser::firstFrameDrawn();
    if (goesOn) {
        const int inPlay = !run->lifecycle->stopped() && run->world->time().timeScale() > 0 ? 1 : 0;
        if (inPlay != run->inPlay) browser::playing(inPlay != 0);
        run->inPlay = inPlay;
        return;
    }
    browser::playing(false);
    emscripten_cancel_main_loop();
    emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_FALSE, nullptr);
    emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_FALSE, nullptr);
    browser::setWorld(nullptr);
    browser::setCoverHandler({});
    const int code = run->finish(app::exitCode());
    delete run;
    browser::runEnded(code);
}

// A headless run in a browser: the same fixed frames as natively, as many per animation frame
// as fit in a slice of wall time, so the page stays responsive while the run goes.
constexpr double kHeadlessSliceSeconds = 0.05;

void browserHeadlessFrame(void* arg) {
    auto* run = static_cast<AppRun*>(arg);
    const bool over = runHeadlessFrames(*run->world, run->options, run->work, kHeadlessSliceSeconds);
    browser::flushLines();
    if (!over) return;
    emscripten_cancel_main_loop();
    browser::setWorld(nullptr);
    const int code = run->finish(app::exitCode());
    delete run;
    browser::runEnded(code);
}

[[noreturn]] void runHeadlessInBrowser(std::unique_ptr<AppRun> run) {
    browser::setWorld(run->world.get());
    emscripten_set_main_loop_arg(browserHeadlessFrame, run.release(), 0, true);
    std::abort();
}

[[noreturn]] void runInBrowser(std::unique_ptr<AppRun> run) {
    browser::setWorld(run->world.get());
    emscripten_set_webglcontextlost_callback("#canvas", run.get(), EM_FALSE, onContextLost);
    emscripten_set_webglcontextrestored_callback("#canvas", run.get(), EM_FALSE, onContextRestored);
    // Never returns: emscripten unwinds this stack, and the page's frames take over.
    emscripten_set_main_loop_arg(browserFrame, run.release(), 0, true);
    std::abort();
}
#endif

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
        trace::setSink([](std::string_view line) {
#if defined(__EMSCRIPTEN__)
            browser::printLine(line);
#else
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            // A run that hangs or is killed keeps its trace up to its last scene change or
            // ending step: stdout into a pipe or file is otherwise flushed only at exit.
            const std::size_t event = line.find(' ') + 1;
            if (event != 0 && (line.substr(event).starts_with("scene.") || line.substr(event).starts_with("app.")))
                std::fflush(stdout);
#endif
        });
    app::clearQuit();

    auto run = std::make_unique<AppRun>();
    run->options = options;
    if (!options.headless) run->windowed = openWindow(options);
    auto& windowed = run->windowed;

    EngineConfig config;
    config.contentDir = options.contentDir.empty() ? defaultContentDir() : std::filesystem::path(options.contentDir);
    config.generatedDir = defaultGeneratedDir();
    log::debug("content from ", config.contentDir.string(), " (",
               !options.contentDir.empty()   ? "--content"
               : std::getenv("LAB_CONTENT") ? "LAB_CONTENT"
                                             : dataFolders().foundBy,
               "), generated assets from ", config.generatedDir.string(), ", deployment from ",
               defaultDeploymentFile().string());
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
    else if (windowed) setInputDevices(detectInputDevices());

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
    if (!windowed || !renderer) {
#if defined(__EMSCRIPTEN__)
        runHeadlessInBrowser(std::move(run));
#else
        const int code = runHeadless(world, options, run->work);
        return run->finish(code);
#endif
    }

    run->lifecycle = std::make_unique<AppLifecycle>([&runLoop = run->loop](bool stopped) {
        audio::suspendDevice(stopped);
#if defined(__EMSCRIPTEN__)
        // A browser calls no frame while the page is hidden: the loop hears of it here, on the
        // page's own thread (elsewhere this can run on SDL's, and the loop notices by itself).
        if (runLoop) runLoop->noteStopped(stopped);
#else
        (void)runLoop;
#endif
    });
    run->lifecycle->watch();
#if defined(__EMSCRIPTEN__)
    browser::setCoverHandler([lifecycle = run->lifecycle.get()](bool covered) { lifecycle->set(AppLifecycle::Covered, covered); });
#endif
    run->loop = std::make_unique<WindowedLoop>(world, *windowed->window, *renderer, *run->lifecycle);
    WindowedLoop* loop = run->loop.get();
#if defined(__EMSCRIPTEN__)
    loop->setPacedByHost(true);
#endif
    loop->setDuration(options.seconds);
    loop->setAutomaticRenderScale(options.renderScale <= 0);
    if (InputSystem* input = InputSystem::find(world)) {
        loop->setInputSink([input](const InputEvent& e) { input->feed(e); });
        run->rumble.emplace();
#if defined(__EMSCRIPTEN__)
        // A touch screen's browser has no pointer to lock, and refuses to lock from a touch.
        const bool mayLock = !browser::touchScreen();
#else
        const bool mayLock = true;
#endif
        // The game locks and hides the cursor and asks for vibrations through the input
        // system; the window and the device follow.
        loop->setBeforeFrame([input, mayLock, &rumble = *run->rumble] {
            const bool locked = mayLock && input->cursorLocked();
            if (bool(SDL_GetRelativeMouseMode()) != locked) SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
            SDL_ShowCursor(input->cursorVisible() && !locked ? SDL_ENABLE : SDL_DISABLE);
            if (auto r = input->takeRumble()) rumble.play(r->strength, r->seconds);
        });
    }
#if defined(__EMSCRIPTEN__)
    runInBrowser(std::move(run));
#else
    while (run->step()) {
    }
    return run->finish(app::exitCode());
#endif
}

} // namespace

int runApp(int argc, const char* const* argv) {
    const int code = startApp(argc, argv);
#if defined(__EMSCRIPTEN__)
    // In a browser a run that plays never comes back here: this one failed to start (or only
    // printed its help), and the page must hear of it.
    browser::runEnded(code);
#endif
    return code;
}

} // namespace engine
