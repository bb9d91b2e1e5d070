/*
 * Turns a FramePacket into GL calls. A frame runs in a fixed order: shadow maps, a depth-only pass
 * over the opaque meshes, the lit pass, an optional full-screen pass over the result, then the
 * overlays. Programs come from a common prefix plus defines, while meshes and textures are
 * uploaded when first drawn and kept in caches that are swept now and then. The passes share state
 * through members, chiefly whether the view is being drawn in linear light and the frame counter
 * that tells a program its uniforms are stale. The GL context has to be current from construction
 * to destruction.
 */
#include "platform/render/gl_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <epoxy/gl.h>

#include "platform/render/gl_pass_shaders.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/model_library.h"

namespace engine {
namespace {

// Compiles one stage and returns its name, which the caller must delete. On failure the driver's
// log, cut to the 2048-byte buffer, goes into the exception; it is read before the shader is
// deleted, since it goes with it.
unsigned compile(GLenum stage, const std::string& source, const char* name) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw RenderError(std::string("the ") + name + " shader does not compile: " + log);
    }
    return shader;
}

// Puts the prefix ahead of both sources, because GLSL wants the #version line before anything
// else, and returns a program the caller owns.
unsigned link(const std::string& prefix, const char* vertex, const char* fragment, const char* name) {
    const unsigned vs = compile(GL_VERTEX_SHADER, prefix + vertex, name);
    const unsigned fs = compile(GL_FRAGMENT_SHADER, prefix + fragment, name);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is only marked for deletion and lives until its program goes, so the
    // names can be given up here whether or not the link worked.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        throw RenderError(std::string("the ") + name + " shaders do not link: " + log);
    }
    return program;
}

// Attributes 0 to 2 are the mesh's own position, normal and uv. The nine that follow are four
// floats each, which makes up the 36 floats of an InstanceRecord.
constexpr GLuint kInstanceFirstAttribute = 3;
constexpr GLuint kInstanceAttributes = 9; // model (4), normal (3), colour, emission

} // namespace

// Asks the driver for a location once per name and remembers the answer. That includes -1 for a
// uniform the program does not use, which the glUniform calls silently ignore.
int GlRenderer::Program::at(const char* name) {
    if (auto it = uniforms.find(name); it != uniforms.end()) return it->second;
    const int location = glGetUniformLocation(id, name);
    uniforms.emplace(name, location);
    return location;
}

