/*
 * Runs the frames of a run and takes the run apart at its end. Headless runs go through
 * runHeadlessFrames(), which moves the world on by a fixed 1/60 s step; windowed runs call
 * AppRun::step() until it returns false. Both add to the run's FrameWork, which finish() prints
 * under --stats. finish() comes last: it reads what was drawn, destroys the world, closes the
 * recorder and unmounts the paths that mountSource() noted.
 */
#include "platform/app/app_run.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/services/application.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/preferences.h"
#include "platform/input/input_system.h"

namespace engine {
namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;

void reportFrames(const RenderScene& renderer, const AppOptions& options, bool canDraw) {
    for (const auto& shot : renderer.pendingScreenshots())
        if (canDraw)
            log::warning("no screenshot ", shot.file.string(), ": the run ended before ", shot.time, " s");
        else
            log::warning("no screenshot ", shot.file.string(), ": this run has no GL context to draw it");
    // framesDrawn() is the divisor below, so a run that drew nothing prints no averages.
    if (options.stats && renderer.framesDrawn() > 0) {
        const FrameStats& s = renderer.lastFrameStats();
        std::fprintf(stderr, "lab: %llu frames drawn, %.3f ms CPU per frame on average; last frame %d draw calls, %lld triangles\n",
                     static_cast<unsigned long long>(renderer.framesDrawn()),
                     renderer.totalCpuMs() / double(renderer.framesDrawn()), s.drawCalls,
                     static_cast<long long>(s.triangles));
    }
}

} // namespace

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void FrameWork::report(const char* where) const {
    if (frames == 0) return;
    std::fprintf(stderr, "lab: %llu frames %s, %.4f ms of frame work per frame on average (drawing apart)\n",
                 static_cast<unsigned long long>(frames), where, seconds * 1000.0 / double(frames));
}

bool runHeadlessFrames(World& world, const AppOptions& options, FrameWork& work, double limitSeconds) {
    const double begin = steadySeconds();
    // Without a length of its own a scripted run lasts as long as its script; the bot ends its own.
    const InputSystem* script = options.seconds < 0 && !options.autoplay && !options.inputScript.empty()
                                    ? InputSystem::find(world)
                                    : nullptr;
    while (!app::quitRequested()) {
        if (const int signal = StopSignals::received()) {
            log::warning("stopped by ", StopSignals::name(signal), " at ", world.time().unscaledTime(), " s");
            app::quit(StopSignals::exitCode(signal));
            break;
        }
        // Tested before the frame, so --seconds 0 runs none. The 1e-9 accepts a clock that
        // rounding left a hair short of the limit, which would otherwise cost one more frame.
        if (options.seconds >= 0 && world.time().unscaledTime() >= options.seconds - 1e-9) break;
        if (script && !script->scriptRunning()) {
            log::info("the input script has played its last command at ", world.time().unscaledTime(),
                      " s; the run ends there (--seconds plays on)");
            break;
        }
        const double start = steadySeconds();
        // A slice ends only between frames, so one long frame can overrun the limit. False tells
        // the caller to come back with the same FrameWork.
        if (limitSeconds >= 0 && start - begin >= limitSeconds) return false;
        // Sound keeps real time: with it on, a frame waits until the wall clock reaches it.
        if (options.sound) {
            if (work.soundSince < 0) work.soundSince = start;
            // Counted from the first frame, not the previous one, so late frames are caught up:
            // frame 30 is due 0.5 s after soundSince, however long the 29 before it took.
            const double due = work.soundSince + double(work.frames) * kHeadlessFrame;
            if (due > start) {
                if (limitSeconds >= 0) return false; // the browser's next animation frame
                std::this_thread::sleep_for(std::chrono::duration<double>(due - start));
                // Back to the top, so that a quit or a signal that came during the sleep is seen
                // before another frame runs.
                continue;
            }
        }
        world.runFrame(kHeadlessFrame);
        work.seconds += steadySeconds() - start;
        ++work.frames;
    }
    return true;
}

void AppRun::mountFolder(const std::filesystem::path& at, const std::filesystem::path& folder) {
    mountSource(at, folderSource(folder));
}

void AppRun::mountSource(const std::filesystem::path& at, std::shared_ptr<FileSource> source) {
    unmount(at); // a run before this one in the same process may have left its own
    mount(at, std::move(source));
    mounts.push_back(at);
}

bool AppRun::step() {
    const double start = steadySeconds();
    const double drawnBefore = renderer->totalCpuMs();
    const std::uint64_t before = loop->framesRun();
    if (!loop->step()) return false;
    // A step that ran no frame adds neither time nor a frame, which keeps waiting out of the
    // average.
    if (loop->framesRun() != before) {
        // Drawing time is in milliseconds, the rest in seconds: a 5 ms step that drew for 2 ms
        // adds 0.005 - 2 / 1000 = 0.003 s.
        work.seconds += steadySeconds() - start - (renderer->totalCpuMs() - drawnBefore) / 1000.0;
        ++work.frames;
    }
    return true;
}

int AppRun::finish(int code) {
    rumble.reset();
    loop.reset();
    lifecycle.reset();
    if (options.stats) work.report(windowed ? "in the window" : "headless");
    // The renderer is a plain pointer that this run does not own, so its figures are read and its
    // device detached before the world goes.
    if (renderer) {
        reportFrames(*renderer, options, windowed || offscreen);
        renderer->attachDevice(nullptr, {});
    }
    app::setUrlOpener({});
    std::fflush(stdout); // before the teardown, however long that takes
    world.reset();
    // Closed only after the world that writes to it is gone. A failure here turns exit code 0 into
    // 74, but an earlier code such as 2 stays.
    if (std::string why; !recorder.close(why)) {
        std::fprintf(stderr, "lab: %s\n", why.c_str());
        if (code == 0) code = 74;
    }
    preferences::install(nullptr);
    for (const auto& at : mounts) unmount(at);
    mounts.clear();
    // The window's renderer is destroyed with this AppRun, after finish() returns, and GL calls
    // act on whichever context is current then.
    if (windowed) windowed->window->makeCurrent();
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}

} // namespace engine
