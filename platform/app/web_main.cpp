// The browser's driver: the page owns the canvas and calls the frames (one per animation
// frame, long after the run's start has returned), settings live in the page's localStorage,
// and the page hears when a run ends.
#include "platform/app/platform_driver.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>

#include "platform/services/application.h"
#include "platform/app/browser_page.h"
#include "platform/app/browser_preferences.h"
#include "platform/audio/audio_system.h"
#include "platform/core/late_packages.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"

// The page's vibration, where the browser has one (phones' browsers mostly do).
EM_JS(void, lab_vibrate_page, (int ms), {
    if (navigator.vibrate) navigator.vibrate(ms);
});

namespace engine::driver {
namespace {

// A run in the page, with what the page's frames need to know between them.
struct PageRun {
    std::unique_ptr<AppRun> run;
    bool contextBack = false; // the browser gave the GL context back; resources are made anew
    int inPlay = -1;          // what the page was last told (-1: nothing yet)
    double waitingSince = -1; // a headless run's wall time (ms) when it began to wait for its data
};

// Ends a run the page's frames were driving; `page` is gone afterwards.
void endPageRun(PageRun* page) {
    emscripten_cancel_main_loop();
    browser::setWorld(nullptr);
    const int code = page->run->finish(app::exitCode());
    delete page;
    runEnded(code);
}

// A browser may take the GL context away (a phone short of memory, a tab in the background);
// taking the loss keeps the canvas able to get it back. Until then the game is held, as under
// a pause, and once it is back a new renderer makes every shader, buffer, texture and target
// again from the data the scene keeps.
EM_BOOL onContextLost(int, const void*, void* arg) {
    AppRun& run = *static_cast<PageRun*>(arg)->run;
    trace::emit("render.context_lost");
    browser::flushLines();
    if (run.lifecycle) run.lifecycle->set(AppLifecycle::NoContext, true);
    // Its names belong to the lost context; deleting them now, while every GL call is a no-op,
    // spares the restored one any complaint.
    run.renderer->attachDevice(nullptr, {});
    run.windowed->renderer.reset();
    return EM_TRUE; // preventDefault: the context may be restored
}

EM_BOOL onContextRestored(int, const void*, void* arg) {
    static_cast<PageRun*>(arg)->contextBack = true;
    return EM_TRUE;
}

void remakeRenderer(PageRun& page) {
    page.contextBack = false;
    AppRun& run = *page.run;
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
void pageFrame(void* arg) {
    auto* page = static_cast<PageRun*>(arg);
    AppRun& run = *page->run;
    if (page->contextBack) remakeRenderer(*page);
    const std::uint64_t drawnBefore = run.renderer->framesDrawn();
    const bool goesOn = run.step();
    browser::flushLines();
    if (drawnBefore == 0 && run.renderer->framesDrawn() > 0) browser::firstFrameDrawn();
    if (goesOn) {
        const int inPlay = !run.lifecycle->stopped() && run.world->time().timeScale() > 0 ? 1 : 0;
        if (inPlay != page->inPlay) browser::playing(inPlay != 0);
        page->inPlay = inPlay;
        return;
    }
    browser::playing(false);
    emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_FALSE, nullptr);
    emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_FALSE, nullptr);
    browser::setCoverHandler({});
    endPageRun(page);
}

// A headless run in a browser: the same fixed frames as natively, as many per animation frame
// as fit in a slice of wall time, so the page stays responsive while the run goes.
constexpr double kHeadlessSliceSeconds = 0.05;

void pageHeadlessFrame(void* arg) {
    auto* page = static_cast<PageRun*>(arg);
    // Fixed frames outrun any download: the run waits for its late packages before its first
    // frame, so that it plays the chapter a native run plays, whatever the network's pace.
    // A download that never comes is the game's to report (the level waits, the page says why).
    constexpr double kLongestWaitMs = 30000;
    if (page->run->world->time().frameCount() == 0 && late_packages::anyPending()) {
        const double now = emscripten_get_now();
        if (page->waitingSince < 0) page->waitingSince = now;
        if (now - page->waitingSince < kLongestWaitMs) return;
    }
    // What came is decoded before the first frame, as a native run decodes on its loading
    // thread: the frames measured are the chapter's own on both.
    if (page->run->world->time().frameCount() == 0)
        if (AudioSystem* audio = AudioSystem::of(*page->run->world)) audio->library().fillArrivedClips();
    const bool over = runHeadlessFrames(*page->run->world, page->run->options, page->run->work, kHeadlessSliceSeconds);
    browser::flushLines();
    if (over) endPageRun(page);
}

} // namespace

