#include "platform/app/app_main.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/app/app_lifecycle.h"
#include "platform/app/application.h"
#include "platform/app/command_line.h"
#include "platform/app/deployment.h"
#include "platform/app/driver_startup.h"
#include "platform/app/engine_setup.h"
#include "platform/app/offscreen_gl.h"
#include "platform/app/sdl_rumble.h"
#include "platform/app/sdl_video.h"
#include "platform/app/windowed_loop.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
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

int runHeadless(World& world, const AppOptions& options) {
    while (!app::quitRequested()) {
        if (options.seconds >= 0 && world.time().unscaledTime() >= options.seconds - 1e-9) break;
        world.runFrame(kHeadlessFrame);
    }
    return app::exitCode();
}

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

} // namespace

int runApp(int argc, const char* const* argv) {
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
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
        });
    app::clearQuit();

    std::optional<WindowedPlatform> windowed;
    if (!options.headless) windowed = openWindow(options);

    EngineConfig config;
    config.contentDir = options.contentDir.empty() ? defaultContentDir() : std::filesystem::path(options.contentDir);
    config.generatedDir = defaultGeneratedDir();
    config.headless = !windowed;
    config.options = options;
    random::seed(options.seed);

    std::string deploymentError;
    if (!loadDeployment(defaultDeploymentFile(), deploymentError))
        log::warning(deploymentError, " (the desktop page and advertising ids stay unset)");

    // Headless runs that take screenshots draw offscreen; the others never touch GL.
    std::unique_ptr<OffscreenGl> offscreen;
    if (!windowed && !options.screenshots.empty()) {
        std::string why;
        offscreen = OffscreenGl::create(options.width, options.height, why);
        if (!offscreen) log::error("cannot take screenshots: no offscreen GL context (", why, ")");
    }
    if (!windowed) setScreen({options.width, options.height, 1});

    int code = 0;
    {
        World world;
        SceneManager& scenes = installEngine(world, config);
        RenderScene* renderer = RenderScene::of(world);
        if (renderer) {
            for (const auto& shot : options.screenshots) renderer->requestScreenshot(shot.time, shot.file);
            renderer->setStatsOverlay(options.stats);
            if (windowed) {
                int w = 0, h = 0;
                windowed->window->drawableSize(w, h);
                renderer->attachDevice(windowed->renderer.get(), {0, w, h});
                renderer->setPresenting(true);
            } else if (offscreen) {
                renderer->attachDevice(&offscreen->renderer(), offscreen->target());
            }
        }
        if (windowed)
            app::setUrlOpener([](std::string_view url) {
                if (SDL_OpenURL(std::string(url).c_str()) != 0)
                    log::warning("cannot open ", url, ": ", SDL_GetError());
            });

        std::vector<std::string> scriptErrors;
        std::vector<LoadError> errors;
        if (!options.inputScript.empty() && !startInputScript(world, options.inputScript, scriptErrors)) {
            std::fprintf(stderr, "lab: the input script cannot be played:\n");
            for (const std::string& e : scriptErrors) std::fprintf(stderr, "%s\n", e.c_str());
            code = 65;
        } else if (!scenes.loadBootScene(errors)) {
            std::fprintf(stderr, "lab: cannot load the boot scene:\n%s", joinErrors(errors).c_str());
            code = 2;
        } else if (windowed && renderer) {
            AppLifecycle lifecycle(audio::suspendDevice);
            lifecycle.watch();
            WindowedLoop loop(world, *windowed->window, *renderer, lifecycle);
            loop.setDuration(options.seconds);
            SdlRumble rumble;
            if (InputSystem* input = InputSystem::find(world)) {
                loop.setInputSink([input](const InputEvent& e) { input->feed(e); });
                // The game locks and hides the cursor and asks for vibrations through the input
                // system; the window and the device follow.
                loop.setBeforeFrame([input, &rumble] {
                    const bool locked = input->cursorLocked();
                    if (bool(SDL_GetRelativeMouseMode()) != locked) SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
                    SDL_ShowCursor(input->cursorVisible() && !locked ? SDL_ENABLE : SDL_DISABLE);
                    if (auto r = input->takeRumble()) rumble.play(r->strength, r->seconds);
                });
            }
            loop.run();
            code = app::exitCode();
        } else {
            code = runHeadless(world, options);
        }
        if (renderer) {
            reportFrames(*renderer, options, windowed || offscreen);
            renderer->attachDevice(nullptr, {});
        }
        app::setUrlOpener({});
    }
    if (windowed) windowed->window->makeCurrent();
    std::fflush(stdout);
    return code;
}

} // namespace engine