GlRenderer::GlRenderer() {
    m_gles = !epoxy_is_desktop_gl();
    const int version = epoxy_gl_version();
    const char* versionText = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* rendererText = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    m_description = std::string(versionText ? versionText : "?") + " (" + (rendererText ? rendererText : "?") + ")";
    // The version is ten times the major number plus the minor, so desktop GL 3.2 reads as 32 and
    // is refused, while GLES 3.0 reads as 30 and passes.
    if ((m_gles && version < 30) || (!m_gles && version < 33))
        throw RenderError("the GL context is too old for the renderer: " + m_description);

    // The array sizes come from the C++ constants, so shaders and uploads agree on them. The face
    // tile comes out as (341.0 / 2048.0), from 2048 / 2 / 3 rounded down; the .0 endings make GLSL
    // divide floats, as integers would give 0.
    const std::string prefix = std::string(m_gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                                  : "#version 330 core\n") +
                               "#define MAX_LIGHTS " + std::to_string(kMaxLights) + "\n" +
                               "#define SHADOW_SLOTS " + std::to_string(kMaxShadowMaps) + "\n" +
                               "#define SHADOW_FACES " + std::to_string(kShadowFaces) + "\n" +
                               "#define SHADOW_FACE_TILE (" + std::to_string(kShadowFaceSize) + ".0 / " +
                               std::to_string(kShadowAtlasSize) + ".0)\n";
    m_prefix = prefix;
    static_assert(kOverlayImagesPerCall == 8, "the overlay shader's branches pick among up to eight images");
    for (int i = 0; i < kOverlayPrograms; ++i) {
        // Program i takes 1 << i images, so i = 2 takes four. The units array has room for eight,
        // which bounds how many programs there can be.
        const int images = 1 << i;
        Program& program = m_overlayPrograms[i];
        program.id = link(prefix + "#define IMAGES " + std::to_string(images) + "\n", shaders::kOverlayVertex,
                          shaders::kOverlayFragment, "overlay");
        GLint units[kOverlayImagesPerCall];
        for (int u = 0; u < images; ++u) units[u] = u;
        // glUniform acts on the program in use, hence the call before it. The sampler units stay
        // with the program, so they are set just this once.
        glUseProgram(program.id);
        glUniform1iv(program.at("uImages"), images, units);
    }
    glUseProgram(0);
    m_shadowProgram.id = link(prefix, shaders::kShadowVertex, shaders::kShadowFragment, "shadow");
    // The first index says whether the view has the target's own size, the second whether there is
    // glow to add. Code that picks a program has to use the same order.
    for (int atSize = 0; atSize < 2; ++atSize)
        for (int glow = 0; glow < 2; ++glow)
            m_postPrograms[atSize][glow].id =
                link(prefix + "#define SCENE_AT_SIZE " + std::to_string(atSize) + "\n#define GLOW " + std::to_string(glow) + "\n",
                     shaders::kPostVertex, shaders::kPostFragment, "post");
    m_glowDownProgram.id = link(prefix, shaders::kPostVertex, shaders::kGlowDownFragment, "glow down");
    m_glowBlurProgram.id = link(prefix, shaders::kPostVertex, shaders::kGlowBlurFragment, "glow blur");
    createShadowAtlas();
    // Stays without attributes: the pass's triangle comes from gl_VertexID, but a core profile
    // still refuses to draw with no vertex array bound.
    glGenVertexArrays(1, &m_postVao);

    glGenBuffers(1, &m_instanceBuffer);
    glGenVertexArrays(1, &m_overlayVao);
    glGenBuffers(1, &m_overlayVertices);
    glGenBuffers(1, &m_overlayIndices);
    glBindVertexArray(m_overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_overlayVertices);
    // The offsets are written out by hand as floats 0, 2, 4 and 8, so OverlayVertex must keep its
    // members in groups of two, two, four and one, in that order.
    const auto stride = GLsizei(sizeof(OverlayVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    // The index buffer binding is part of the vertex array's state, so it is made while the array
    // is bound. The array buffer binding is not; each glVertexAttribPointer call above captured
    // it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_overlayIndices);
    glBindVertexArray(0);

    // A sampler object overrides the wrapping and filtering of the texture on its unit, which is
    // why texture() sets no parameters on what it uploads.
    glGenSamplers(1, &m_repeatSampler);
    glSamplerParameteri(m_repeatSampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(m_repeatSampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(m_repeatSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(m_repeatSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenSamplers(1, &m_clampSampler);
    glSamplerParameteri(m_clampSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(m_clampSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(m_clampSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(m_clampSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    // One opaque white pixel that texture() uses in place of a null image. The renderer keeps a
    // reference for its whole life, so the sweep of unused textures does not drop it.
    auto white = std::make_shared<ImageData>();
    white->width = white->height = 1;
    white->pixels = {255, 255, 255, 255};
    m_white = white;
    // An error raised before the constructor ran would also be reported here, so the context
    // should arrive with none pending.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        throw RenderError("GL error " + std::to_string(error) + " while setting up the renderer");
}

// Finds the lit program for a variant or builds it on the spot, which stalls the frame that first
// needs it. The variant's low bits become 0/1 defines and the bits above them hold the light
// layout.
GlRenderer::Program& GlRenderer::meshProgram(unsigned variant) {
    if (auto it = m_meshPrograms.find(variant); it != m_meshPrograms.end()) return it->second;
    auto bit = [&](unsigned b) { return (variant & b) ? "1\n" : "0\n"; };
    // The light groups' ends, four bits each above the kind's bits.
    std::string groups;
    // The names stand in the order of the groups in lightLayout(), as g picks both the name and
    // its four bits. Each value is the index just past the group's last light.
    static const char* const kGroupNames[kLightGroups] = {"LIGHTS_BEAM_SHADOWED", "LIGHTS_SPOT_SHADOWED",
                                                          "LIGHTS_POINT_SHADOWED", "LIGHTS_BEAM", "LIGHTS_ALL"};
    for (int g = 0; g < kLightGroups; ++g)
        groups += std::string("#define ") + kGroupNames[g] + " " +
                  std::to_string((variant >> (kLightLayoutShift + 4 * unsigned(g))) & 15u) + "\n";
    const std::string defines = groups + std::string("#define TEXTURED ") + bit(kTexturedVariant) + "#define NORMAL_MAPPED " +
                                bit(kNormalMappedVariant) + "#define MAPPING " + bit(kMeshMappingVariant) +
                                "#define SPRITE " + bit(kSpriteVariant) + "#define SOFT_SPRITES " +
                                bit(kSoftSpritesVariant) + "#define BLENDING " + bit(kBlendingVariant) +
                                "#define LINEAR_OUTPUT " + bit(kLinearOutputVariant);
    Program program;
    program.id = link(m_prefix + defines, shaders::kMeshVertex, shaders::kMeshFragment, "mesh");
    return m_meshPrograms.emplace(variant, std::move(program)).first->second;
}

// Builds four light layouts, each with four mesh kinds, blended and not, plus soft sprites: 36
// programs in all.
void GlRenderer::prebuildMeshPrograms() {
    // The kinds of batch a level draws through the pass over the view, for the layouts of a
    // frame with the flashlight's shadowed beam and none to all of the other maps on point
    // lights; other kinds and layouts on first use.
    const unsigned textured = kTexturedVariant;
    for (int points = 0; points < kMaxShadowMaps; ++points) {
        // With two points this gives 1, 1, 3, 3, 8: the beam is light 0, the shadowed point lights
        // are 1 and 2, no spot or further beam follows, and plain lights fill the rest. The last
        // end is always kMaxLights because drawMeshes() pads the list that far.
        const int ends[kLightGroups] = {1, 1, 1 + points, 1 + points, kMaxLights};
        const unsigned layout = lightLayout(ends);
        for (unsigned kind : {0u, textured, textured | kNormalMappedVariant, textured | kMeshMappingVariant})
            for (unsigned blend : {0u, unsigned(kBlendingVariant)})
                meshProgram(kind | blend | kLinearOutputVariant | layout);
        meshProgram(kSpriteVariant | kSoftSpritesVariant | kBlendingVariant | kLinearOutputVariant | layout);
    }
}

// Packs the group ends four bits apiece, the first group lowest: 1, 1, 3, 3, 8 becomes 0x83311
// before the shift. The clamp to kMaxLights, which is 8, keeps an end from spilling into its
// neighbour's bits.
unsigned GlRenderer::lightLayout(const int (&ends)[kLightGroups]) {
    unsigned layout = 0;
    for (int g = 0; g < kLightGroups; ++g)
        layout |= unsigned(std::clamp(ends[g], 0, kMaxLights)) << (kLightLayoutShift + 4 * unsigned(g));
    return layout;
}

// Deletes the GL objects but leaves their names in the struct, so the caller must overwrite or
// erase the entry afterwards.
void GlRenderer::release(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vertices);
    glDeleteBuffers(1, &m.indices);
}

// Deletes GL objects by name, so the context that made them must still be current.
GlRenderer::~GlRenderer() {
    for (auto& [key, m] : m_meshes) {
        release(m);
    }
    for (auto& [key, m] : m_shadowModels) {
        release(m);
    }
    for (auto& [key, g] : m_geometry) {
        release(g.mesh);
    }
    for (auto& [key, t] : m_textures) glDeleteTextures(1, &t.id);
    glDeleteBuffers(1, &m_instanceBuffer);
    glDeleteVertexArrays(1, &m_overlayVao);
    glDeleteBuffers(1, &m_overlayVertices);
    glDeleteBuffers(1, &m_overlayIndices);
    glDeleteSamplers(1, &m_repeatSampler);
    glDeleteSamplers(1, &m_clampSampler);
    for (auto& [variant, program] : m_meshPrograms) glDeleteProgram(program.id);
    for (const Program& program : m_overlayPrograms) glDeleteProgram(program.id);
    glDeleteProgram(m_shadowProgram.id);
    for (auto& row : m_postPrograms)
        for (Program& program : row) glDeleteProgram(program.id);
    glDeleteProgram(m_glowDownProgram.id);
    glDeleteProgram(m_glowBlurProgram.id);
    destroyShadowAtlas();
    destroyPostTarget();
    glDeleteVertexArrays(1, &m_postVao);
}

// Picks one of three caches: a batch's own geometry by its address, a model's shadow mesh by its
// number, or the shared meshes by MeshKey. A miss uploads, which changes the bound vertex array
// and array buffer, so callers bind what they need after this call.
GlRenderer::GpuMesh& GlRenderer::mesh(const DrawBatch& batch, bool shadow) {
    if (batch.geometry) {
        GpuGeometry& g = m_geometry[batch.geometry.get()];
        // The address alone is not enough: once a MeshData is freed, a new one can be allocated at
        // the same place and even carry the same version. The expired weak pointer gives that case
        // away and forces a new upload.
        if (g.mesh.vao != 0 && g.version == batch.geometryVersion && !g.data.expired()) return g.mesh;
        if (g.mesh.vao != 0) {
            release(g.mesh);
        }
        g.data = batch.geometry;
        g.version = batch.geometryVersion;
        g.mesh = upload(*batch.geometry);
        return g.mesh;
    }
    // Shadows of a model use its separate shadow mesh. A number the library does not know drops
    // through to the lookups below.
    if (shadow && batch.mesh.model != 0) {
        if (auto it = m_shadowModels.find(batch.mesh.model); it != m_shadowModels.end()) return it->second;
        if (const Model* model = modelByNumber(batch.mesh.model))
            return m_shadowModels.emplace(batch.mesh.model, upload(*model->shadowMesh)).first->second;
    }
    if (auto it = m_meshes.find(batch.mesh); it != m_meshes.end()) return it->second;
    if (const Model* model = modelByNumber(batch.mesh.model))
        return m_meshes.emplace(batch.mesh, upload(*model->mesh)).first->second;
    // The unit shape is built here, also for a model number that is not found. Capsules get one
    // mesh for each distinct aspect, since the aspect is part of the key.
    return m_meshes.emplace(batch.mesh, upload(buildMesh(batch.mesh.kind, batch.mesh.capsuleAspect))).first->second;
}

// Frees meshes whose MeshData is gone. The GL objects are released by hand before the entry is
// erased, and erase() hands back the next iterator, so the loop advances only when it keeps an
// entry.
void GlRenderer::dropUnusedGeometry() {
    for (auto it = m_geometry.begin(); it != m_geometry.end();) {
        if (it->second.data.expired()) {
            release(it->second.mesh);
            it = m_geometry.erase(it);
        } else {
            ++it;
        }
    }
}

// Makes a vertex array that is only half set up: the mesh attributes point at their buffer, while
// the instance attributes are enabled without a source. Whoever draws with it has to set those
// pointers first.
GlRenderer::GpuMesh GlRenderer::upload(const MeshData& data) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vertices);
    glGenBuffers(1, &m.indices);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
                 GL_STATIC_DRAW);
    const auto stride = GLsizei(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // A divisor of 1 moves these attributes on once per instance instead of once per vertex. Their
    // pointers depend on where a batch starts in the instance buffer, so they are left to the
    // draw.
    for (GLuint a = 0; a < kInstanceAttributes; ++a) {
        glEnableVertexAttribArray(kInstanceFirstAttribute + a);
        glVertexAttribDivisor(kInstanceFirstAttribute + a, 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(std::uint32_t)), data.indices.data(),
                 GL_STATIC_DRAW);
    // Unbound before anything else is bound, as a later index buffer would otherwise replace this
    // mesh's own.
    glBindVertexArray(0);
    m.indexCount = int(data.indices.size());
    return m;
}

// Returns the texture for an image, uploading it when it is new, has another version, or its
// address now belongs to another image. An upload leaves the texture bound on the active unit but
// a cache hit binds nothing, so callers bind the returned name themselves.
unsigned GlRenderer::texture(const std::shared_ptr<const ImageData>& image) {
    const ImageData& img = image ? *image : *m_white;
    const std::shared_ptr<const ImageData>& owner = image ? image : m_white;
    GpuTexture& t = m_textures[&img];
    if (t.id != 0 && t.version == img.version && !t.image.expired()) return t.id;
    // An entry that is out of date keeps its GL name and only has its storage replaced.
    if (t.id == 0) glGenTextures(1, &t.id);
    t.image = owner;
    t.version = img.version;
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool coverage = img.channels == 1;
    // A 2 by 3 image needs 6 bytes with one channel and 24 otherwise: any channel count but 1 is
    // read as four bytes a pixel. Extra bytes are accepted and ignored.
    const bool valid = img.width > 0 && img.height > 0 &&
                       img.pixels.size() >= std::size_t(img.width) * std::size_t(img.height) * (coverage ? 1 : 4);
    if (!valid) {
        // A malformed image draws white rather than reading past its pixels.
        const std::uint8_t white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    } else if (coverage) {
        // Coverage images tint: white, with the coverage as alpha. Expanded here rather than
        // swizzled, since WebGL2 has no texture swizzle.
        std::vector<std::uint8_t> rgba(std::size_t(img.width) * std::size_t(img.height) * 4, 255);
        // Only the alpha byte is written, as the buffer starts out filled with 255: a coverage of
        // 128 becomes 255, 255, 255, 128.
        for (std::size_t i = 0, n = std::size_t(img.width) * std::size_t(img.height); i < n; ++i)
            rgba[4 * i + 3] = img.pixels[i];
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    }
    // The repeat sampler filters between mip levels, and a texture lacking them would be
    // incomplete and sample as black. They are remade after each upload, since the old levels
    // belong to the old pixels.
    glGenerateMipmap(GL_TEXTURE_2D);
    return t.id;
}

void GlRenderer::dropUnusedTextures() {
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second.image.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

// Draws one frame into the target and returns its counts. The counter goes up first because
// drawMeshes() compares it with each program's own to decide whether to send the frame's uniforms
// again.
FrameStats GlRenderer::draw(const FramePacket& frame, const RenderTarget& target) {
    FrameStats stats;
    ++m_frame;
    // True on every 64th call, so the walk over both caches is spread thin and a dead image or
    // mesh may hold its memory for up to that many frames.
    if ((m_frame & 63) == 0) {
        dropUnusedTextures();
        dropUnusedGeometry();
    }
    // glClear obeys the scissor box and the write masks, so whatever earlier drawing left behind
    // is reset before the targets are cleared.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (frame.hasCamera) drawShadows(frame, stats);
    // A scaled view goes through the pass, which brings it up to the target's size.
    const float scale = std::clamp(frame.renderScale, kMinRenderScale, 1.0f);
    // A width of 1280 at a scale of 0.75 gives 960. The floor of one pixel keeps a tiny target
    // from rounding down to nothing.
    const int viewWidth = std::max(1, int(std::lround(float(target.width) * scale)));
    const int viewHeight = std::max(1, int(std::lround(float(target.height) * scale)));
    // The tests run left to right, so no intermediate target is prepared for an empty window. If
    // preparing it fails, the frame is drawn straight into the target at full size, without the
    // pass. The result also picks the shader variant in drawMeshes().
    m_linearOutput = wantsPost(frame) && target.width > 0 && target.height > 0 &&
                     preparePostTarget(viewWidth, viewHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, m_linearOutput ? m_postFramebuffer : target.framebuffer);
    if (m_linearOutput)
        glViewport(0, 0, viewWidth, viewHeight);
    else
        glViewport(0, 0, target.width, target.height);
    if (m_linearOutput) {
        // Linear light, and nothing glows where nothing was drawn.
        auto linear = [](float c) { return std::pow(std::clamp(c, 0.0f, 1.0f), 2.2f); };
        // A channel of 0.5 clears to about 0.22, the same conversion drawMeshes() applies to the
        // fog and ambient colours.
        glClearColor(linear(frame.clearColor.r), linear(frame.clearColor.g), linear(frame.clearColor.b), 0);
    } else {
        glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1);
    }
    glClearDepthf(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (frame.hasCamera) drawMeshes(frame, stats);
    if (m_linearOutput) {
        // GL queues its work, so without this wait the clock would also count the mesh drawing
        // still pending.
        if (m_timePost > 0) glFinish();
        const auto start = std::chrono::steady_clock::now();
        // Timed, the pass runs several times over between the waits: the time a wait itself
        // takes on a busy machine is shared out instead of swamping the pass.
        for (int i = 0; i < std::max(m_timePost, 1); ++i)
            drawPost(frame, target, stats);
        if (m_timePost > 0) {
            glFinish();
            // The elapsed time is divided by the number of runs: four runs in 20 ms are reported
            // as 5 ms.
            stats.postMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                           double(m_timePost);
        }
    }
    drawOverlays(frame, stats);
    glBindVertexArray(0);
    return stats;
}

// Gathers the opaque batches by mesh for the depth pass, where textures and materials make no
// difference, so batches that share a mesh become one draw. Instances of such a group need to be
// contiguous and are copied to m_depthInstances.
void GlRenderer::groupDepthBatches(const FramePacket& frame) {
    m_depthBatches.clear();
    m_depthInstances.clear();
    const auto base = std::uint32_t(frame.instances.size());
    for (const DrawBatch& batch : frame.batches) {
        if (batch.count == 0 || batch.blended) continue;
        if (batch.geometry) { // its own vertices: a call of its own, from the frame's instances
            m_depthBatches.push_back(batch);
            continue;
        }
        // The first batch with a given mesh collects the instances of all the others, so later
        // ones have nothing left to add.
        const bool seen = std::any_of(m_depthBatches.begin(), m_depthBatches.end(),
                                      [&](const DrawBatch& d) { return !d.geometry && d.mesh == batch.mesh; });
        if (seen) continue;
        DrawBatch group;
        group.mesh = batch.mesh;
        // Indices count on from the frame's own instances, because drawMeshes() uploads these
        // copies right behind them. With 10 frame instances and two box batches of 3 and 2, the
        // group starts at 10 and counts 5.
        group.first = base + std::uint32_t(m_depthInstances.size());
        for (const DrawBatch& same : frame.batches)
            if (same.count > 0 && !same.blended && !same.geometry && same.mesh == batch.mesh)
                m_depthInstances.insert(m_depthInstances.end(), frame.instances.begin() + same.first,
                                        frame.instances.begin() + same.first + same.count);
        group.count = base + std::uint32_t(m_depthInstances.size()) - group.first;
        m_depthBatches.push_back(std::move(group));
    }
}

// Uploads the frame's instances, lays down the opaque depth, then shades the batches in the
// packet's order. It relies on that order for blending, and restores the depth, colour mask and
// blend state it changed before it returns.
void GlRenderer::drawMeshes(const FramePacket& frame, FrameStats& stats) {
    if (frame.instances.empty()) return;
    groupDepthBatches(frame);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // left-handed axes: outward faces wind clockwise on screen
    glDisable(GL_BLEND);

    const std::size_t frameBytes = frame.instances.size() * sizeof(InstanceRecord);
    const std::size_t bytes = frameBytes + m_depthInstances.size() * sizeof(InstanceRecord);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    // Grows to at least double and does not shrink here: with room for 100 KB, a need of 120 KB
    // allocates 200 KB. Slowly growing scenes thus seldom change the size.
    if (bytes > m_instanceCapacity) m_instanceCapacity = std::max(bytes, m_instanceCapacity * 2);
    // Orphan the old storage so the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_instanceCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(frameBytes), frame.instances.data());
    if (!m_depthInstances.empty())
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(frameBytes), GLsizeiptr(bytes - frameBytes), m_depthInstances.data());

    const auto stride = GLsizei(sizeof(InstanceRecord));
    // Points the instance attributes at the batch's first record. The GL versions supported have
    // no draw call with a base instance, so the offset goes into the pointers: instance 10 starts
    // at byte 1440, at 144 bytes a record.
    auto bindInstances = [&](const DrawBatch& batch) -> GpuMesh& {
        if ((batch.mesh.kind == MeshKind::Plane || batch.mesh.kind == MeshKind::Sprite) && !batch.geometry &&
            !batch.mesh.model)
            glDisable(GL_CULL_FACE); // a plane is a single sheet: seen from either side
        else
            glEnable(GL_CULL_FACE);
        // Comes before the two binds because it may upload a mesh, which leaves no vertex array
        // and a different array buffer bound. The pointers below capture whichever buffer is
        // bound.
        GpuMesh& m = mesh(batch);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
        const std::size_t base = std::size_t(batch.first) * sizeof(InstanceRecord);
        for (GLuint a = 0; a < kInstanceAttributes; ++a)
            glVertexAttribPointer(kInstanceFirstAttribute + a, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + a * sizeof(Vec4)));
        return m;
    };

    // Depth first, with no colour: the lit pass then shades each pixel once, however the
    // batches overlap (a crowd in front of a wall drawn before it).
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glUseProgram(m_shadowProgram.id);
    glUniformMatrix4fv(m_shadowProgram.at("uViewProjection"), 1, GL_FALSE, &frame.viewProjection[0][0]);
    for (const DrawBatch& batch : m_depthBatches) {
        GpuMesh& m = bindInstances(batch);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(batch.count));
        ++stats.drawCalls;
        ++stats.depthDrawCalls;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The lit pass draws the same surfaces again at equal depth, so with GL_LESS the opaque pixels
    // would fail the test against themselves.
    glDepthFunc(GL_LEQUAL);
    // The pre-pass wrote every opaque pixel's depth; the lit pass only tests against it.
    glDepthMask(GL_FALSE);

    const EnvironmentDesc& env = frame.environment;
    auto linear = [](float c) { return std::pow(std::clamp(c, 0.0f, 1.0f), 2.2f); };
    const float ambient = std::max(env.ambientIntensity, 0.0f);
    const int lightCount = int(std::min<std::size_t>(frame.lights.size(), kMaxLights));
    stats.lights = lightCount;
    // In the shader's five groups: beams with a shadow, other spots with one, point lights
    // with one, beams, the rest; the programs are built for the groups' ends.
    LightRecord lights[kMaxLights];
    int groups[kLightGroups] = {};
    {
        auto groupOf = [](const LightRecord& l) {
            // A cosine is never below -1, so the -2 that marks a point light falls under -1.5 and
            // each real cone lies above it. The beam flag counts only on a spot.
            const bool spot = l.directionCone.w > -1.5f, beam = l.coneInner.z > 0.5f && spot;
            if (l.coneInner.y >= 0) return beam ? 0 : spot ? 1 : 2;
            return beam ? 3 : 4;
        };
        // Copies the lights group by group, keeping their order within each, and notes the running
        // end. One shadowed beam, two shadowed point lights and a lamp give 1, 1, 3, 3, 4; the
        // last end is raised to 8 after the padding.
        int n = 0;
        for (int group = 0; group < kLightGroups; ++group) {
            for (int i = 0; i < lightCount; ++i)
                if (groupOf(frame.lights[std::size_t(i)]) == group) lights[n++] = frame.lights[std::size_t(i)];
            groups[group] = n;
        }
    }
    // The plain lights' group is filled to kMaxLights with lights out of reach, so layouts
    // differ only by the shadowed lights and beams: a handful, built up front, rather than one
    // for each number of lamps in view, each new one a stall while the driver builds its
    // programs. A real GPU skips them on its first test; llvmpipe pays a plain light's work.
    for (int i = groups[kLightGroups - 1]; i < kMaxLights; ++i) {
        lights[i] = LightRecord{};
        lights[i].positionRange = Vec4(0, -1e6f, 0, 1);
        lights[i].color = Vec4(0);
    }
    groups[kLightGroups - 1] = kMaxLights;
    const unsigned layout = lightLayout(groups);
    Vec4 positions[kMaxLights], colors[kMaxLights], cones[kMaxLights];
    Vec2 inner[kMaxLights];
    for (int i = 0; i < kMaxLights; ++i) {
        positions[i] = lights[i].positionRange;
        colors[i] = lights[i].color;
        cones[i] = lights[i].directionCone;
        // A beam's profile runs over the angle off its axis as a share of the half cone.
        const float half = std::acos(std::clamp(lights[i].directionCone.w, -1.0f, 1.0f));
        inner[i] = Vec2(lights[i].coneInner.x, 1.0f / std::max(half, 1e-3f));
    }
    // Each kind of batch has its program; the frame's values go to each the first time it is used.
    auto use = [&](unsigned variant) -> Program& {
        Program& p = meshProgram(variant);
        glUseProgram(p.id);
        if (p.frame == m_frame) return p;
        p.frame = m_frame;
        glUniformMatrix4fv(p.at("uViewProjection"), 1, GL_FALSE, &frame.viewProjection[0][0]);
        glUniform3fv(p.at("uCameraPosition"), 1, &frame.cameraPosition[0]);
        // The view's right and up in the world, for sprites to face the camera.
        glUniform3f(p.at("uCameraRight"), frame.view[0][0], frame.view[1][0], frame.view[2][0]);
        glUniform3f(p.at("uCameraUp"), frame.view[0][1], frame.view[1][1], frame.view[2][1]);
        glUniform3f(p.at("uAmbient"), linear(env.ambient.r) * ambient, linear(env.ambient.g) * ambient,
                    linear(env.ambient.b) * ambient);
        glUniform3f(p.at("uFogColor"), linear(env.fogColor.r), linear(env.fogColor.g), linear(env.fogColor.b));
        // Pushes the end past the start, so that equal or reversed distances still leave a span
        // for the fog to build up over.
        glUniform3f(p.at("uFog"), env.fogStart, std::max(env.fogEnd, env.fogStart + 1e-3f), env.fog ? 1.0f : 0.0f);
        glUniform4fv(p.at("uLightPositionRange"), kMaxLights, &positions[0][0]);
        glUniform4fv(p.at("uLightColor"), kMaxLights, &colors[0][0]);
        glUniform4fv(p.at("uLightDirectionCone"), kMaxLights, &cones[0][0]);
        glUniform2fv(p.at("uLightConeInner"), kMaxLights, &inner[0][0]);
        bindShadowUniforms(p, frame, lights, lightCount);
        glUniform1i(p.at("uTexture"), 0);
        glUniform1i(p.at("uNormalMap"), 2);
        if (variant & kSoftSpritesVariant) {
            const Mat4& m = frame.projection;
            glUniform1i(p.at("uSceneDepth"), 3);
            // These are the projection entries that turn view-space z into clip z and w: depth is
            // (m[2][2] * z + m[3][2]) / (m[2][3] * z + m[3][3]). With them the shader can solve a
            // stored depth for z.
            glUniform4f(p.at("uDepthSolve"), m[2][2], m[3][2], m[2][3], m[3][3]);
            glUniform2f(p.at("uViewSize"), float(m_postWidth), float(m_postHeight));
        }
        return p;
    };
    glBindSampler(2, m_repeatSampler);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, texture(nullptr)); // never sampled unmapped; but a valid texture
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, m_repeatSampler);

    bool blending = false;
    bool softSprites = false, depthCopied = false;
    Program* p = nullptr;
    for (const DrawBatch& batch : frame.batches) {
        if (batch.count == 0) continue;
        // State changes only where the kind of batch changes. As the packet puts opaque batches
        // first, this normally happens once a frame.
        if (batch.blended != blending) {
            blending = batch.blended;
            if (blending) {
                glEnable(GL_BLEND);
                // Alpha has factors of its own so that it accumulates as coverage: 0.5 over an
                // opaque pixel gives 0.5 + 0.5 * 1 = 1. The colour factors would give 0.25 + 0.5 =
                // 0.75 and leave the target partly transparent.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
                // In linear light alpha holds the glow of what lies beneath: keep it.
                if (m_linearOutput) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            }
        }
        const bool sprite = batch.mesh.kind == MeshKind::Sprite && !batch.geometry && !batch.mesh.model;
        // Copied at most once a frame, and only if there is a sprite to use it. By then the depth
        // pass has written the opaque surfaces. If the copy fails, the sprites are drawn with the
        // variant that does not read depth.
        if (sprite && !depthCopied) {
            depthCopied = true;
            softSprites = copyDepthForSprites();
        }
        unsigned variant = 0;
        if (batch.texture) variant |= kTexturedVariant;
        if (batch.normalMap) variant |= kNormalMappedVariant;
        if (batch.mapping == TextureMapping::Mesh) variant |= kMeshMappingVariant;
        if (sprite) variant |= kSpriteVariant;
        if (sprite && softSprites) variant |= kSoftSpritesVariant;
        if (blending) variant |= kBlendingVariant;
        if (m_linearOutput) variant |= kLinearOutputVariant;
        // The light layout is the same for the whole frame; only the lower bits differ from batch
        // to batch.
        p = &use(variant | layout);
        GpuMesh& m = bindInstances(batch);
        glUniform1f(p->at("uTextureScale"), batch.textureScale);
        glBindTexture(GL_TEXTURE_2D, texture(batch.texture));
        if (batch.normalMap) {
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, texture(batch.normalMap));
            // The next batch binds its colour texture to whichever unit is active, so unit 0 has
            // to be selected again.
            glActiveTexture(GL_TEXTURE0);
        }
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(batch.count));
        ++stats.drawCalls;
        stats.triangles += std::int64_t(m.indexCount / 3) * batch.count;
        stats.instances += int(batch.count);
    }
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    // A sampler left on a unit would go on overriding the filtering of whatever texture a later
    // pass binds there.
    glBindSampler(0, 0);
    glBindSampler(2, 0);
    if (softSprites) {
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
}

// Draws three tiny frames off screen, since many drivers finish building a shader only when it is
// first drawn with. It leaves framebuffer 0 bound.
void GlRenderer::warmUp() {
    const OffscreenTarget target(4, 4);
    FramePacket frame;
    frame.width = frame.height = 4;
    frame.hasCamera = true;
    frame.viewProjection = Mat4(0.1f);
    // Mat4(0.1f) puts 0.1 on the whole diagonal, w included, and the division by w would then
    // cancel the scaling. With w back at 1 the mesh really shrinks to a tenth.
    frame.viewProjection[3][3] = 1;
    InstanceRecord instance;
    frame.instances.push_back(instance);
    DrawBatch batch;
    batch.count = 1;
    frame.batches.push_back(batch);
    DrawList2D overlay;
    overlay.quads.push_back({{0, 0}, {2, 2}, {0, 0}, {1, 1}, {1, 1, 1, 0.5f}, nullptr});
    frame.overlays.push_back(&overlay);
    draw(frame, target.target());
    // Once more through the shadow atlas and the pass over the view, so the driver builds
    // those shaders now too.
    frame.post.toneMapping = true;
    frame.post.bloom = 1;
    frame.glowing = true;
    frame.post.vignette = frame.post.filmGrain = 1;
    frame.lights.push_back({});
    // Slot 0 makes this a shadowed light, and the default cone of -2 makes it a point light. It
    // refers to the one shadow slot added next.
    frame.lights.back().coneInner.y = 0;
    frame.shadowSlots.push_back({});
    ShadowView view;
    view.size = 4;
    view.batchCount = 1;
    frame.shadowViews.push_back(view);
    frame.shadowCasters.push_back(Mat4(1));
    frame.shadowBatches.push_back(batch);
    draw(frame, target.target());
    // And the pass's triangle for frames with nothing glowing.
    frame.glowing = false;
    draw(frame, target.target());
    // Waits for the queued draws, so their cost falls here and not on the first real frame.
    glFinish();
    destroyPostTarget(); // made again at the window's size
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns the target as tightly packed RGBA rows, top row first. A zero or negative size gives an
// empty vector without touching GL. The target's framebuffer stays bound afterwards.
std::vector<std::uint8_t> GlRenderer::readPixels(const RenderTarget& target) {
    std::vector<std::uint8_t> pixels(std::size_t(std::max(target.width, 0)) * std::size_t(std::max(target.height, 0)) * 4);
    if (pixels.empty()) return pixels;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom to top; images run top to bottom.
    const std::size_t row = std::size_t(target.width) * 4;
    std::vector<std::uint8_t> swap(row);
    // Swaps rows from both ends towards the middle. With a height of 5 it swaps 0 with 4 and 1
    // with 3, and row 2 stays where it is.
    for (int y = 0; y < target.height / 2; ++y) {
        std::uint8_t* a = pixels.data() + std::size_t(y) * row;
        std::uint8_t* b = pixels.data() + std::size_t(target.height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255; // a screenshot is opaque
    return pixels;
}

// Makes a colour and a depth-stencil renderbuffer, which can be drawn to and read back but not
// sampled as textures. Framebuffer 0 is bound on return, whatever was bound before.
OffscreenTarget::OffscreenTarget(int width, int height) : m_width(width), m_height(height) {
    glGenFramebuffers(1, &m_framebuffer);
    glGenRenderbuffers(1, &m_color);
    glGenRenderbuffers(1, &m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // A constructor that throws never gets its destructor run, so the three objects are
        // deleted by hand first.
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteRenderbuffers(1, &m_color);
        glDeleteRenderbuffers(1, &m_depth);
        throw RenderError("cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                          " offscreen framebuffer (status " + std::to_string(status) + ")");
    }
}

// The RenderTarget that target() gives out refers to this framebuffer, so it must not be drawn to
// once this object is gone.
OffscreenTarget::~OffscreenTarget() {
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteRenderbuffers(1, &m_color);
    glDeleteRenderbuffers(1, &m_depth);
}

} // namespace engine
