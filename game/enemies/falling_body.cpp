#include "game/enemies/falling_body.h"

#include <algorithm>

#include "game/enemies/mutant_parts.h"
#include "game/shared_names.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"

namespace game {

void FallingBody::describe(engine::ClassBuilder<FallingBody>&) {}
LAB_COMPONENT(FallingBody);

engine::GameObject* FallingBody::dropFrom(engine::GameObject& mutant) {
    std::vector<engine::Transform*> parts;
    for (std::string_view name : {std::string_view("Body"), names::kHead})
        if (engine::Transform* t = mutant.transform().find(name)) parts.push_back(t);
    if (parts.empty()) return nullptr;
    if (!mutant.world()) return nullptr;
    engine::GameObject& body = mutant.world()->createObject(mutant.name() + " body", mutant.scene());
    const engine::Transform& from = mutant.transform();
    body.transform().setPositionAndRotation(from.position(), from.rotation());
    body.transform().setLocalScale(from.localScale()); // the boss is built larger
    for (engine::Transform* t : parts) {
        t->setParent(&body.transform(), true);
        // Only a look now: nothing to hit, nothing that answers for the mutant.
        for (engine::Collider* c : t->gameObject().getComponentsInChildren<engine::Collider>()) c->setEnabled(false);
        for (Mutant_Parts* p : t->gameObject().getComponentsInChildren<Mutant_Parts>()) p->setEnabled(false);
    }
    body.addComponent<FallingBody>();
    return &body;
}

void FallingBody::onStart() {
    m_standing = transform().rotation();
    m_feet = transform().position();
    for (engine::MeshRenderer* m : gameObject().getComponentsInChildren<engine::MeshRenderer>()) {
        m_meshes.emplace_back(*m);
        m_colors.push_back(m->color());
        // The eyes go out.
        if (m->emission().r + m->emission().g + m->emission().b > 0) m->setEmission({0, 0, 0, 1}, 0);
    }
}

void FallingBody::onFrame() {
    m_age += world().time().deltaTime();
    // Falling faster and faster, then a small settle as it lands.
    const float f = std::clamp(m_age / kFall, 0.0f, 1.0f);
    const float landed = f * f;
    const float settle = m_age > kFall ? 0.04f * std::max(0.0f, 1.0f - (m_age - kFall) / 0.25f) : 0.0f;
    const float tip = glm::radians(kTip * landed - kTip * settle);
    // Back over the heels, and lifted a little as it goes down so the back lies on the floor.
    const engine::Quat r = m_standing * glm::angleAxis(-tip, engine::Vec3(1, 0, 0));
    transform().setPositionAndRotation(m_feet + engine::Vec3(0, 0.16f * landed * transform().localScale().y, 0), r);
    const float fade = std::clamp((m_age - kFall - kLie) / kFade, 0.0f, 1.0f);
    if (fade > 0)
        for (std::size_t i = 0; i < m_meshes.size(); ++i)
            if (engine::MeshRenderer* m = m_meshes[i].get()) {
                engine::Color c = m_colors[i];
                c.a *= 1.0f - fade;
                m->setColor(c);
            }
    if (fade >= 1) gameObject().destroy();
}

} // namespace game
