/*
 * Starts SDL's video subsystem and makes a window with a current GL context on it. A started
 * SdlVideo has to outlive the GlWindow made under it, since its destructor shuts down the video
 * the window uses. Creation tries GLES first and desktop GL second, and reports both reasons if
 * neither works. Size queries go through the platform driver, except the mouse's space, which is
 * SDL's own window size.
 */
#include "platform/app/sdl_video.h"

#include <SDL.h>

#include <cstring>

#include "platform/app/driver_startup.h"
#include "platform/app/platform_driver.h"

namespace engine {

std::unique_ptr<SdlVideo> SdlVideo::start(bool offscreen, std::string& error) {
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    std::unique_ptr<SdlVideo> video(new SdlVideo());
    video->m_driverRequested = requested && *requested;
    // A touch must never also be a click, nor a click a touch.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A phone holds the game sideways, and its back button is a key (it opens the menu).
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // An environment variable outranks this hint, so SDL_VIDEODRIVER still has the last word.
    if (offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // The lambda limits DriverStartup to the SDL call, so a sanitizer build counts allocations
    // again as soon as it returns.
    const int result = [] {
        DriverStartup startup;
        return SDL_InitSubSystem(SDL_INIT_VIDEO);
    }();
    // Hints are global to the process; left set, this one would also send a later on-screen start
    // to the offscreen driver.
    if (offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (result != 0) {
        error = SDL_GetError();
        if (error.empty()) error = "SDL cannot start its video";
        return nullptr;
    }
    return video;
}

SdlVideo::~SdlVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

std::string SdlVideo::driver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

// An empty name means no video driver is running. "dummy" counts as a display only if the
// environment asked for a driver; "x11" counts either way.
bool SdlVideo::isDisplayDriver(std::string_view driver, bool requestedByEnvironment) {
    if (driver.empty()) return false;
    if (requestedByEnvironment) return true;
    return driver != "offscreen" && driver != "dummy";
}

namespace {

SDL_Window* tryContext(const WindowSpec& spec, bool gles, void*& context, std::string& error) {
    // GL attributes are global and SDL reads them when it creates the window, so each attempt
    // starts from the defaults and makes its own window. On failure that window is destroyed and
    // nothing is left for the caller to release.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = driver::windowFlags(spec);
    if (spec.fullscreen && !spec.hidden) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(spec.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          spec.width, spec.height, flags);
    if (!window) {
        error = SDL_GetError();
        return nullptr;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        error = SDL_GetError();
        SDL_DestroyWindow(window);
        return nullptr;
    }
    return window;
}

} // namespace

std::unique_ptr<GlWindow> GlWindow::create(const WindowSpec& spec, std::string& error) {
    std::unique_ptr<GlWindow> w(new GlWindow());
    DriverStartup startup;
    std::string esError, coreError;
    w->m_window = tryContext(spec, true, w->m_context, esError);
    if (!w->m_window) {
        w->m_gles = false;
        w->m_window = tryContext(spec, false, w->m_context, coreError);
    }
    if (!w->m_window) {
        // Keeps both errors, since either attempt alone may explain the failure.
        error = "no GLES 3.0 context (" + esError + ") and no GL 3.3 core context (" + coreError + ")";
        return nullptr;
    }
    w->makeCurrent();
    // The offscreen driver accepts a swap interval but has no screen to wait for.
    const char* videoDriver = SDL_GetCurrentVideoDriver();
    const bool screen = videoDriver && std::strcmp(videoDriver, "offscreen") != 0 &&
                        std::strcmp(videoDriver, "dummy") != 0 && driver::setsSwapInterval();
    // Tries adaptive vsync (-1) first, then plain vsync (1). If both are refused m_vsync stays
    // false, and WindowedLoop sleeps to pace its frames instead.
    if (spec.vsync && screen) w->m_vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    return w;
}

GlWindow::~GlWindow() {
    // The context goes before the window it was made for. Either may be null when create() gave
    // up.
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
}

void GlWindow::makeCurrent() { SDL_GL_MakeCurrent(m_window, m_context); }

void GlWindow::present() { SDL_GL_SwapWindow(m_window); }

void GlWindow::drawableSize(int& width, int& height) const { driver::drawableSize(m_window, width, height); }

void GlWindow::windowSize(int& width, int& height) const { driver::windowSize(m_window, width, height); }

void GlWindow::mouseSpaceSize(int& width, int& height) const { SDL_GetWindowSize(m_window, &width, &height); }

float GlWindow::pixelsPerDp() const {
    const char* platform = SDL_GetPlatform();
    const bool phone = std::strcmp(platform, "Android") == 0 || std::strcmp(platform, "iOS") == 0;
    if (phone) {
        float dpi = 0;
        // 160 dpi is one pixel per dp, so a 320 dpi screen gives 2. An unknown density falls back
        // to 1.
        if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(m_window), &dpi, nullptr, nullptr) == 0 && dpi > 0)
            return dpi / 160.0f;
        return 1;
    }
    // Desktops count one window point as one dp; a high-DPI surface has more pixels per point.
    int dw = 0, dh = 0, ww = 0, wh = 0;
    drawableSize(dw, dh);
    windowSize(ww, wh);
    // A 2560-pixel surface in a 1280-point window gives 2; a zero width gives 1.
    return ww > 0 && dw > 0 ? float(dw) / float(ww) : 1.0f;
}

} // namespace engine
