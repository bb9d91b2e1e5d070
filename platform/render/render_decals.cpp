// Decals: marks laid on surfaces as quads a few millimetres off them, drawn blended right after
// the opaque meshes (they sit on them), one instanced call per kind of mark.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/frustum.h"
#include "platform/render/render_scene.h"
#include "platform/render/texture_library.h"

namespace engine {
namespace {

constexpr float kLift = 0.004f; // metres off the surface: no fighting with it for depth

// The return after the switch covers a value outside the enum.
const char* textureOf(DecalKind kind) {
    switch (kind) {
    case DecalKind::Blood: return "blood";
    case DecalKind::Grime: return "stain";
    case DecalKind::Scorch: return "scorch";
    }
    return "blood";
}

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

void RenderScene::addDecal(const DecalDesc& d, const Scene* scene) {
    // Written as !(size > 0) so that NaN is refused as well. The length test keeps normalize below
    // from dividing by nearly zero.
    if (!(d.size > 0) || !finite(d.point) || !finite(d.normal) || glm::length(d.normal) < 1e-6f) {
        log::warning("a decal needs a size above 0, a finite point and a normal; this one is left out");
        return;
    }
    // Crossing with the y axis fails for a floor or ceiling, where the normal is parallel to it
    // and the product is zero; once |up.y| reaches 0.95 the x axis is used instead.
    const Vec3 up = glm::normalize(d.normal);
    // Any axis across the normal, then turned by the decal's angle about it.
    const Vec3 across = std::abs(up.y) < 0.95f ? glm::normalize(glm::cross(up, Vec3(0, 1, 0)))
                                                : glm::normalize(glm::cross(up, Vec3(1, 0, 0)));
    const Quat turn = glm::angleAxis(glm::radians(std::isfinite(d.angle) ? d.angle : 0.0f), up);
    const Vec3 x = turn * across;
    // Completes a right-angled frame with up as the plane's y: x (1, 0, 0) and up (0, 1, 0) give z
    // (0, 0, 1).
    const Vec3 z = glm::cross(x, up);
    Mat4 model(1);
    model[0] = Vec4(x * d.size, 0);
    model[1] = Vec4(up, 0);
    model[2] = Vec4(z * d.size, 0);
    model[3] = Vec4(d.point + up * kLift, 1);

    DecalEntry e;
    e.record.model = model;
    // Normals need the inverse scale of the model matrix: at size 0.5 the model's x column has
    // length 0.5 and this one length 2.
    e.record.normal[0] = Vec4(x / d.size, 0);
    e.record.normal[1] = Vec4(up, 0);
    e.record.normal[2] = Vec4(z / d.size, 0);
    e.record.color = Vec4(1);
    e.record.emission = Vec4(0);
    e.centre = d.point;
    // Half the diagonal of a unit square is 0.7071; rounding up keeps the corners inside the
    // culling sphere.
    e.radius = d.size * 0.71f;
    e.kind = d.kind;
    // The owner decides when the mark goes: sceneUnloading() removes decals by this pointer.
    e.scene = scene ? scene : world().activeScene();
    const auto slot = std::size_t(d.kind);
    // The kind's value is the index, and its texture is fetched when the first mark of that kind
    // is laid.
    if (!m_decalTextures[slot]) m_decalTextures[slot] = generatedTexture(textureOf(d.kind));
    if (m_decals.size() >= std::size_t(kMaxDecals)) m_decals.erase(m_decals.begin()); // the oldest gives way
    m_decals.push_back(e);
}

void RenderScene::clearDecals() { m_decals.clear(); }

void RenderScene::sceneUnloading(Scene& scene) {
    std::erase_if(m_decals, [&](const DecalEntry& e) { return e.scene == &scene; });
}

void RenderScene::appendDecals(const Frustum& frustum, Vec3 eye, float fogEnd) {
    FramePacket& p = m_packet;
    // One pass per kind puts its visible records side by side in the packet, so first and count
    // can describe them as a single batch.
    for (std::size_t kind = 0; kind < std::size(m_decalTextures); ++kind) {
        const auto first = std::uint32_t(p.instances.size());
        for (const DecalEntry& e : m_decals) {
            if (std::size_t(e.kind) != kind) continue;
            // Left out when even the nearest point of its sphere is past the fog: at 51 m with
            // radius 0.3 and fogEnd 50, 50.7 > 50. A fogEnd of 0 or less turns this test off.
            if ((fogEnd > 0 && glm::distance(e.centre, eye) - e.radius > fogEnd) || !frustum.sees(e.centre, e.radius)) {
                ++p.culled;
                continue;
            }
            p.instances.push_back(e.record);
        }
        const auto count = std::uint32_t(p.instances.size()) - first;
        // A kind with nothing visible adds no batch.
        if (count == 0) continue;
        DrawBatch b;
        b.mesh.kind = MeshKind::Plane;
        b.texture = m_decalTextures[kind];
        b.mapping = TextureMapping::Mesh;
        b.blended = true;
        b.first = first;
        b.count = count;
        p.batches.push_back(std::move(b));
    }
}

} // namespace engine
