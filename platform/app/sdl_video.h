#pragma once
// SDL's video for one run, and a window with a GL context: GLES 3.0 where the platform has it,
// desktop GL 3.3 core otherwise (the renderer's shaders serve both).

#include <memory>
#include <string>
#include <string_view>

struct SDL_Window;

namespace engine {

class SdlVideo {
public:
    // Starts SDL's video (touch and mouse kept apart: no mouse events made from touches and no
    // touches made from the mouse). `offscreen` picks the offscreen driver unless
    // SDL_VIDEODRIVER names one. Null, with SDL's reason in `error`, if video cannot start.
    static std::unique_ptr<SdlVideo> start(bool offscreen, std::string& error);
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    std::string driver() const;
    // Whether a person can see a window: SDL falls back to its "offscreen" (or "dummy") driver
    // when there is no display, and that only counts when SDL_VIDEODRIVER asked for it.
    bool hasDisplay() const { return isDisplayDriver(driver(), m_driverRequested); }
    static bool isDisplayDriver(std::string_view driver, bool requestedByEnvironment);

private:
    SdlVideo() = default;
    bool m_driverRequested = false;
};

struct WindowSpec {
    std::string title = "Lab";
    int width = 1280;  // pixels
    int height = 720;
    bool fullscreen = false; // the desktop's resolution
    bool hidden = false;     // offscreen rendering: the window is only a context holder
    bool vsync = true;
};

class GlWindow {
public:
    // Needs a started SdlVideo. Null, with the reason in `error`, when neither context works.
    static std::unique_ptr<GlWindow> create(const WindowSpec& spec, std::string& error);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    SDL_Window* handle() const { return m_window; }
    void makeCurrent();
    void present();
    // Pixels of the GL surface, and of the window in SDL's coordinates (they differ on high-DPI screens).
    void drawableSize(int& width, int& height) const;
    void windowSize(int& width, int& height) const;
    // The space SDL's mouse events are in. In a browser SDL keeps the size the window was made
    // with while the page resizes the canvas, and scales the mouse into that, not into the page.
    void mouseSpaceSize(int& width, int& height) const;
    // Physical pixels per density-independent pixel (160 dpi on phones; 1 on desktops).
    float pixelsPerDp() const;
    bool vsync() const { return m_vsync; }
    bool gles() const { return m_gles; }

private:
    GlWindow() = default;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_vsync = false;
    bool m_gles = true;
};

} // namespace engine
