/*
 * Emits, moves and draws short-lived particles. emit() adds to m_particles and simulate() ages
 * them and removes the dead; both finish in pushSprites(), which matches particle i with placement
 * object i and mesh handle i. ParticleSimulation holds the systems that are enabled and steps them
 * from animate(). Without a renderer only the drawing is skipped.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/render/render_scene.h"
#include "platform/scene/component_class.h"

namespace engine {

namespace {
constexpr Vec3 kStandardGravity{0, -9.81f, 0}; // metres per second squared
}

void ParticleSystem::describe(ClassBuilder<ParticleSystem>& c) {
    c.field("lifetime", &ParticleSystem::lifetime, engine::above(0))
        .field("speedMin", &ParticleSystem::speedMin, engine::atLeast(0))
        .field("speedMax", &ParticleSystem::speedMax, engine::atLeast(0))
        .field("spread", &ParticleSystem::spread, engine::within(0, 180))
        .field("size", &ParticleSystem::size, engine::above(0))
        .field("color", &ParticleSystem::color)
        .field("gravity", &ParticleSystem::gravity)
        .field("maxParticles", &ParticleSystem::maxParticles, engine::within(1, kMaxParticles))
        .field("startBurst", &ParticleSystem::startBurst, engine::within(0, kMaxParticles));
}
LAB_COMPONENT(ParticleSystem);

void ParticleSystem::emit(int count) {
    if (count <= 0) return;
    // The fields are public and can be set from code past the limits in describe(), so emit()
    // clamps the ones it uses.
    const int cap = std::clamp(maxParticles, 1, kMaxParticles);
    if (count > cap) {
        // Only the last `cap` would survive the burst; emitting the rest is wasted work.
        log::warning("particle system \"", gameObject().name(), "\": a burst of ", count, " keeps only ", cap,
                     " particles");
        count = cap;
    }
    const Transform& t = transform();
    const Vec3 origin = t.position();
    const Quat rotation = t.rotation();
    const float cosSpread = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    const float lo = std::max(0.0f, speedMin);
    // A maximum below the minimum is raised to it: speedMin 5 with speedMax 3 emits at 5.
    const float hi = std::max(lo, speedMax);
    for (int i = 0; i < count; ++i) {
        // A direction uniform over the cone's cap, in local space around +z.
        const float z = 1.0f - random::value() * (1.0f - cosSpread);
        // z lies between cosSpread and 1 (0.5 to 1 for a spread of 60 degrees), and r is the
        // radius of the unit sphere at that height. The max keeps a rounding error from giving
        // sqrt a negative number.
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const float phi = random::value() * 6.2831853f;
        const Vec3 local{r * std::cos(phi), r * std::sin(phi), z};
        Particle p;
        p.position = origin;
        p.velocity = rotation * local * (lo + (hi - lo) * random::value());
        // Particles stay in the order they were emitted, so the front one is the oldest.
        if (int(m_particles.size()) >= cap) m_particles.erase(m_particles.begin());
        m_particles.push_back(p);
        ++m_emitted;
    }
    pushSprites();
}

Color ParticleSystem::colorAt(const Particle& particle) const {
    Color c = color;
    const float life = lifetime > 0 ? lifetime : 1e-3f;
    // A straight fade: alpha 0.8 at age 0.05 of a 0.2 s lifetime becomes 0.8 * 0.75 = 0.6.
    c.a *= std::clamp(1.0f - particle.age / life, 0.0f, 1.0f);
    return c;
}

void ParticleSystem::simulate(float seconds, Vec3 worldGravity) {
    if (seconds <= 0 || m_particles.empty()) return;
    const Vec3 g = worldGravity * gravity;
    for (Particle& p : m_particles) {
        p.age += seconds;
        // Velocity changes before position, so gravity already counts in the same step: from rest,
        // 0.1 s at standard gravity gives 0.981 m/s down and a fall of 0.0981 m.
        p.velocity += g * seconds;
        p.position += p.velocity * seconds;
    }
    // A lifetime of 0 or less becomes 0, which every age reaches, so the whole list is dropped.
    const float life = lifetime > 0 ? lifetime : 0.0f;
    std::erase_if(m_particles, [life](const Particle& p) { return p.age >= life; });
    pushSprites();
}

void ParticleSystem::pushSprites() {
    if (!m_renderer) return;
    // Handles belong to list positions, not to particular particles. After deaths the surplus goes
    // from the back and the remaining sprites take on the data of whichever particle now has their
    // index.
    while (m_handles.size() > m_particles.size()) {
        m_renderer->removeMesh(m_handles.back());
        m_handles.pop_back();
    }
    const MeshShape shape{MeshKind::Sprite, Vec3(std::max(size, 0.001f))};
    for (std::size_t i = 0; i < m_particles.size(); ++i) {
        const Particle& p = m_particles[i];
        const Color c = colorAt(p);
        MaterialDesc material;
        material.color = {c.r, c.g, c.b, c.a};
        material.emission = {c.r, c.g, c.b, 1};
        // The glow is scaled by the faded alpha, so it dies away together with the colour.
        material.emissionIntensity = c.a;
        // Held by pointer, so the transforms given to the renderer keep their addresses when the
        // vector grows. Objects left over after particles die are used again by later ones.
        if (i >= m_spriteObjects.size()) m_spriteObjects.push_back(std::make_unique<GameObject>("Particle"));
        Transform& t = m_spriteObjects[i]->transform();
        t.setPosition(p.position);
        if (i >= m_handles.size())
            m_handles.push_back(m_renderer->addMesh(t, shape, material));
        else
            m_renderer->setMaterial(m_handles[i], material);
    }
}

void ParticleSystem::releaseSprites() {
    if (m_renderer)
        for (MeshHandle h : m_handles) m_renderer->removeMesh(h);
    m_handles.clear();
}

void ParticleSystem::onStart() { emit(startBurst); }

// Systems are looked up on each enable, because onDisable drops both pointers.
void ParticleSystem::onEnable() {
    m_renderer = RenderScene::of(world());
    m_simulation = ParticleSimulation::of(world());
    if (m_simulation)
        m_simulation->add(*this);
    else
        log::warning(gameObject().path(), ": ParticleSystem: this world has no particle simulation; particles stay put");
}

void ParticleSystem::onDisable() {
    if (m_simulation) m_simulation->remove(*this);
    m_simulation = nullptr;
    m_particles.clear();
    // Has to come before m_renderer is cleared, or the sprites would stay in the render scene.
    releaseSprites();
    m_renderer = nullptr;
}


ParticleSimulation* ParticleSimulation::of(World& world) { return world.system<ParticleSimulation>(); }

void ParticleSimulation::add(ParticleSystem& system) {
    // A system listed twice would be stepped twice a frame.
    if (std::find(m_systems.begin(), m_systems.end(), &system) == m_systems.end()) m_systems.push_back(&system);
}

void ParticleSimulation::remove(ParticleSystem& system) { std::erase(m_systems, &system); }

void ParticleSimulation::animate(float frameTime) {
    if (frameTime <= 0 || m_systems.empty()) return;
    // simulate() must not enable or disable systems, since that would change m_systems during this
    // loop.
    for (ParticleSystem* s : m_systems) s->simulate(frameTime, kStandardGravity);
}

} // namespace engine
