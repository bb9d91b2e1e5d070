/*
 * Turns trigger pulls into shots, and keeps the magazine and the reload state. Fire checks whether
 * a shot is allowed and opens a short firing window; Shoot then casts the ray and stores what it
 * hit in the target fields, which EnviarDmg, SetDmg and showImpact read. StopFire closes the
 * window after its delay, or onDisable does if the weapon is hidden first. ReloadGun blocks firing
 * until LoadMag fills the magazine and lifts the block.
 */
#include "game/weapons/weapon_script.h"

#include "game/enemies/mutant.h"
#include "game/enemies/mutant_parts.h"
#include "game/hub.h"
#include "game/player/player_control.h"
#include "game/shared_names.h"
#include "game/weapons/explosive_object.h"
#include "game/weapons/shot_impacts.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/physics/physics_query.h"

namespace game {

// Fire starts StopFire by its string, so the name registered here must match the one used there.
void WeaponScript::describe(engine::ClassBuilder<WeaponScript>& c) {
    c.field("au_shot", &WeaponScript::au_shot)
        .field("au_reload", &WeaponScript::au_reload)
        .field("au_empity", &WeaponScript::au_empity)
        .field("arma", &WeaponScript::arma)
        .field("magSize", &WeaponScript::magSize)
        .field("balasInv", &WeaponScript::balasInv)
        .field("dmg", &WeaponScript::dmg)
        .field("loadType", &WeaponScript::loadType)
        .field("rof", &WeaponScript::rof)
        .field("automatic", &WeaponScript::automatic)
        .field("isAlive", &WeaponScript::isAlive)
        .field("aim", &WeaponScript::aim)
        .field("acceleration", &WeaponScript::acceleration)
        .field("casing", &WeaponScript::casing)
        .field("casingSpawn", &WeaponScript::casingSpawn)
        .field("casingForce", &WeaponScript::casingForce)
        .method("Fire", &WeaponScript::Fire)
        .method("ReloadGun", &WeaponScript::ReloadGun)
        .method("ReloadSound", &WeaponScript::ReloadSound)
        .method("LoadMag", &WeaponScript::LoadMag)
        .method("NoAmmo", &WeaponScript::NoAmmo)
        .method("SetPlayerStatus", &WeaponScript::SetPlayerStatus)
        .method("SetMag", &WeaponScript::SetMag)
        .method("LoadSingle", &WeaponScript::LoadSingle)
        .method("Eject", &WeaponScript::Eject)
        .method("StopFire", &WeaponScript::StopFire);
}
LAB_COMPONENT(WeaponScript);

void WeaponScript::onStart() {
    a = gameObject().tryGetComponentInChildren<engine::Animator>(true);
    au = gameObject().tryGetComponent<engine::AudioSource>();
    mag = magSize;
    // The list is rebuilt from empty, so running this again cannot enter a system twice and double
    // its particles.
    ps.clear();
    // The bursts where shots land are not the weapon's own: they fire at the impact only.
    const auto* impacts = gameObject().tryGetComponent<ShotImpacts>();
    for (engine::ParticleSystem* p : gameObject().getComponentsInChildren<engine::ParticleSystem>(true))
        if (!impacts || (p != impacts->sparks.get() && p != impacts->blood.get())) ps.emplace_back(*p);
}

// `isAlive` defaults to false, so scene data or SetPlayerStatus has to turn it on before a pull
// does anything. With one round left, the first pull fires and leaves `mag` at 0; a second pull
// within the 0.15 s window gives the traced empty click, and further pulls in that window click
// without a trace.
void WeaponScript::Fire() {
    if (!isAlive || reloading || !playerInControl()) return;
    if (mag >= 1) {
        if (!fire && !isShooting) {
            // While this is set, further pulls with rounds left are ignored, which limits the
            // weapon to one shot per window.
            fire = true;
            Shoot();
            startRoutine("StopFire");
        }
    } else if (fire && !isShooting) {
        isShooting = true;
        engine::trace::emit("weapon.empty", gameObject().name());
        au->playOneShot(au_empity);
    } else if (au && au_empity) {
        // Outside the window the pull still clicks, so an empty gun never feels dead; only the
        // click inside the window is the weapon's traced behaviour.
        au->playOneShot(au_empity);
    }
}

void WeaponScript::onDisable() {
    // Hiding the weapon ends the StopFire that would close its firing window; close it here so
    // the weapon fires again when it is shown.
    fire = false;
    isShooting = false;
}

engine::Routine WeaponScript::StopFire() {
    co_await engine::Wait::Seconds(kFireWindow);
    fire = false;
    isShooting = false;
}

void WeaponScript::Shoot() {
    if (mag <= 0) return;
    const auto hit = engine::physics::raycast(arma->position(), arma->forward());
    if (hit && hit->object) {
        // These fields keep the last hit when a later shot misses, so they describe the current
        // shot only inside the hit branch below.
        target = *hit->object;
        targetNombre = hit->object->name();
        targetTag = hit->object->tag();
        engine::log::info(targetNombre);
    }
    // Damage goes out before the animation and the bullet count, as the shot lands.
    const int before = mag;
    // The round is not yet taken off here, so both traces print the count less one: a shot from a
    // full magazine of 8 reports 7.
    if (hit && hit->object) {
        EnviarDmg();
        showImpact(*hit);
    } else {
        engine::trace::emit("weapon.shot", "none - " + std::to_string(before - 1));
    }
    a->crossFade(aim ? "AimShoot" : "Shoot", 0.02f, 0, 0);
    if (mag > 0) --mag;
    if (au_shot && au) au->playOneShot(au_shot);
    for (const auto& p : ps)
        if (p) p->emit(kShotParticles);
}

// SetDmg has to run first, because the trace and the damage calls use the `dmg` it sets for this
// distance. The tag is tested before the name, so an object with the mutant tag takes body damage
// even if it bears the head's name. Anything that matches no case is only traced.
void WeaponScript::EnviarDmg() {
    SetDmg();
    engine::GameObject& t = *target;
    engine::trace::emit("weapon.shot", t.name() + " " + std::to_string(dmg) + " " + std::to_string(mag - 1));
    if (targetTag == names::kMutantTag)
        on<Mutant>(t).TakeDamage(dmg);
    else if (t.name() == names::kHead)
        on<Mutant_Parts>(t).TakeDamage(dmg);
    else if (targetTag == "Explosive")
        on<Explosive_Object>(t).InvokeExplosion();
}

void WeaponScript::showImpact(const engine::RaycastHit& hit) {
    ImpactKind kind = ImpactKind::Wall;
    if (targetTag == names::kMutantTag || targetNombre == names::kHead) {
        kind = ImpactKind::Flesh;
        // Picks the counter by the same precedence as EnviarDmg: a head counts as a head hit only
        // when it lacks the mutant tag. The hits are counted even on a weapon without ShotImpacts.
        ++(targetNombre == names::kHead && targetTag != names::kMutantTag ? m_headHits : m_bodyHits);
    } else if (targetTag == "Explosive") {
        kind = ImpactKind::Explosive;
    }
    if (auto* impacts = gameObject().tryGetComponent<ShotImpacts>()) impacts->impact(hit, kind, arma->forward());
}

// The distance runs from the weapon to the target object's origin, not to the point the ray
// struck, so a large object can fall in a farther band than its surface suggests. A target 9 m
// away gives 18, one at 12 m gives 10.
void WeaponScript::SetDmg() {
    distanceEnemy = glm::length(target->transform().position() - transform().position());
    const float d = distanceEnemy;
    // Exactly 7, and between 11 and 12, fall in no band: the previous damage stands.
    if (d >= 12)
        dmg = 10;
    else if (d > 7 && d <= 11)
        dmg = 18;
    else if (d < 7)
        dmg = 25;
}

// A full magazine or a reload already under way is refused. `mag` stays as it is until LoadMag, so
// the trace shows the rounds left at the start.
void WeaponScript::ReloadGun() {
    if (reloading || mag >= magSize || !playerInControl()) return;
    reloading = true;
    engine::trace::emit("weapon.reload", gameObject().name() + " " + std::to_string(mag));
    a->setBool("reloading", true);
}

void WeaponScript::LoadMag() {
    reloading = false;
    // The magazine is filled whatever was left in it and no reserve is drawn on: 3 of 8 becomes 8.
    mag = magSize;
    engine::trace::emit("weapon.loaded", gameObject().name() + " " + std::to_string(mag));
    a->setBool("reloading", false);
    NoAmmo(false);
}

// Animator layer 1 is either fully on or fully off; LoadMag turns it off once there are rounds
// again.
void WeaponScript::NoAmmo(bool s) { a->setLayerWeight(1, s ? 1.0f : 0.0f); }

void WeaponScript::ReloadSound() { au->playOneShot(au_reload); }

} // namespace game
