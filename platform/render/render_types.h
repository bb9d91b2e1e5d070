#pragma once
// What components tell the renderer: shapes, materials, lights, cameras and the environment.
// Colours are as authored (sRGB, 0..1); lighting happens in linear light. Units: metres,
// degrees, seconds.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/ui/draw_list_2d.h"
#include "platform/ui/text_alignment.h"
#include "platform/render/mesh_builder.h"

namespace engine {

// How a material's texture is laid on the mesh.
enum class TextureMapping : std::uint8_t {
    Box,  // projected along the mesh's own axes, in metres: texels keep their size on any box
    Mesh, // the mesh's uv, 0..1 over each face (a poster, a sign)
};

struct MeshShape {
    MeshKind kind = MeshKind::Box;
    Vec3 size{1, 1, 1}; // bounding box in metres before the object's scale [Limit: > 0]
    std::uint8_t model = 0; // a composite of the model library instead of `kind` (0: none)
    Vec3 offset{0};         // where the bounding box's centre sits from the object, metres
};

struct MaterialDesc {
    Color color{1, 1, 1, 1};        // albedo; alpha < 1 is drawn blended, after opaque meshes
    Color emission{0, 0, 0, 1};     // glow added after lighting (alpha unused)
    float emissionIntensity = 1;    // multiplies emission [Limit: >= 0]
    std::shared_ptr<const ImageData> texture; // null: untextured
    std::shared_ptr<const ImageData> normalMap; // relief of the texture (box mapping only); null: flat
    float textureScale = 1;         // repeats per metre (Box) or per face (Mesh) [Limit: > 0]
    TextureMapping mapping = TextureMapping::Box;
    bool castShadows = true;        // false for what must never darken the world (the held gun)
};

enum class LightKind : std::uint8_t { Point, Spot };

struct LightDesc {
    LightKind kind = LightKind::Point;
    Color color{1, 1, 1, 1};
    float intensity = 1;     // brightness at 1 m [Limit: >= 0]
    float range = 8;         // metres; nothing is lit beyond it [Limit: > 0]
    float spotAngle = 50;    // full cone, degrees [Limit: 1..170]; spots shine along +z
    float spotSoftness = 0.4f; // share of the cone's edge that fades out, 0..1
    float flicker = 0;       // 0 steady .. 1 drops to black at its dips
    float flickerRate = 8;   // dips per second, roughly
    bool castShadows = false; // the nearest few such lights to the camera get a shadow map
    // A spot's flashlight beam instead of its plain cone: a hot centre, a soft wide spill and a
    // faint ring, and a gentler rise up close so what is held to it never burns to white.
    bool beam = false;
};

// The pass over the finished 3D view, before the 2D layer. Everything off (the default) draws
// the view straight to the screen, as it always was.
// The smallest share of the target's size the 3D view is drawn at.
inline constexpr float kMinRenderScale = 0.5f;

struct PostDesc {
    bool toneMapping = false; // filmic curve instead of clipping bright light at white
    float exposure = 1;       // multiplies the light before the curve [Limit: > 0]
    float vignette = 0;       // 0..1: how much the corners darken
    float filmGrain = 0;      // 0..1: strength of the grain, moving on game time
    float bloom = 0;          // 0..1: glow that bleeds from emissive surfaces
    bool any() const { return toneMapping || vignette > 0 || filmGrain > 0 || bloom > 0; }
};

struct CameraDesc {
    float fieldOfView = 60;      // vertical, degrees [Limit: 1..179]
    float nearClip = 0.05f;      // metres [Limit: > 0]
    float farClip = 200;         // metres [Limit: > nearClip]
    Color background{0, 0, 0, 1}; // clear colour where there is no fog
    int depth = 0;               // the enabled camera with the highest depth is the main one
    PostDesc post;
};

struct EnvironmentDesc {
    Color ambient{0.06f, 0.06f, 0.07f, 1}; // light reaching every surface
    float ambientIntensity = 1;            // [Limit: >= 0]
    bool fog = false;
    Color fogColor{0.02f, 0.02f, 0.03f, 1}; // also the clear colour while fog is on
    float fogStart = 4;                     // metres from the camera: no fog nearer
    float fogEnd = 30;                      // metres: only fog from here on [Limit: > fogStart]
};

// What the game asks of the whole picture this frame, on top of the scene's own look: drawn by
// the pass that runs after the 3D view and before the 2D layer.
struct ScreenEffects {
    float hurt = 0;      // [0, 1]: red creeping in from the screen's edges
    float lowHealth = 0; // [0, 1]: colour drains and the view darkens
    bool any() const { return hurt > 0 || lowHealth > 0; }
};

// A mark laid on a surface (blood where a shot hit, grime, a blast's scorch): a quad on the
// surface at `point`, facing along `normal`. The renderer keeps the latest kMaxDecals.
enum class DecalKind : std::uint8_t { Blood, Grime, Scorch };

struct DecalDesc {
    Vec3 point{0};       // on the surface, world metres
    Vec3 normal{0, 1, 0}; // out of the surface (need not be unit length)
    float size = 0.3f;   // metres across [Limit: > 0]
    DecalKind kind = DecalKind::Blood;
    float angle = 0;     // turn about the normal, degrees: vary it so repeated marks differ
};

// World-space text on its object's x-y plane, read from in front (from -z looking along +z):
// lines run along +x and down -y. It is lit like any surface (a code on a dark whiteboard
// needs a light or the flashlight) unless it glows.
struct TextDesc {
    std::string text;                    // UTF-8; "\n" breaks lines
    float fontSize = 0.2f;               // metres from one em to the next [Limit: > 0]
    Color color{0.1f, 0.1f, 0.12f, 1};
    Color emission{0, 0, 0, 1};          // glow added after lighting
    float emissionIntensity = 1;
    TextAlignment anchor = TextAlignment::MiddleCenter; // where the object sits on the text
    bool bold = false;
};

struct RenderTarget {
    unsigned framebuffer = 0; // 0: the window
    int width = 0;            // pixels
    int height = 0;
};

struct FrameStats {
    int drawCalls = 0;           // every call, shadow views and the post pass included
    std::int64_t triangles = 0;
    int shadowMaps = 0;          // lights that cast a shadow this frame
    int shadowPasses = 0;        // views drawn into the shadow atlas (a point light has six)
    int shadowDrawCalls = 0;
    int depthDrawCalls = 0;      // the view's depth drawn before its lit pass
    int overlayDrawCalls = 0;    // the 2D layer's
    bool postProcessed = false;
    int instances = 0;     // meshes drawn after culling
    int lights = 0;        // lights used this frame
    double cpuMs = 0;      // building and submitting the frame on the CPU
    double postMs = -1;    // the pass over the view, waited for (only with GlRenderer::setTimePost)
};

// A handle into one of the renderer's tables; components keep it between onEnable and
// onDisable. Default-made handles refer to nothing.
template <class Tag>
struct RenderHandle {
    std::uint32_t index = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != std::numeric_limits<std::uint32_t>::max(); }
    friend bool operator==(const RenderHandle&, const RenderHandle&) = default;
};

using MeshHandle = RenderHandle<struct MeshTag>;
using LightHandle = RenderHandle<struct LightTag>;
using CameraHandle = RenderHandle<struct CameraTag>;
using EnvironmentHandle = RenderHandle<struct EnvironmentTag>;
using TextHandle = RenderHandle<struct TextTag>;

} // namespace engine
