// Shadow planning, on the CPU and without GL: which lights get a map, where in the atlas each
// view goes, and which meshes each view must draw.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/transform.h"
#include "platform/render/frustum.h"
#include "platform/render/render_scene.h"

namespace engine {
namespace {

// Nearer than this a light's view clips casters: keeps depth precision for the room and lets
// the flashlight, which sits in the player's head, ignore whatever the player holds.
constexpr float kSpotNear = 0.15f;
constexpr float kPointNear = 0.05f;
// A cube face is drawn a little wider than 90 degrees, so the filter near a face's edge still
// reads inside the face's own tile.
constexpr float kFaceMargin = 1.04f;
// Push off the surface, in texels of the map at the receiver's distance.
constexpr float kOffsetTexels = 1.5f;

// World to atlas uv and depth, for a view drawn into the pixels x, y, size of the atlas.
Mat4 atlasMatrix(const Mat4& viewProjection, int x, int y, int size) {
    const float a = float(kShadowAtlasSize);
    const float half = float(size) / a * 0.5f;
    Mat4 tile(1);
    tile[0][0] = half;
    tile[1][1] = half;
    tile[2][2] = 0.5f;
    tile[3] = Vec4(float(x) / a + half, float(y) / a + half, 0.5f, 1);
    return tile * viewProjection;
}

Vec3 anyUpFor(Vec3 direction) {
    return std::abs(direction.y) > 0.95f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
}

} // namespace

void RenderScene::planShadows() {
    FramePacket& p = m_packet;
    // Shadowed lights: the flashlight (at the camera, so always the nearest) and the lights
    // nearest the player after it.
    std::vector<std::pair<float, std::uint32_t>> wanted; // distance, packet light index
    for (std::uint32_t i = 0; i < p.lights.size(); ++i) {
        const LightEntry& l = m_lights.at(m_frameLights[i]);
        if (!l.desc.castShadows) continue;
        wanted.emplace_back(glm::distance(Vec3(p.lights[i].positionRange), p.cameraPosition), i);
    }
    if (wanted.empty()) return;
    std::sort(wanted.begin(), wanted.end());
    if (wanted.size() > std::size_t(kMaxShadowMaps)) wanted.resize(kMaxShadowMaps);
    // Buckets in the order of their unit mesh, so each light's casters come out grouped by
    // shape (one call per shape per view) without sorting them.
    m_castingBuckets.clear();
    for (std::uint32_t i = 0; i < m_buckets.size(); ++i) {
        const Bucket& b = m_buckets[i];
        if (b.meshes.empty() || b.key.blended || (b.key.mesh.kind == MeshKind::Plane && !b.key.mesh.model)) continue; // sheets never cast
        m_castingBuckets.push_back(i);
    }
    std::stable_sort(m_castingBuckets.begin(), m_castingBuckets.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return m_buckets[a].key.mesh < m_buckets[b].key.mesh; });

    for (const auto& [distance, lightIndex] : wanted) {
        LightRecord& light = p.lights[lightIndex];
        const int slot = int(p.shadowSlots.size());
        const Vec3 position(light.positionRange);
        const float range = light.positionRange.w;
        const bool point = light.directionCone.w < -1.5f;
        const int qx = (slot % 2) * kShadowMapSize, qy = (slot / 2) * kShadowMapSize;

        // Casters in the light's reach: opaque meshes that cast, grouped by unit mesh so that
        // each view draws one call per shape.
        m_casters.clear();
        for (std::uint32_t bucket : m_castingBuckets) {
            const Bucket& b = m_buckets[bucket];
            for (std::uint32_t index : b.meshes) {
                const MeshEntry& m = m_meshes.at(index);
                if (!m.material.castShadows) continue;
                if (glm::distance(m.centre, position) - m.radius > range) continue;
                m_casters.push_back({b.key.mesh, nullptr, index});
            }
        }

        ShadowSlot s;
        auto addView = [&](const Mat4& viewProjection, int face, int x, int y, int size) {
            ShadowView v;
            v.viewProjection = viewProjection;
            v.slot = slot;
            v.face = face;
            v.x = x;
            v.y = y;
            v.size = size;
            v.firstBatch = std::uint32_t(p.shadowBatches.size());
            const Frustum frustum(viewProjection);
            for (const Caster& c : m_casters) {
                const MeshEntry& m = m_meshes.at(c.index);
                if (!frustum.sees(m.centre, m.radius)) continue;
                DrawBatch* last = p.shadowBatches.size() > v.firstBatch ? &p.shadowBatches.back() : nullptr;
                if (last && last->mesh == c.mesh) {
                    ++last->count;
                } else {
                    DrawBatch b;
                    b.mesh = c.mesh;
                    b.first = std::uint32_t(p.shadowCasters.size());
                    b.count = 1;
                    p.shadowBatches.push_back(std::move(b));
                }
                p.shadowCasters.push_back(m.record.model);
            }
            v.batchCount = std::uint32_t(p.shadowBatches.size()) - v.firstBatch;
            s.atlas[face] = atlasMatrix(viewProjection, x, y, size);
            p.shadowViews.push_back(v);
        };

        if (point) {
            static const Vec3 axes[kShadowFaces] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            const float fov = 2 * std::atan(kFaceMargin);
            const Mat4 projection = glm::perspectiveLH(fov, 1.0f, kPointNear, range);
            for (int face = 0; face < kShadowFaces; ++face) {
                const Mat4 view = glm::lookAtLH(position, position + axes[face], anyUpFor(axes[face]));
                addView(projection * view, face, qx + (face % 3) * kShadowFaceSize, qy + (face / 3) * kShadowFaceSize,
                        kShadowFaceSize);
            }
            s.normalOffset = kOffsetTexels * 2 * kFaceMargin / float(kShadowFaceSize);
            // What atlasMatrix makes of the projection, for the shader to apply to any face.
            const float half = float(kShadowFaceSize) / float(kShadowAtlasSize) * 0.5f;
            s.faceProjection = Vec3(half * projection[0][0], 0.5f * projection[2][2] + 0.5f * projection[2][3],
                                    0.5f * projection[3][2] + 0.5f * projection[3][3]);
        } else {
            const Vec3 direction(light.directionCone);
            const float halfCone = std::acos(std::clamp(light.directionCone.w, -1.0f, 1.0f));
            const float fov = std::min(2 * halfCone * 1.05f + glm::radians(2.0f), glm::radians(170.0f));
            const Mat4 projection = glm::perspectiveLH(fov, 1.0f, std::min(kSpotNear, range * 0.5f), range);
            const Mat4 view = glm::lookAtLH(position, position + direction, anyUpFor(direction));
            addView(projection * view, 0, qx, qy, kShadowMapSize);
            s.normalOffset = kOffsetTexels * 2 * std::tan(fov * 0.5f) / float(kShadowMapSize);
        }
        // Nothing in reach casts (an empty room, the flashlight at a bare wall): the light goes
        // without a map and its views are not drawn.
        const auto views = p.shadowViews.end() - (point ? kShadowFaces : 1);
        if (std::all_of(views, p.shadowViews.end(), [](const ShadowView& v) { return v.batchCount == 0; })) {
            p.shadowViews.erase(views, p.shadowViews.end());
            continue;
        }
        light.coneInner.y = float(slot);
        p.shadowSlots.push_back(s);
    }
}

} // namespace engine
