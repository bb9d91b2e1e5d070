// The 2D layer: the overlays' quads in their painter's order, in few calls. Each call binds up
// to kOverlayImagesPerCall images to units of their own and every quad says which of them it
// reads, so glyph pages, icons and plain colours drawn in turn share one call; a quad whose
// image would be one too many starts the next call, and a large quad gets a call of its image
// alone (picking among images costs every pixel of the call). The images stay the textures
// they are (no atlas), so every texel is read as before.
#include <algorithm>

#include <epoxy/gl.h>

#include "platform/render/gl_renderer.h"

namespace engine {

void GlRenderer::drawOverlays(const FramePacket& frame, FrameStats& stats) {
    std::size_t quadCount = 0;
    for (const DrawList2D* list : frame.overlays) quadCount += list->quads.size();
    if (quadCount == 0 || frame.width <= 0 || frame.height <= 0) return;

    m_overlayScratch.clear();
    m_overlayScratch.reserve(quadCount * 4);
    m_overlayCalls.clear();
    const ImageData* previous = nullptr;
    float unit = 0;
    for (const DrawList2D* list : frame.overlays)
        for (const Quad2D& q : list->quads) {
            const ImageData* image = q.image.get(); // null: a plain colour, drawn with white
            const bool large = (q.max.x - q.min.x) * (q.max.y - q.min.y) > kOverlayLargeQuad;
            OverlayCall* call = m_overlayCalls.empty() ? nullptr : &m_overlayCalls.back();
            if (!call || image != previous || (large && call->images > 1)) {
                int found = -1;
                if (call)
                    for (int i = 0; i < call->images; ++i)
                        if (call->keys[i] == image) found = i;
                const bool fits = call && (found >= 0 ? !large || call->images == 1
                                                      : !large && !call->large && call->images < kOverlayImagesPerCall);
                if (!fits) {
                    m_overlayCalls.push_back({});
                    call = &m_overlayCalls.back();
                    call->firstQuad = m_overlayScratch.size() / 4;
                    found = -1;
                }
                if (found < 0) {
                    found = call->images++;
                    call->keys[found] = image;
                    call->textures[found] = texture(q.image);
                }
                previous = image;
                unit = float(found);
            }
            call->large = call->large || large;
            ++call->quads;
            const Color& c = q.color;
            m_overlayScratch.push_back({q.min.x, q.min.y, q.uvMin.x, q.uvMin.y, c.r, c.g, c.b, c.a, unit});
            m_overlayScratch.push_back({q.max.x, q.min.y, q.uvMax.x, q.uvMin.y, c.r, c.g, c.b, c.a, unit});
            m_overlayScratch.push_back({q.max.x, q.max.y, q.uvMax.x, q.uvMax.y, c.r, c.g, c.b, c.a, unit});
            m_overlayScratch.push_back({q.min.x, q.max.y, q.uvMin.x, q.uvMax.y, c.r, c.g, c.b, c.a, unit});
        }

    glBindVertexArray(m_overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_overlayVertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_overlayScratch.size() * sizeof(OverlayVertex)), m_overlayScratch.data(),
                 GL_STREAM_DRAW);
    if (quadCount > m_overlayQuadCapacity) {
        m_overlayQuadCapacity = std::max(quadCount, m_overlayQuadCapacity * 2);
        std::vector<std::uint32_t> indices;
        indices.reserve(m_overlayQuadCapacity * 6);
        for (std::uint32_t q = 0; q < m_overlayQuadCapacity; ++q)
            for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + i);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (int i = 0; i < kOverlayImagesPerCall; ++i) glBindSampler(GLuint(i), m_clampSampler);
    unsigned bound[kOverlayImagesPerCall] = {};
    int used = 0;
    const Program* current = nullptr;
    for (const OverlayCall& call : m_overlayCalls) {
        int program = 0;
        while ((1 << program) < call.images) ++program;
        Program& p = m_overlayPrograms[program];
        if (&p != current) {
            glUseProgram(p.id);
            if (p.frame != m_frame) {
                glUniform2f(p.at("uScreen"), float(frame.width), float(frame.height));
                p.frame = m_frame;
            }
            current = &p;
        }
        for (int i = 0; i < call.images; ++i) {
            if (bound[i] == call.textures[i]) continue;
            glActiveTexture(GL_TEXTURE0 + GLenum(i));
            glBindTexture(GL_TEXTURE_2D, call.textures[i]);
            bound[i] = call.textures[i];
        }
        used = std::max(used, call.images);
        glDrawElements(GL_TRIANGLES, GLsizei(call.quads * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(call.firstQuad * 6 * sizeof(std::uint32_t)));
        ++stats.drawCalls;
        ++stats.overlayDrawCalls;
        stats.triangles += std::int64_t(call.quads) * 2;
    }
    for (int i = kOverlayImagesPerCall - 1; i >= 0; --i) {
        glBindSampler(GLuint(i), 0);
        if (i > 0 && i < used) {
            glActiveTexture(GL_TEXTURE0 + GLenum(i));
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
}

} // namespace engine
