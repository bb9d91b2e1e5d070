#pragma once
// RenderScene: the renderer service of a world. Components (MeshRenderer, Light, Camera,
// RenderSettings) hold handles into its tables and push their state when it changes; the
// scene reads transforms by version in the render phase, culls, sorts and packs a FramePacket
// that the GL back end draws, 3D view first and the 2D overlays on top.
//
// A world always has one (installEngine adds it); it draws only once the app attaches a GL
// back end. Headless runs without screenshots never do, so they need no GL at all.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/system.h"
#include "platform/render/frame_packet.h"
#include "platform/render/render_types.h"
#include "platform/render/slot_table.h"

namespace engine {

class GlRenderer;
class Transform;
struct Frustum;

class RenderScene : public System {
public:
    RenderScene();
    ~RenderScene() override;

    // The world's renderer service, or null in a world built without one.
    static RenderScene* of(World& world);

    // --- meshes: `transform` must outlive the handle (components remove theirs in onDisable)
    MeshHandle addMesh(const Transform& transform, const MeshShape& shape, const MaterialDesc& material);
    void setShape(MeshHandle handle, const MeshShape& shape);
    void setMaterial(MeshHandle handle, const MaterialDesc& material);
    void removeMesh(MeshHandle handle);

    // --- lights: a point light at the transform, or a spot shining along its forward (+z)
    LightHandle addLight(const Transform& transform, const LightDesc& light);
    void setLight(LightHandle handle, const LightDesc& light);
    void removeLight(LightHandle handle);

    // --- cameras: the enabled one with the highest depth draws (the latest added on a tie)
    CameraHandle addCamera(const Transform& transform, const CameraDesc& camera);
    void setCamera(CameraHandle handle, const CameraDesc& camera);
    void removeCamera(CameraHandle handle);

    // --- world-space text, laid out with the interface's fonts when it changes (and again
    // should the font atlas grow or the fonts be replaced)
    TextHandle addText(const Transform& transform, const TextDesc& text);
    void setText(TextHandle handle, const TextDesc& text);
    void removeText(TextHandle handle);
    // The glyph quads of a text in its object's space, metres; null for a handle that is gone
    // or a text whose font cannot be read.
    const MeshData* textGeometry(TextHandle handle);

    // --- environment (ambient light, fog): the latest added wins; removing it restores the one before
    EnvironmentHandle addEnvironment(const EnvironmentDesc& environment);
    void setEnvironment(EnvironmentHandle handle, const EnvironmentDesc& environment);
    void removeEnvironment(EnvironmentHandle handle);
    const EnvironmentDesc& environment() const;

    // --- whole-picture effects the game sets each frame it wants them (hurt, low health)
    void setScreenEffects(const ScreenEffects& effects) { m_screenEffects = effects; }
    // --- the share of the target's size the 3D view is drawn at (clamped to 0.5..1); the pass
    // over the view brings it up to the full size under the 2D layer, which stays sharp
    void setRenderScale(float scale);
    float renderScale() const { return m_renderScale; }
    const ScreenEffects& screenEffects() const { return m_screenEffects; }

    // --- decals: marks on surfaces, kept until kMaxDecals newer ones push them out or their
    // scene unloads (`scene`, or the world's active scene when null: a level's restart wipes
    // its marks). A size of 0 or less, a zero normal or a point that is not finite is ignored.
    void addDecal(const DecalDesc& decal, const Scene* scene = nullptr);
    void clearDecals();
    std::size_t decalCount() const { return m_decals.size(); }

    // --- 2D: lists drawn over the 3D view, lowest layer first; null removes the layer. The
    // list is read when the frame is drawn, so it must stay alive while set.
    void setOverlay(int layer, const DrawList2D* list);

    // --- drawing
    // The GL back end and where it draws; null detaches (before its context goes away).
    void attachDevice(GlRenderer* device, const RenderTarget& target);
    void setTarget(const RenderTarget& target);
    const RenderTarget& target() const { return m_target; }
    bool hasDevice() const { return m_device != nullptr; }
    // Draw every frame (a visible window) or only the frames a screenshot asks for.
    void setPresenting(bool presenting) { m_presenting = presenting; }
    // A PNG of the first frame drawn at or after game time `time`.
    void requestScreenshot(double time, std::filesystem::path file);
    struct PendingShot {
        double time;
        std::filesystem::path file;
    };
    const std::vector<PendingShot>& pendingScreenshots() const { return m_shots; }
    // Frame statistics in the top left corner.
    void setStatsOverlay(bool shown) { m_showStats = shown; }
    // True when the last render phase drew a frame (the app then presents it).
    bool drewThisFrame() const { return m_drew; }
    const FrameStats& lastFrameStats() const { return m_stats; }
    std::uint64_t framesDrawn() const { return m_framesDrawn; }
    double totalCpuMs() const { return m_totalCpuMs; }

