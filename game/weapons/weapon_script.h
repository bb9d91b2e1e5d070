#pragma once
// WeaponScript: the firearm held in first person. One shot per trigger pull from a magazine,
// a hit ray straight ahead from the aiming object, damage that falls with distance, head hits
// through the mutant's head part, explosive objects set off, a reload driven by the weapon's
// animation (its events call ReloadSound and LoadMag), shot and empty-click sounds and
// particle bursts.

#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/physics/character_controller.h"
#include "platform/render/particle_system.h"
#include "platform/scene/component_class.h"
#include "platform/scene/scene_file.h"

namespace engine {
struct RaycastHit;
}

namespace game {

enum class ReloadType { Magazine = 0, Single = 1 };

class WeaponScript : public engine::Component {
public:
    // Seconds a shot's firing window stays open.
    static constexpr float kFireWindow = 0.15f;
    // Particles each system emits per shot.
    static constexpr int kShotParticles = 10;

    engine::Ref<engine::Animator> a;

private:
    engine::Ref<engine::CharacterController> co; // nothing uses it
    engine::Ref<engine::AudioSource> au;

public:
    engine::AudioClipRef au_shot;
    engine::AudioClipRef au_reload;
    engine::AudioClipRef au_empity;

private:
    std::string targetNombre;
    std::string targetTag;

public:
    engine::Ref<engine::Transform> arma; // the shot ray starts here, along its forward axis
    engine::Ref<engine::GameObject> target;
    int magSize = 8;
    int balasInv = 0; // nothing uses it
    int mag = 0;
    int dmg = 40;
    ReloadType loadType = ReloadType::Magazine; // nothing uses it
    float rof = 0.1f;                           // nothing uses it

private:
    float shotTimer = 0;     // nothing uses it
    float distanceEnemy = 0; // metres from the weapon to the object last hit

public:
    bool automatic = false; // nothing uses it

private:
    bool aiming = false;
    bool jumping = false;
    bool isShooting = false; // the empty click of this firing window was given

public:
    bool reloading = false;
    bool isAlive = false;
    bool fire = false; // the firing window of the last shot is open
    bool aim = false;

private:
    float curSpeed = 0;

public:
    float acceleration = 1.3f; // nothing uses it
    engine::ObjectTemplate casing;
    engine::Ref<engine::Transform> casingSpawn;
    engine::Vec3 casingForce{0};

private:
    std::vector<engine::Ref<engine::ParticleSystem>> ps;
    int m_bodyHits = 0;
    int m_headHits = 0;

public:
    void onStart() override;
    void onDisable() override;

    void Fire();
    void ReloadGun();
    void ReloadSound();
    void LoadMag();
    void NoAmmo(bool s);
    void SetPlayerStatus() { isAlive = !isAlive; }
    void SetMag(int valor) { mag = valor; }
    void LoadSingle() {}
    void Eject() {}

    float lastDistance() const { return distanceEnemy; }
    // Shots that landed on a mutant's body and on its head, for the crosshair's hit marks.
    int bodyHits() const { return m_bodyHits; }
    int headHits() const { return m_headHits; }

    static void describe(engine::ClassBuilder<WeaponScript>& c);

private:
    void SetBalasInventario() {}
    void Shoot();
    void EnviarDmg();
    void SetDmg();
    engine::Routine StopFire();
    void showImpact(const engine::RaycastHit& hit);
};

} // namespace game

template <>
struct engine::EnumNames<game::ReloadType> {
    static constexpr std::pair<const char*, game::ReloadType> values[] = {{"Magazine", game::ReloadType::Magazine},
                                                                          {"Single", game::ReloadType::Single}};
};
