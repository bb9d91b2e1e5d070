// The shadow atlas: one 16-bit depth texture, compared in the shader with filtering (each
// lookup is a 2x2 comparison; the mesh shader takes four, placed to weigh 4x4 texels as nine
// would).
#include <algorithm>

#include <epoxy/gl.h>

#include "platform/render/gl_renderer.h"
#include "platform/render/mesh_builder.h"

namespace engine {

// Draw and read buffer state belongs to the framebuffer object, so it is set while that object is
// bound, and the completeness check also has to come before the unbinding. The default framebuffer
// is bound again before the throw, so a failure does not leave the atlas as the target.
void GlRenderer::createShadowAtlas() {
    glGenTextures(1, &m_shadowTexture);
    glBindTexture(GL_TEXTURE_2D, m_shadowTexture);
    // No pixels are given, so the depths are undefined until drawShadows clears a view's square.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowAtlasSize, kShadowAtlasSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    // The default minifying filter expects mip levels; with only level 0 here the texture would be
    // incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A lookup gives 1 where the tested depth is at or before the stored one, so 1 means lit, as
    // shadowFactor returns it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &m_shadowFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadowTexture, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, and desktop GL 3.3 counts a framebuffer as incomplete if its
    // draw or read buffer names an empty one.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw RenderError("cannot make the shadow atlas framebuffer (status " + std::to_string(status) + ")");
    glGenBuffers(1, &m_shadowBuffer);
}

// Needs the GL context current. m_shadowCapacity may keep its value: drawShadows gives the buffer
// fresh storage of that size in each frame it draws, so a newly made buffer works with it.
void GlRenderer::destroyShadowAtlas() {
    glDeleteFramebuffers(1, &m_shadowFramebuffer);
    glDeleteTextures(1, &m_shadowTexture);
    glDeleteBuffers(1, &m_shadowBuffer);
}

void GlRenderer::drawShadows(const FramePacket& frame, FrameStats& stats) {
    stats.shadowMaps = int(frame.shadowSlots.size());
    if (frame.shadowViews.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFramebuffer);
    // The depth mask also governs glClear: with it off, the clears below would leave old depths in
    // place.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Only the sides facing away from the light go into the map: a lit face is then never
    // compared with itself (no acne), and the caster's thickness is the only gap.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glFrontFace(GL_CW);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Stored depths move away from the light by a quarter of the triangle's depth slope plus one
    // smallest depth step.
    glPolygonOffset(0.25f, 1.0f);
    // glClear ignores the viewport but obeys the scissor. Without it, each view's clear would wipe
    // the tiles drawn before it.
    glEnable(GL_SCISSOR_TEST);

    const std::size_t bytes = frame.shadowCasters.size() * sizeof(Mat4);
    glBindBuffer(GL_ARRAY_BUFFER, m_shadowBuffer);
    // Grows to at least double, so slowly rising caster counts do not resize it each frame: with
    // room for 100 matrices, needing 101 makes room for 200. It never shrinks.
    if (bytes > m_shadowCapacity) m_shadowCapacity = std::max(bytes, m_shadowCapacity * 2);
    // Asking for new storage each frame lets the driver keep the old one for draws still in flight
    // instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_shadowCapacity), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), frame.shadowCasters.data());

    Program& p = m_shadowProgram;
    glUseProgram(p.id);
    const auto stride = GLsizei(sizeof(Mat4));
    for (const ShadowView& view : frame.shadowViews) {
        glViewport(view.x, view.y, view.size, view.size);
        glScissor(view.x, view.y, view.size, view.size);
        glClear(GL_DEPTH_BUFFER_BIT);
        ++stats.shadowPasses;
        glUniformMatrix4fv(p.at("uViewProjection"), 1, GL_FALSE, &view.viewProjection[0][0]);
        // A view with no batches still gets its clear above, so its tile holds no casters from an
        // earlier frame.
        for (std::uint32_t b = view.firstBatch; b < view.firstBatch + view.batchCount; ++b) {
            const DrawBatch& batch = frame.shadowBatches[b];
            GpuMesh& m = mesh(batch, true);
            glBindVertexArray(m.vao);
            // glVertexAttribPointer records the buffer bound at the time of the call, so this must
            // come after mesh() and before the pointers.
            glBindBuffer(GL_ARRAY_BUFFER, m_shadowBuffer);
            // The draw call has no first-instance argument, so the batch's start goes into the
            // pointers. With a 64-byte Mat4, a batch starting at caster 10 reads its four columns
            // from bytes 640, 656, 672 and 688.
            const std::size_t base = std::size_t(batch.first) * sizeof(Mat4);
            for (GLuint a = 0; a < 4; ++a)
                glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + a * sizeof(Vec4)));
            // Normals, colours and the rest are not read here; their arrays stay off so the
            // draw never fetches past this buffer.
            for (GLuint a = 7; a < 12; ++a) glDisableVertexAttribArray(a);
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(batch.count));
            // The enable flags are stored in the mesh's vertex array, so leaving them off would
            // take normals and colours from later draws that use it.
            for (GLuint a = 7; a < 12; ++a) glEnableVertexAttribArray(a);
            ++stats.drawCalls;
            ++stats.shadowDrawCalls;
            stats.triangles += std::int64_t(m.indexCount / 3) * batch.count;
        }
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
    // The shadow framebuffer, the last tile's viewport and the clockwise front face are still set
    // on return; whatever draws next has to choose its own.
    glBindVertexArray(0);
}

// Program p must be the one in use, since glUniform calls act on the current program. The atlas
// unit is set even when no light has a shadow: uTexture is a different sampler type, and GL
// rejects a draw whose samplers of two types share a unit.
void GlRenderer::bindShadowUniforms(Program& p, const FramePacket& frame, const LightRecord* lights, int lightCount) {
    glUniform1i(p.at("uShadowAtlas"), 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_shadowTexture);
    glActiveTexture(GL_TEXTURE0);
    // By light: the shadowed lights come first, so the shader reads light i's map at i.
    Mat4 matrices[kMaxShadowMaps];
    Vec4 bias[kMaxShadowMaps];
    Vec3 faces[kMaxShadowMaps];
    int used = 0;
    // Stops at the first light without a valid slot instead of skipping it, because the arrays are
    // indexed by light: a gap would shift later maps onto the wrong lights.
    for (; used < std::min(lightCount, kMaxShadowMaps); ++used) {
        const int slot = int(lights[used].coneInner.y);
        if (slot < 0 || std::size_t(slot) >= frame.shadowSlots.size()) break;
        const ShadowSlot& s = frame.shadowSlots[std::size_t(slot)];
        matrices[used] = s.atlas[0];
        // The slot picks the quarter, column by remainder and row by whole division: slot 1 starts
        // at (0.5, 0), slot 2 at (0, 0.5) and slot 3 at (0.5, 0.5).
        bias[used] = Vec4(s.normalOffset, 1.0f / float(kShadowAtlasSize), float(slot % 2) * 0.5f, float(slot / 2) * 0.5f);
        faces[used] = s.faceProjection;
    }
    // Only the first used entries were filled in, so only those are uploaded.
    if (used == 0) return;
    glUniformMatrix4fv(p.at("uShadowMatrix"), used, GL_FALSE, &matrices[0][0][0]);
    glUniform4fv(p.at("uShadowBias"), used, &bias[0][0]);
    glUniform3fv(p.at("uShadowFace"), used, &faces[0][0]);
}

} // namespace engine
