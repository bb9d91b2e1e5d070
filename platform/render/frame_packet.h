#pragma once
// One frame as the GL back end receives it: everything culled, sorted and packed on the CPU by
// RenderScene, so the back end only uploads and draws.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/draw_list_2d.h"
#include "platform/render/render_types.h"

namespace engine {

inline constexpr int kMaxLights = 8; // per frame, the flashlight included
inline constexpr int kMaxDecals = 64; // marks kept on surfaces; the oldest gives way

// Shadows: one depth atlas of kShadowAtlasSize² in four quarters, one per shadowed light. A
// spot draws its quarter as one view; a point light draws six cube-face views of
// kShadowFaceSize² into its quarter.
inline constexpr int kMaxShadowMaps = 4;
inline constexpr int kShadowFaces = 6;
inline constexpr int kShadowAtlasSize = 2048;
inline constexpr int kShadowMapSize = kShadowAtlasSize / 2;
inline constexpr int kShadowFaceSize = kShadowMapSize / 3;

// Per-instance vertex data, laid out as the shader reads it (36 floats).
struct InstanceRecord {
    Mat4 model{1};     // unit mesh to world, the shape's size included
    Vec4 normal[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}; // normal matrix columns (w unused)
    Vec4 color{1};     // linear albedo, alpha
    Vec4 emission{0};  // linear glow (rgb), w unused
};
static_assert(sizeof(InstanceRecord) == 36 * sizeof(float));

struct MeshKey {
    MeshKind kind = MeshKind::Box;
    float capsuleAspect = 0; // capsules only
    std::uint8_t model = 0;  // a model of the model library, instead of the unit shape
    friend bool operator==(const MeshKey&, const MeshKey&) = default;
    friend bool operator<(const MeshKey& a, const MeshKey& b) {
        if (a.model != b.model) return a.model < b.model;
        return a.kind != b.kind ? a.kind < b.kind : a.capsuleAspect < b.capsuleAspect;
    }
};

// Instances [first, first + count) of `instances` drawn in one call.
struct DrawBatch {
    MeshKey mesh;
    std::shared_ptr<const MeshData> geometry; // instead of the unit mesh: a text's glyphs
    std::uint64_t geometryVersion = 0;
    std::shared_ptr<const ImageData> texture;
    std::shared_ptr<const ImageData> normalMap; // box mapping only
    float textureScale = 1;
    TextureMapping mapping = TextureMapping::Box;
    bool blended = false;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

struct LightRecord {
    Vec4 positionRange{0};              // world position, range (m)
    Vec4 color{0};                      // linear colour x intensity
    Vec4 directionCone{0, 0, 1, -2};    // spot direction, cos of the outer half-angle (-2: a point light)
    Vec4 coneInner{-1, -1, 0, 0};       // x: cos of the inner half-angle, y: shadow slot or -1, z: 1 for a beam
};

// One view into the shadow atlas: its casters are shadowBatches [firstBatch, + batchCount).
struct ShadowView {
    Mat4 viewProjection{1}; // world to the light's clip space
    int slot = 0, face = 0;
    int x = 0, y = 0, size = 0; // pixels of the atlas (GL's rows: bottom up)
    std::uint32_t firstBatch = 0, batchCount = 0;
};

struct ShadowSlot {
    Mat4 atlas[kShadowFaces] = {}; // world to atlas uv (x, y) and depth (z), per face
    float normalOffset = 0;         // metres of push off the surface per metre from the light
    // A point light's faces share one projection: x uv per unit of slope off the face's axis,
    // and depth as y + z / distance along it.
    Vec3 faceProjection{0};
};

struct FramePacket {
    int width = 0, height = 0;  // pixels of the target
    bool hasCamera = false;
    Mat4 view{1}, projection{1}, viewProjection{1};
    Vec3 cameraPosition{0};
    Color clearColor{0, 0, 0, 1};
    EnvironmentDesc environment;
    ScreenEffects screenEffects;
    std::vector<InstanceRecord> instances;
    std::vector<DrawBatch> batches;       // opaque first, then blended back to front
    std::vector<LightRecord> lights;      // at most kMaxLights
    std::vector<ShadowSlot> shadowSlots;  // at most kMaxShadowMaps
    std::vector<ShadowView> shadowViews;
    std::vector<DrawBatch> shadowBatches; // instances index shadowCasters
    std::vector<Mat4> shadowCasters;      // model matrices
    PostDesc post;                        // the main camera's
    bool glowing = false;                 // something opaque drawn this frame has emission (bloom's input)
    float renderScale = 1;                // the 3D view is drawn at this share of the size, 0.5..1
    double time = 0;                      // game time of the frame (film grain follows it)
    std::vector<const DrawList2D*> overlays; // bottom to top
    int culled = 0;                         // meshes left out (outside the view or in full fog)
};

} // namespace engine
