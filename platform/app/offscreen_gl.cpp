/*
 * Builds a hidden GL setup in dependency order: video driver, context window, renderer,
 * framebuffer. Any failing step returns null, and the destructor then clears whatever had been
 * made.
 */
#include "platform/app/offscreen_gl.h"

#include "platform/app/driver_startup.h"
#include "platform/app/sdl_video.h"

namespace engine {

std::unique_ptr<OffscreenGl> OffscreenGl::create(int width, int height, std::string& error) {
    std::unique_ptr<OffscreenGl> gl(new OffscreenGl());
    gl->m_video = SdlVideo::start(true, error);
    if (!gl->m_video) return nullptr;
    WindowSpec spec;
    // The window only carries the context; drawing goes to the target, which has the requested
    // size.
    spec.width = 16;
    spec.height = 16;
    spec.hidden = true;
    spec.vsync = false;
    gl->m_window = GlWindow::create(spec, error);
    if (!gl->m_window) {
        error = "with the \"" + gl->m_video->driver() + "\" video driver: " + error;
        return nullptr;
    }
    try {
        gl->m_renderer = std::make_unique<GlRenderer>();
        gl->m_target = std::make_unique<OffscreenTarget>(width, height);
        DriverStartup startup;
        gl->m_renderer->warmUp();
    } catch (const RenderError& e) {
        error = e.what();
        return nullptr;
    }
    return gl;
}

OffscreenGl::~OffscreenGl() {
    // GL objects are deleted in the current context, so this precedes the resets.
    if (m_window) m_window->makeCurrent();
    m_target.reset();
    m_renderer.reset();
    m_window.reset();
    m_video.reset();
}

} // namespace engine
