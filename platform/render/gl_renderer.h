#pragma once
// The GL back end: draws a FramePacket with GLES 3.0 (or desktop GL 3.3 core: the same shaders
// under another #version line). Needs a current context for its whole life; the app makes it
// after the context and destroys it before. Unit meshes and textures are uploaded on first use
// and kept; textures whose image is gone are freed.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/render/frame_packet.h"
#include "platform/render/render_types.h"

namespace engine {

class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Images one call of the 2D layer can read, each on a unit of its own (GLES 3.0 and WebGL 2
// have at least 16); the overlay shader picks among this many.
inline constexpr int kOverlayImagesPerCall = 8;
// A quad over this many pixels is drawn in a call of its image alone: its pixels then read one
// image without branches (the backdrops, fades and panels), while glyphs and icons share.
inline constexpr float kOverlayLargeQuad = 192 * 192;

class GlRenderer {
public:
    // Throws RenderError (shaders that do not build, a context older than GLES 3.0 / GL 3.3).
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Draws the frame's shadow views, then clears `target` and draws the 3D view (through the
    // pass over it when the camera asks for one or the game shows an effect), then the
    // overlays. CPU time is measured by the caller.
    FrameStats draw(const FramePacket& frame, const RenderTarget& target);
    // Draws one small frame of each kind offscreen and waits for it, so the driver compiles
    // its shaders and starts its threads now rather than in the game's first frame.
    void warmUp();
    // Builds the mesh shader for the kinds of batch a level draws, so the first frames of a
    // level do not wait for them.
    void prebuildMeshPrograms();
    // The target's pixels, RGBA8, rows top to bottom (waits for the GPU).
    std::vector<std::uint8_t> readPixels(const RenderTarget& target);
    // "OpenGL ES 3.2 Mesa 22.3.6 (llvmpipe ...)", for the log.
    const std::string& description() const { return m_description; }
    bool isGles() const { return m_gles; }
    // For the benchmark: waits for the GPU before and after the pass over the view, drawn
    // `repeats` times over, and reports the time of one as FrameStats::postMs. 0: off (frames
    // timed as a whole).
    void setTimePost(int repeats) { m_timePost = std::max(repeats, 0); }

private:
    struct GpuMesh {
        unsigned vao = 0, vertices = 0, indices = 0;
        int indexCount = 0;
    };
    struct GpuTexture {
        std::weak_ptr<const ImageData> image;
        std::uint64_t version = 0;
        unsigned id = 0;
    };
    struct Program {
        unsigned id = 0;
        std::uint64_t frame = 0; // the frame whose values its uniforms hold
        std::map<std::string, int, std::less<>> uniforms;
        int at(const char* name);
    };

    // `shadow`: the coarse copy of a model, for shadow views.
    GpuMesh& mesh(const DrawBatch& batch, bool shadow = false);
    static GpuMesh upload(const MeshData& data);
    static void release(GpuMesh& mesh);
    void dropUnusedGeometry();
    unsigned texture(const std::shared_ptr<const ImageData>& image);
    void dropUnusedTextures();
    void drawMeshes(const FramePacket& frame, FrameStats& stats);
    void drawOverlays(const FramePacket& frame, FrameStats& stats);
    // gl_renderer_shadows.cpp: the depth atlas and the views drawn into it.
    void createShadowAtlas();
    void destroyShadowAtlas();
    void drawShadows(const FramePacket& frame, FrameStats& stats);
    // `lights` in the order the mesh shader's groups take them.
    void bindShadowUniforms(Program& p, const FramePacket& frame, const LightRecord* lights, int lightCount);
    // gl_renderer_post.cpp: the linear-light target of the 3D view and the pass over it. False
    // when this GL cannot render to half floats (the view then goes straight to the target).
    bool wantsPost(const FramePacket& frame) const;
    bool preparePostTarget(int width, int height);
    void destroyPostTarget();
    void drawPost(const FramePacket& frame, const RenderTarget& target, FrameStats& stats);
    void drawGlow(FrameStats& stats);
    // Copies the view's depth for soft sprites; false when there is none to copy (no pass).
    bool copyDepthForSprites();
    // The mesh shader built for one kind of batch: a sum of the k...Variant bits.
    enum : unsigned {
        kTexturedVariant = 1,
        kNormalMappedVariant = 2,
        kMeshMappingVariant = 4,
        kSpriteVariant = 8,
        kSoftSpritesVariant = 16,
        kBlendingVariant = 32,
        kLinearOutputVariant = 64,
    };
    // Above the kind's bits, the ends of the frame's five groups of lights (see gl_shaders.h),
    // four bits each: the light loops are built for them.
    static constexpr int kLightGroups = 5;
    static constexpr unsigned kLightLayoutShift = 8;
    static unsigned lightLayout(const int (&ends)[kLightGroups]);
    Program& meshProgram(unsigned variant);

    bool m_gles = true;
    std::string m_description;
    std::string m_prefix; // the #version line and limits in front of every shader
    std::map<unsigned, Program> m_meshPrograms; // by variant, built on first use
    // The 2D layer's programs for 1, 2, 4 and 8 images.
    static constexpr int kOverlayPrograms = 4;
    Program m_overlayPrograms[kOverlayPrograms];
    std::map<MeshKey, GpuMesh> m_meshes;
    std::map<std::uint8_t, GpuMesh> m_shadowModels; // by model number
    struct GpuGeometry {
        std::weak_ptr<const MeshData> data;
        std::uint64_t version = 0;
        GpuMesh mesh;
    };
    std::map<const MeshData*, GpuGeometry> m_geometry;
    std::map<const ImageData*, GpuTexture> m_textures;
    std::shared_ptr<const ImageData> m_white;
    unsigned m_instanceBuffer = 0;
    std::size_t m_instanceCapacity = 0; // bytes
    // The depth pass's draws: the opaque instances again, after the frame's own in the instance
    // buffer, grouped by mesh (depth needs no texture), so each mesh is one call.
    std::vector<DrawBatch> m_depthBatches;
    std::vector<InstanceRecord> m_depthInstances;
    void groupDepthBatches(const FramePacket& frame);
    unsigned m_overlayVao = 0, m_overlayVertices = 0, m_overlayIndices = 0;
    std::size_t m_overlayQuadCapacity = 0;
    unsigned m_repeatSampler = 0, m_clampSampler = 0;
    struct OverlayVertex {
        float x, y, u, v, r, g, b, a;
        float image; // which of its call's images the quad reads
    };
    std::vector<OverlayVertex> m_overlayScratch;
    // gl_renderer_overlay.cpp: consecutive quads and the images they read.
    struct OverlayCall {
        std::size_t firstQuad = 0, quads = 0;
        int images = 0;
        bool large = false; // holds a large quad: one image only
        const ImageData* keys[kOverlayImagesPerCall] = {}; // null: plain colour (white)
        unsigned textures[kOverlayImagesPerCall] = {};
    };
    std::vector<OverlayCall> m_overlayCalls;
    std::uint64_t m_frame = 0;

    Program m_shadowProgram;
    unsigned m_shadowTexture = 0, m_shadowFramebuffer = 0;
    unsigned m_shadowBuffer = 0;
    std::size_t m_shadowCapacity = 0; // bytes

    // [the view of the target's own size, read texel for texel, or filtered up to it][with the glow]
    Program m_postPrograms[2][2];
    Program m_glowDownProgram, m_glowBlurProgram;
    unsigned m_postVao = 0;
    unsigned m_postFramebuffer = 0, m_postColor = 0, m_postDepth = 0;
    int m_postWidth = 0, m_postHeight = 0;
    // The glow at a quarter of the view's size, blurred back and forth between the two.
    unsigned m_glowFramebuffer[2] = {0, 0}, m_glowColor[2] = {0, 0};
    // The opaque view's depth, copied for soft sprites to read while the view's own is bound.
    unsigned m_depthCopyFramebuffer = 0, m_depthCopy = 0;
    int m_glowWidth = 0, m_glowHeight = 0;
    bool m_postUnavailable = false;
    bool m_linearOutput = false; // the view draws into the post target this frame
    int m_timePost = 0;
};

// A framebuffer of its own (colour and depth), for rendering with no window or at a size of
// its own. Needs a current context.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height); // throws RenderError
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;
    RenderTarget target() const { return {m_framebuffer, m_width, m_height}; }

private:
    unsigned m_framebuffer = 0, m_color = 0, m_depth = 0;
    int m_width, m_height;
};

} // namespace engine
