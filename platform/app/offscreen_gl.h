#pragma once
// A GL context with no window to show: SDL's offscreen driver (EGL, no display needed), a
// hidden context window and a framebuffer of the asked size. Headless runs that take
// screenshots draw through it; so do the rendering tests and benchmarks.

#include <memory>
#include <string>

#include "platform/render/gl_renderer.h"

namespace engine {

class SdlVideo;
class GlWindow;

class OffscreenGl {
public:
    // Null, with the reason in `error`, when no context can be made.
    static std::unique_ptr<OffscreenGl> create(int width, int height, std::string& error);
    ~OffscreenGl();

    GlRenderer& renderer() { return *m_renderer; }
    RenderTarget target() const { return m_target->target(); }
    std::string description() const { return m_renderer->description(); }

private:
    OffscreenGl() = default;
    std::unique_ptr<SdlVideo> m_video;
    std::unique_ptr<GlWindow> m_window;
    std::unique_ptr<GlRenderer> m_renderer;
    std::unique_ptr<OffscreenTarget> m_target;
};

} // namespace engine
