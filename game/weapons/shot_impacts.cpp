#include "game/weapons/shot_impacts.h"

#include <cstdio>

#include "game/enemies/mutant_flinch.h"
#include "game/shared_names.h"
#include "platform/core/game_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/physics/physics_query.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"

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
        .field("markColor", &ShotImpacts::markColor);
}
LAB_COMPONENT(ShotImpacts);

void ShotImpacts::impact(const engine::RaycastHit& hit, ImpactKind kind) {
    if (!hit.object) return;
    char where[96];
    std::snprintf(where, sizeof where, " %.2f %.2f %.2f", double(hit.point.x), double(hit.point.y), double(hit.point.z));
    engine::trace::emit("fx.impact", std::string(kindName(kind)) + " " + hit.object->name() + where);
    // Just off the surface, so the burst does not start inside it.
    const engine::Vec3 out = hit.point + hit.normal * 0.02f;
    if (kind == ImpactKind::Flesh) {
        if (blood) burst(*blood, out, hit.normal, kBlood);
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

void ShotImpacts::mark(const engine::RaycastHit& hit) {
    if (maxMarks <= 0) return;
    std::erase_if(m_marks, [](const engine::Ref<engine::GameObject>& m) { return !m; });
    engine::GameObject* m = nullptr;
    if (int(m_marks.size()) < maxMarks) {
        m = &world().createObject("ShotMark");
        auto& mesh = m->addComponent<engine::MeshRenderer>();
        mesh.setShape(engine::MeshKind::Box, {markSize, markSize, 0.004f});
        mesh.setColor(markColor);
        m_marks.emplace_back(*m);
    } else {
        m_nextMark %= m_marks.size();
        m = m_marks[m_nextMark++].get();
    }
    m->transform().setPositionAndRotation(hit.point + hit.normal * 0.003f, engine::lookRotation(hit.normal));
}

} // namespace game
