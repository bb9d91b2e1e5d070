// The pass over the finished 3D view. The view is drawn in linear light into a half-float
// target of its own (alpha: how much of each pixel glows); when something glows, its glow is
// taken down to a quarter of the size and blurred there (three small passes); one full-screen
// triangle then blooms, curves, vignettes, grains and grades it into the real target, under the
// 2D layer.
#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>

#include "platform/core/log.h"
#include "platform/render/gl_renderer.h"

namespace engine {
namespace {
constexpr int kGlowScale = 4; // the glow's size: a quarter of the view's each way

// Allocates one immutable level, so the minify filter must be one without mipmaps or the texture
// would be incomplete. Clamping keeps filtered reads at the border from wrapping to the opposite
// edge. The caller owns the returned id.
unsigned halfFloatTexture(int width, int height) {
    unsigned id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA16F, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}
} // namespace

// A failed setup sets m_postUnavailable, so it is not tried again every frame. A renderScale below
// 1 asks for the pass even without effects, because the pass stretches the smaller view to the
// target.
bool GlRenderer::wantsPost(const FramePacket& frame) const {
    return !m_postUnavailable && frame.hasCamera &&
           (frame.post.any() || frame.screenEffects.any() || frame.renderScale < 1);
}

// Keeps the existing objects while the size is unchanged; otherwise it frees and rebuilds them
// all. A rebuild ends with framebuffer 0 bound while the early return leaves bindings alone, so
// callers cannot rely on either.
bool GlRenderer::preparePostTarget(int width, int height) {
    if (m_postFramebuffer != 0 && m_postWidth == width && m_postHeight == height) return true;
    destroyPostTarget();
    m_postColor = halfFloatTexture(width, height);
    glGenRenderbuffers(1, &m_postDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_postDepth);
    // Must stay the same format as m_depthCopy: GLES 3.0 rejects a depth blit between different
    // formats.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &m_postFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_postFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_postColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_postDepth);
    // The status carries through the later stages, each of which runs only if the one before it
    // was complete.
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Rounds up so that a partial block at the edge still gets a texel: 1280 gives 320, 1281 gives
    // 321.
    m_glowWidth = std::max(1, (width + kGlowScale - 1) / kGlowScale);
    m_glowHeight = std::max(1, (height + kGlowScale - 1) / kGlowScale);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        glGenTextures(1, &m_depthCopy);
        glBindTexture(GL_TEXTURE_2D, m_depthCopy);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH24_STENCIL8, width, height);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison off, a shader reads the stored depth itself rather than the result of a
        // test.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &m_depthCopyFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_depthCopyFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, m_depthCopy, 0);
        const GLenum none = GL_NONE;
        // This framebuffer has no colour attachment, and desktop GL 3.3 counts it incomplete if a
        // draw or read buffer names a missing one.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    for (int i = 0; i < 2 && status == GL_FRAMEBUFFER_COMPLETE; ++i) {
        m_glowColor[i] = halfFloatTexture(m_glowWidth, m_glowHeight);
        glGenFramebuffers(1, &m_glowFramebuffer[i]);
        glBindFramebuffer(GL_FRAMEBUFFER, m_glowFramebuffer[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_glowColor[i], 0);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // glGetError may hold several flags and returns one per call, so they are drained here; the
    // framebuffer status alone decides the outcome.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // GLES 3.0 without EXT_color_buffer_float: no half-float targets. The game still draws,
        // only without the pass over the view.
        log::warning("the renderer cannot draw to half floats here (status ", status,
                     "); the picture goes without tone mapping, bloom, vignette and screen effects");
        // The ids made before the failure are already in the members, so this frees a half-built
        // set too.
        destroyPostTarget();
        m_postUnavailable = true;
        return false;
    }
    m_postWidth = width;
    m_postHeight = height;
    return true;
}

// Zero marks an object as absent, so this works on a partial set and can be called repeatedly.
// Zeroing the ids and sizes also makes preparePostTarget rebuild. m_postUnavailable is left as it
// is.
void GlRenderer::destroyPostTarget() {
    if (m_postFramebuffer) glDeleteFramebuffers(1, &m_postFramebuffer);
    if (m_postColor) glDeleteTextures(1, &m_postColor);
    if (m_postDepth) glDeleteRenderbuffers(1, &m_postDepth);
    m_postFramebuffer = m_postColor = m_postDepth = 0;
    m_postWidth = m_postHeight = 0;
    for (int i = 0; i < 2; ++i) {
        if (m_glowFramebuffer[i]) glDeleteFramebuffers(1, &m_glowFramebuffer[i]);
        if (m_glowColor[i]) glDeleteTextures(1, &m_glowColor[i]);
        m_glowFramebuffer[i] = m_glowColor[i] = 0;
    }
    m_glowWidth = m_glowHeight = 0;
    if (m_depthCopyFramebuffer) glDeleteFramebuffers(1, &m_depthCopyFramebuffer);
    if (m_depthCopy) glDeleteTextures(1, &m_depthCopy);
    m_depthCopyFramebuffer = m_depthCopy = 0;
}

