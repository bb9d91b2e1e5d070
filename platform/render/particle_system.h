#pragma once
// ParticleSystem: bursts of short-lived particles (muzzle flashes, sparks, blood) at its object.
// emit(count) spawns particles that fly out in a cone around the object's forward axis, fall
// with gravity and die after their lifetime. ParticleSimulation steps every enabled system once
// a frame with the frame's game time (time scale 0 freezes them), so the simulation runs
// headless. Where the world has a renderer, each live particle is drawn as a small glowing
// soft-edged quad turned to face the camera, fading out with its age.
//
// Scene fields: lifetime (s), speedMin / speedMax (m/s), spread (cone half-angle, degrees),
// size (m), color, gravity (multiplier of standard gravity), maxParticles, startBurst.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/system.h"
#include "platform/render/render_types.h"

namespace engine {

template <class T>
class ClassBuilder;
class ParticleSimulation;
class RenderScene;
class GameObject;

struct Particle {
    Vec3 position{0}; // world, metres
    Vec3 velocity{0}; // world, metres per second
    float age = 0;    // seconds since it was emitted
};

// Each live particle is a drawn mesh: more than this is a mistake, not an effect.
constexpr int kMaxParticles = 10000;

class ParticleSystem : public Component {
public:
    float lifetime = 0.2f;   // seconds [Limit: > 0]
    float speedMin = 1;      // metres per second [Limit: >= 0]
    float speedMax = 3;      // metres per second [Limit: >= speedMin]
    float spread = 25;       // cone half-angle around forward, degrees [Limit: 0..180]
    float size = 0.05f;      // quad side, metres
    Color color{1, 0.8f, 0.4f, 1};
    float gravity = 0;       // times standard gravity (9.81 m/s² down)
    int maxParticles = 200;  // older particles make way beyond this [Limit: >= 1]
    int startBurst = 0;      // particles emitted when the object starts (one-off effects)

    // Spawns `count` particles at the object's position now.
    void emit(int count);
    const std::vector<Particle>& particles() const { return m_particles; }
    std::size_t aliveCount() const { return m_particles.size(); }
    // Particles emitted since the component was made (for tests and diagnostics).
    std::size_t emittedTotal() const { return m_emitted; }
    // Colour of a particle at its age: the alpha fades out over the lifetime.
    Color colorAt(const Particle& particle) const;

    // Ages and moves every particle by `seconds`; drops the dead ones.
    void simulate(float seconds, Vec3 worldGravity);

    // Sprites the renderer draws now (one per live particle where there is a renderer).
    std::size_t spriteCount() const { return m_handles.size(); }

    void onStart() override;
    void onEnable() override;
    void onDisable() override;

    static void describe(ClassBuilder<ParticleSystem>& c);

private:
    void pushSprites();
    void releaseSprites();

    std::vector<Particle> m_particles;
    std::size_t m_emitted = 0;
    ParticleSimulation* m_simulation = nullptr;
    RenderScene* m_renderer = nullptr;
    // Placements the renderer reads, one per sprite; they belong to no world.
    std::vector<std::unique_ptr<GameObject>> m_spriteObjects;
    std::vector<MeshHandle> m_handles;
};

// The world system that steps particle systems in the animation phase.
class ParticleSimulation : public System {
public:
    static ParticleSimulation* of(World& world);

    void animate(float frameTime) override;
    const std::vector<ParticleSystem*>& systems() const { return m_systems; }

private:
    friend class ParticleSystem;
    void add(ParticleSystem& system);
    void remove(ParticleSystem& system);

    std::vector<ParticleSystem*> m_systems;
};

} // namespace engine
