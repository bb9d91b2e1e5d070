#include "game/weapons/shot_impacts.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "game/enemies/mutant_flinch.h"
#include "game/layers.h"
#include "game/shared_names.h"
#include "platform/core/game_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/physics/physics_query.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_scene.h"

namespace game {
namespace {

const char* kindName(ImpactKind kind) {
    switch (kind) {
    case ImpactKind::Flesh: return "flesh";
    case ImpactKind::Explosive: return "explosive";
    case ImpactKind::Wall: break;
    }
    return "wall";
}

// Sets the burst off at `point`, aimed along `direction`.
void burst(engine::ParticleSystem& ps, engine::Vec3 point, engine::Vec3 direction, int count) {
    ps.transform().setPositionAndRotation(point, engine::lookRotation(direction));
    ps.emit(count);
}

// The mutant a collider belongs to: its own object, or the head part's parent.
engine::GameObject* mutantOf(engine::GameObject& object) {
    if (object.tag() == names::kMutantTag) return &object;
    engine::Transform* parent = object.transform().parent();
    return parent ? &parent->gameObject() : nullptr;
}

} // namespace

void ShotImpacts::describe(engine::ClassBuilder<ShotImpacts>& c) {
    c.field("sparks", &ShotImpacts::sparks)
        .field("blood", &ShotImpacts::blood)
        .field("maxMarks", &ShotImpacts::maxMarks)
        .field("markSize", &ShotImpacts::markSize)
        .field("markColor", &ShotImpacts::markColor)
        .field("bloodReach", &ShotImpacts::bloodReach)
        .field("bloodSize", &ShotImpacts::bloodSize);
}
LAB_COMPONENT(ShotImpacts);

void ShotImpacts::impact(const engine::RaycastHit& hit, ImpactKind kind, engine::Vec3 shot) {
    if (!hit.object) return;
    char where[96];
    std::snprintf(where, sizeof where, " %.2f %.2f %.2f", double(hit.point.x), double(hit.point.y), double(hit.point.z));
    engine::trace::emit("fx.impact", std::string(kindName(kind)) + " " + hit.object->name() + where);
    // Just off the surface, so the burst does not start inside it.
    const engine::Vec3 out = hit.point + hit.normal * 0.02f;
    if (kind == ImpactKind::Flesh) {
        if (blood) burst(*blood, out, hit.normal, kBlood);
        splash(hit, shot);
        if (engine::GameObject* mutant = mutantOf(*hit.object)) {
            auto* flinch = mutant->tryGetComponent<MutantFlinch>();
            if (!flinch) flinch = &mutant->addComponent<MutantFlinch>();
            flinch->Flinch();
        }
        return;
    }
    if (sparks) burst(*sparks, out, hit.normal, kSparks);
    // Marks stay on still surfaces only: a crate or a door would leave its mark hanging.
    if (kind == ImpactKind::Wall && !hit.object->tryGetComponent<engine::Rigidbody>()) mark(hit);
}

void ShotImpacts::splash(const engine::RaycastHit& hit, engine::Vec3 shot) {
    engine::RenderScene* renderer = engine::RenderScene::of(world());
    if (!renderer || !(bloodSize > 0)) return;
    // Walls and floors only: not the mutants, the player, doors or anything else with a body.
    const std::uint32_t still = ~(layerBit(kMutantLayer) | layerBit(kPlayerLayer));
    // Turned by where it landed, so no two splashes look alike and replays stay the same.
    auto angleAt = [](engine::Vec3 p) {
        return std::fmod(std::abs(p.x * 127.1f + p.y * 311.7f + p.z * 74.7f) * 43.758f, 360.0f);
    };
    auto lay = [&](const std::optional<engine::RaycastHit>& on, float size) {
        if (!on || !on->object || on->object->tryGetComponent<engine::Rigidbody>()) return;
        renderer->addDecal({on->point, on->normal, size, engine::DecalKind::Blood, angleAt(on->point)});
    };
    if (const float length = glm::length(shot); length > 1e-6f && bloodReach > 0)
        lay(engine::physics::raycastFixed(hit.point, shot / length, bloodReach, still), bloodSize);
    lay(engine::physics::raycastFixed(hit.point, {0, -1, 0}, 3.0f, still), bloodSize * 0.8f);
}

void ShotImpacts::mark(const engine::RaycastHit& hit) {
    // Also keeps the remainder below from dividing by zero, since with no marks allowed the list
    // would be empty there.
    if (maxMarks <= 0) return;
    // Marks whose objects are gone leave the list first, so the size counts live marks only and a
    // reused entry is never null.
    std::erase_if(m_marks, [](const engine::Ref<engine::GameObject>& m) { return !m; });
    engine::GameObject* m = nullptr;
    if (int(m_marks.size()) < maxMarks) {
        m = &world().createObject("ShotMark");
        auto& mesh = m->addComponent<engine::MeshRenderer>();
        mesh.setShape(engine::MeshKind::Box, {markSize, markSize, 0.004f});
        mesh.setColor(markColor);
        m_marks.emplace_back(*m);
    } else {
        // With 16 marks placed, the next hit moves entry 0, the one after it entry 1, and after
        // entry 15 the counter wraps from 16 to 0. The remainder also brings the index back in
        // range if the list has shrunk.
        m_nextMark %= m_marks.size();
        m = m_marks[m_nextMark++].get();
    }
    // The 3 mm lift is more than half of the box's 4 mm thickness, so its back does not lie in the
    // wall's own plane and flicker.
    m->transform().setPositionAndRotation(hit.point + hit.normal * 0.003f, engine::lookRotation(hit.normal));
}

} // namespace game