// The view's depth is a renderbuffer, which shaders cannot sample, hence the copy into a texture.
// On success the post framebuffer is bound again for drawing to go on, and the copy stays on unit
// 3.
bool GlRenderer::copyDepthForSprites() {
    if (!m_linearOutput || !m_depthCopyFramebuffer) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_postFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_depthCopyFramebuffer);
    // Depth can only be blitted with GL_NEAREST.
    glBlitFramebuffer(0, 0, m_postWidth, m_postHeight, 0, 0, m_postWidth, m_postHeight, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, m_postFramebuffer);
    glActiveTexture(GL_TEXTURE3);
    // A sampler object left on the unit would override the filter and comparison settings of the
    // texture.
    glBindSampler(3, 0);
    glBindTexture(GL_TEXTURE_2D, m_depthCopy);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

// The result ends in m_glowColor[0], where drawPost reads it: shrink into 0, blur across from 0
// into 1, blur down from 1 into 0. No pass reads the texture it writes. It relies on drawPost
// having bound the vertex array and switched off depth test and blending.
void GlRenderer::drawGlow(FrameStats& stats) {
    glViewport(0, 0, m_glowWidth, m_glowHeight);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
    auto pass = [&](Program& p, unsigned source, unsigned into) {
        glBindFramebuffer(GL_FRAMEBUFFER, into);
        glUseProgram(p.id);
        glBindTexture(GL_TEXTURE_2D, source);
        glUniform1i(p.at("uSource"), 0);
        glUniform2f(p.at("uTarget"), float(m_glowWidth), float(m_glowHeight));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        ++stats.triangles;
    };
    // glUniform writes to the program in use, so it is bound here before pass binds it again.
    glUseProgram(m_glowDownProgram.id);
    // One texel of the full-size view, the source of this pass, not of the glow.
    glUniform2f(m_glowDownProgram.at("uSourceTexel"), 1.0f / float(m_postWidth), 1.0f / float(m_postHeight));
    pass(m_glowDownProgram, m_postColor, m_glowFramebuffer[0]);
    glUseProgram(m_glowBlurProgram.id);
    glUniform2f(m_glowBlurProgram.at("uStep"), 1.0f / float(m_glowWidth), 0);
    pass(m_glowBlurProgram, m_glowColor[0], m_glowFramebuffer[1]);
    // The blur program is still in use from the previous pass, so only the step's direction
    // changes.
    glUniform2f(m_glowBlurProgram.at("uStep"), 0, 1.0f / float(m_glowHeight));
    pass(m_glowBlurProgram, m_glowColor[1], m_glowFramebuffer[0]);
}

void GlRenderer::drawPost(const FramePacket& frame, const RenderTarget& target, FrameStats& stats) {
    const PostDesc& post = frame.post;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(m_postVao);
    // The glow, only when something in view glows.
    const bool glows = post.bloom > 0 && frame.glowing;
    if (glows) drawGlow(stats);
    // Has to follow drawGlow, which leaves its own framebuffer and viewport set.
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    // Without the glow the triangle does not read it: the software rasteriser would sample it
    // under a branch anyway.
    Program& p = m_postPrograms[m_postWidth == target.width && m_postHeight == target.height][glows];
    // The two conditions index the table as 0 or 1: a 640x360 view going to a 1280x720 target with
    // glow uses [0][1].
    glUseProgram(p.id);
    glActiveTexture(GL_TEXTURE1);
    glBindSampler(1, 0);
    glBindTexture(GL_TEXTURE_2D, m_glowColor[0]);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
    glBindTexture(GL_TEXTURE_2D, m_postColor);
    glUniform1i(p.at("uScene"), 0);
    glUniform1i(p.at("uGlow"), 1);
    glUniform2f(p.at("uSize"), float(target.width), float(target.height));
    // The centre in pixels and one over half the diagonal, which scales the distance to a corner
    // to 1. For 1280x720: 640, 360 and 2 / 1468.6, and the corner lies 734.3 away.
    glUniform3f(p.at("uEdge"), 0.5f * float(target.width), 0.5f * float(target.height),
                2.0f / std::hypot(float(target.width), float(target.height)));
    // An exposure of zero or less counts as unset and becomes 1.
    glUniform4f(p.at("uLook"), post.toneMapping ? 1.0f : 0.0f, post.exposure > 0 ? post.exposure : 1.0f,
                std::clamp(post.vignette, 0.0f, 1.0f), std::clamp(post.filmGrain, 0.0f, 1.0f));
    // Grain changes 24 times a second of game time: the same frames on every replay, still
    // while paused.
    const float grainFrame = float(std::fmod(std::floor(std::max(frame.time, 0.0) * 24.0), 4096.0));
    // Bloom 0.6 gives a strength of 0.9, and 1.5 is the most. The grain frame wraps to stay within
    // 0 to 4095: at 200 seconds, 4800 becomes 704.
    glUniform4f(p.at("uEffects"), glows ? 1.5f * std::clamp(post.bloom, 0.0f, 1.0f) : 0.0f, std::clamp(frame.screenEffects.hurt, 0.0f, 1.0f),
                std::clamp(frame.screenEffects.lowHealth, 0.0f, 1.0f), grainFrame);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.triangles;
    stats.postProcessed = true;
    // Unbinds both textures so neither is still bound for reading when a later frame renders into
    // it.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace engine