    // Culls, sorts and packs the frame for a target of width x height pixels at game time
    // `time` (flickering lights follow it). Also what tests and benchmarks call without GL.
    const FramePacket& buildPacket(int width, int height, double time);
    // Where a world point lands on a width x height target seen by the main camera, in pixels
    // (origin top left, y down); nothing if there is no camera or the point is behind it.
    std::optional<Vec2> worldToScreen(Vec3 point, int width, int height) const;

    std::size_t meshCount() const { return m_meshes.size(); }
    std::size_t lightCount() const { return m_lights.size(); }

    void render() override;
    void sceneUnloading(Scene& scene) override;

private:
    struct MeshEntry {
        const Transform* transform = nullptr;
        MeshShape shape;
        MaterialDesc material;
        std::uint32_t bucket = 0;
        std::uint32_t bucketSlot = 0;
        std::uint64_t version = ~0ull; // transform version the record was built from
        bool shapeChanged = true;
        InstanceRecord record;
        Vec3 centre{0};
        float radius = 0;
    };
    struct LightEntry {
        const Transform* transform = nullptr;
        LightDesc desc;
        std::uint32_t seed = 0;
    };
    struct CameraEntry {
        const Transform* transform = nullptr;
        CameraDesc desc;
        std::uint64_t order = 0;
    };
    struct EnvironmentEntry {
        EnvironmentDesc desc;
        std::uint64_t order = 0;
    };
    struct TextEntry {
        const Transform* transform = nullptr;
        TextDesc desc;
        std::shared_ptr<MeshData> geometry;
        std::shared_ptr<const ImageData> atlas;
        std::uint64_t version = 0;        // bumps with every rebuild of the geometry
        std::uint64_t fontGeneration = 0; // of the fonts it was laid out with
        int atlasHeight = 0;              // the atlas grows downwards: uvs change
        bool dirty = true;
        bool fontMissing = false;
        Vec3 centre{0};                   // of the glyphs, object space
        float radius = 0;
    };
    struct BucketKey {
        MeshKey mesh;
        const ImageData* texture = nullptr;
        float textureScale = 1;
        TextureMapping mapping = TextureMapping::Box;
        bool blended = false;
        bool operator<(const BucketKey& b) const;
    };
    struct Bucket {
        BucketKey key;
        std::shared_ptr<const ImageData> texture;
        std::shared_ptr<const ImageData> normalMap; // comes with the texture
        std::vector<std::uint32_t> meshes; // mesh slot indices
    };

    void layout(TextEntry& text);
    void place(std::uint32_t index, MeshEntry& mesh);
    void unplace(MeshEntry& mesh);
    void refresh(MeshEntry& mesh);
    const CameraEntry* mainCamera() const;
    void selectLights(double time);
    // Gives the nearest shadow-casting lights of the frame a slot of the atlas and gathers
    // their casters per view (render_shadows.cpp).
    void planShadows();
    // True when an opaque 2D quad covers the whole target: the 3D view under it is not drawn.
    bool viewCovered(int width, int height);
    bool opaque(const ImageData& image);
    void takeScreenshots(double time);
    void buildStatsOverlay();

    SlotTable<MeshEntry, MeshTag> m_meshes;
    SlotTable<LightEntry, LightTag> m_lights;
    SlotTable<CameraEntry, CameraTag> m_cameras;
    SlotTable<EnvironmentEntry, EnvironmentTag> m_environments;
    SlotTable<TextEntry, TextTag> m_texts;
    std::uint64_t m_order = 0;
    std::uint32_t m_lightSeed = 0;
    std::vector<Bucket> m_buckets;
    std::map<BucketKey, std::uint32_t> m_bucketOf;
    std::map<int, const DrawList2D*> m_overlays;
    ScreenEffects m_screenEffects;
    float m_renderScale = 1;

    FramePacket m_packet;
    struct Blended {
        float depth;         // along the view axis
        std::uint32_t index; // mesh or text slot
        bool text;
    };
    std::vector<Blended> m_blended;
    std::vector<std::pair<float, std::uint32_t>> m_lightOrder;
    std::vector<std::uint32_t> m_frameLights; // light slot of each packet light
    struct Caster {
        MeshKey mesh;
        const MeshData* geometry;
        std::uint32_t index;
    };
    std::vector<Caster> m_casters;
    std::vector<std::uint32_t> m_castingBuckets;
    struct DecalEntry {
        InstanceRecord record;
        Vec3 centre;
        float radius;
        DecalKind kind;
        const Scene* scene;
    };
    std::vector<DecalEntry> m_decals; // oldest first
    std::shared_ptr<const ImageData> m_decalTextures[3];
    void appendDecals(const Frustum& frustum, Vec3 eye, float fogEnd);
    struct Opacity {
        std::uint64_t version;
        bool opaque;
    };
    std::map<const ImageData*, Opacity> m_opacity; // images seen covering the screen

    GlRenderer* m_device = nullptr;
    RenderTarget m_target;
    bool m_presenting = false;
    bool m_drew = false;
    bool m_showStats = false;
    DrawList2D m_statsList;
    FrameStats m_stats;
    std::uint64_t m_framesDrawn = 0;
    double m_totalCpuMs = 0;
    std::vector<PendingShot> m_shots;
};

} // namespace engine