bool mayHaveDisplay() { return true; }

// Emscripten's stdout reaches the page a character at a time: rows go over whole, once a frame.
void printTraceLine(std::string_view line) { browser::printLine(line); }

// The page sizes the canvas (the window's size at a capped pixel ratio); SDL keeps off it.
std::uint32_t windowFlags(const WindowSpec&) { return SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN; }

// The browser's animation frame is the vsync; no interval to set.
bool setsSwapInterval() { return false; }

// The page resizes the canvas behind SDL's back: ask the canvas itself.
void drawableSize(SDL_Window*, int& width, int& height) {
    emscripten_get_canvas_element_size("#canvas", &width, &height);
}

void windowSize(SDL_Window*, int& width, int& height) {
    double w = 0, h = 0;
    emscripten_get_element_css_size("#canvas", &w, &h);
    width = int(w + 0.5);
    height = int(h + 0.5);
}

InputDevices detectInputDevices() {
    constexpr auto yes = DevicePresence::Present, no = DevicePresence::Absent;
    return {browser::touchScreen() ? yes : no, browser::coarsePointer() ? no : yes};
}

// A touch screen's browser has no pointer to lock, and refuses to lock from a touch.
bool pointerMayLock() { return !browser::touchScreen(); }

// A phone's browser has no motor SDL can reach, but the page itself may vibrate (on or off:
// the strength is not the browser's to give).
bool vibrateWithoutMotor(float strength, std::uint32_t ms) {
    if (strength > 0) lab_vibrate_page(int(ms));
    return true;
}

// The packaged data (web/CMakeLists.txt) is a folder of emscripten's file system, where the
// page unpacks lab.data before the run starts and the late packages after: plain files, no links.
void mountData(AppRun& run, const EngineConfig& config, const std::filesystem::path& deploymentFile) {
    for (const auto& folder : {config.contentDir, config.generatedDir, deploymentFile.parent_path()})
        run.mountSource(folder, packagedFolderSource(folder));
}

std::unique_ptr<preferences::Store> preferenceStore() { return std::make_unique<browser::LocalStorageStore>(); }

int runHeadless(std::unique_ptr<AppRun> run) {
    browser::setWorld(run->world.get());
    emscripten_set_main_loop_arg(pageHeadlessFrame, new PageRun{std::move(run)}, 0, true);
    std::abort();
}

int runWindowed(std::unique_ptr<AppRun> run) {
    browser::setWorld(run->world.get());
    browser::setCoverHandler([lifecycle = run->lifecycle.get()](bool covered) {
        lifecycle->set(AppLifecycle::Covered, covered);
    });
    auto* page = new PageRun{std::move(run)};
    emscripten_set_webglcontextlost_callback("#canvas", page, EM_FALSE, onContextLost);
    emscripten_set_webglcontextrestored_callback("#canvas", page, EM_FALSE, onContextRestored);
    // Never returns: emscripten unwinds this stack, and the page's frames take over.
    emscripten_set_main_loop_arg(pageFrame, page, 0, true);
    std::abort();
}

bool hostPacesFrames() { return true; }

int runEnded(int code) {
    browser::runEnded(code);
    return code;
}

} // namespace engine::driver
