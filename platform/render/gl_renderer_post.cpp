// The pass over the finished 3D view. The view is drawn in linear light into a half-float
// target of its own (alpha: how much of each pixel glows); one full-screen triangle then
// blooms, curves, vignettes, grains and grades it into the real target, under the 2D layer.
#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>

#include "platform/core/log.h"
#include "platform/render/gl_renderer.h"

namespace engine {
namespace {
constexpr int kPostLevels = 5; // the glow reads levels 2 to 4
} // namespace

bool GlRenderer::wantsPost(const FramePacket& frame) const {
    return !m_postUnavailable && frame.hasCamera && (frame.post.any() || frame.screenEffects.any());
}

bool GlRenderer::preparePostTarget(int width, int height) {
    if (m_postFramebuffer != 0 && m_postWidth == width && m_postHeight == height) return true;
    destroyPostTarget();
    glGenTextures(1, &m_postColor);
    glBindTexture(GL_TEXTURE_2D, m_postColor);
    // A small target has fewer levels than the glow reads; it then reads the last one.
    const int levels = std::min(kPostLevels, 1 + int(std::floor(std::log2(float(std::max(width, height))))));
    glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA16F, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &m_postDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_postDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &m_postFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_postFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_postColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_postDepth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // GLES 3.0 without EXT_color_buffer_float: no half-float targets. The game still draws,
        // only without the pass over the view.
        log::warning("the renderer cannot draw to half floats here (status ", status,
                     "); the picture goes without tone mapping, bloom, vignette and screen effects");
        destroyPostTarget();
        m_postUnavailable = true;
        return false;
    }
    m_postWidth = width;
    m_postHeight = height;
    return true;
}

void GlRenderer::destroyPostTarget() {
    if (m_postFramebuffer) glDeleteFramebuffers(1, &m_postFramebuffer);
    if (m_postColor) glDeleteTextures(1, &m_postColor);
    if (m_postDepth) glDeleteRenderbuffers(1, &m_postDepth);
    m_postFramebuffer = m_postColor = m_postDepth = 0;
    m_postWidth = m_postHeight = 0;
}

void GlRenderer::drawPost(const FramePacket& frame, const RenderTarget& target, FrameStats& stats) {
    const PostDesc& post = frame.post;
    glBindTexture(GL_TEXTURE_2D, m_postColor);
    // The glow's levels, only when something in view glows.
    const bool glows = post.bloom > 0 && frame.glowing;
    if (glows) glGenerateMipmap(GL_TEXTURE_2D);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    Program& p = m_postProgram;
    glUseProgram(p.id);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
    glUniform1i(p.at("uScene"), 0);
    glUniform2f(p.at("uSize"), float(target.width), float(target.height));
    glUniform4f(p.at("uLook"), post.toneMapping ? 1.0f : 0.0f, post.exposure > 0 ? post.exposure : 1.0f,
                std::clamp(post.vignette, 0.0f, 1.0f), std::clamp(post.filmGrain, 0.0f, 1.0f));
    // Grain changes 24 times a second of game time: the same frames on every replay, still
    // while paused.
    const float grainFrame = float(std::fmod(std::floor(std::max(frame.time, 0.0) * 24.0), 4096.0));
    glUniform4f(p.at("uEffects"), glows ? std::clamp(post.bloom, 0.0f, 1.0f) : 0.0f, std::clamp(frame.screenEffects.hurt, 0.0f, 1.0f),
                std::clamp(frame.screenEffects.lowHealth, 0.0f, 1.0f), grainFrame);
    glBindVertexArray(m_postVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.triangles;
    stats.postProcessed = true;
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace engine
