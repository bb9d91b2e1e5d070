/*
 * Drives an enemy by two flags, `chase` and `attack`. onStart sets it chasing; onFrame steers the
 * agent at the player until it is near with a clear line, then switches to the attack, which holds
 * until SetToChase(). Damage enters through TakeDamage(), where the killing hit runs the effect,
 * the falling look, the boss report and the removal, in that order.
 */
#include "game/enemies/mutant.h"

#include <cmath>

#include "game/enemies/falling_body.h"
#include "game/enemies/reach_line.h"
#include "game/hub.h"
#include "game/level/events.h"
#include "game/shell/player_manager.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace game {

void Mutant::describe(engine::ClassBuilder<Mutant>& c) {
    c.single();
    c.field("speedWalk", &Mutant::speedWalk)
        .field("speedRun", &Mutant::speedRun)
        .field("hp", &Mutant::hp)
        .field("id", &Mutant::id)
        .field("animations", &Mutant::animations)
        .field("sounds", &Mutant::sounds)
        .field("fx", &Mutant::fx, engine::required)
        .field("pos", &Mutant::pos)
        .method("TakeDamage", &Mutant::TakeDamage)
        .method("SetToChase", &Mutant::SetToChase)
        .method("SetAttackingTrue", &Mutant::SetAttackingTrue)
        .method("SetAttackingFalse", &Mutant::SetAttackingFalse)
        .method("SetpSounds", &Mutant::SetpSounds)
        .method("DestoyrEnemy", &Mutant::DestoyrEnemy);
}
LAB_COMPONENT(Mutant);

void Mutant::onStart() {
    nv = gameObject().tryGetComponent<engine::NavMeshAgent>();
    au = gameObject().tryGetComponent<engine::AudioSource>();
    an = gameObject().tryGetComponent<engine::Animator>();
    if (!PlayerManager::instance) engine::throwSceneDataError("PlayerManager.instance is not set");
    player = PlayerManager::instance->player->transform();
    chase = true;
    playClip(5);
}

void Mutant::onFrame() {
    // The eye stands straight above the player's root, so keeping off the root keeps off the eye.
    if (nv && player) nv->keepAwayFrom(player->position(), kReach * transform().localScale().x);
    if (nv) {
        // Tested before the chase, so a player who steps away during an attack is not followed
        // until the flag drops.
        if (attack) {
            nv->setSpeed(0);
            SetAnimation(false, 3);
        } else if (chase) {
            const engine::Vec3 target = player->position();
            const float distance = glm::length(target - transform().position());
            // Within reach but behind a wall or a shut door it keeps running at the player.
            if (distance > kAttackDistance || !canReachPlayer()) {
                nv->setDestination(target);
                nv->setSpeed(speedRun);
                SetAnimation(false, 2);
            } else {
                FaceTarget();
                // SetState clears `attack` along with `chase`, so the attack must be raised after
                // it. The agent's speed and the animation change in the next frame, through the
                // branch above.
                SetState(false);
                attack = true;
            }
        }
    }
    FaceTarget();
}

bool Mutant::canReachPlayer() const {
    if (!player) return false;
    // The start point scales with the mutant: at scale 1.5 the chest is 1.8 from the root.
    return clearStaticLine(transform().transformPoint({0, kChestHeight, 0}), player->position(), player->gameObject());
}

void Mutant::FaceTarget() {
    const engine::Vec3 toPlayer = player->position() - transform().position();
    engine::Vec3 flat{toPlayer.x, 0, toPlayer.z};
    // Straight above or at the mutant there is no way to face: keep the current heading.
    if (glm::length(flat) < 1e-5f) return;
    flat = glm::normalize(flat);
    const engine::Quat target = engine::lookRotation(flat, engine::kUp);
    // Each frame turns a share of the angle that is left, a tenth at 0.02 s, so the turn slows as
    // it nears the player.
    const float t = 5.0f * world().time().deltaTime();
    transform().setRotation(engine::slerpClamped(transform().rotation(), target, t));
}

// The chosen bool gets the opposite of `val`: (false, 2) leaves only entry 2 true. The loop covers
// that entry too, so it has to run first.
void Mutant::SetAnimation(bool val, int animation) {
    for (const std::string& name : animations) an->setBool(name, val);
    an->setBool(entry(animations, animation, "Mutant.animations"), !val);
}

void Mutant::SetState(bool val) {
    idle = walk = run = dead = chase = attack = val;
}

void Mutant::TakeDamage(int dmg) {
    hp -= dmg;
    engine::trace::emit("enemy.damage", gameObject().name() + " " + std::to_string(dmg) + " " + std::to_string(hp));
    playClip(0);
    // Damage can carry hp below zero, as 10 less 25 gives -15. isDead keeps a later hit from
    // running the death twice.
    if (hp > 0 || isDead) return;
    isDead = true;
    engine::trace::emit("enemy.died", gameObject().name());
    playClip(1);
    InvokeFX();
    // Comes last because it destroys the object whose look InvokeFX has to move away first.
    CheckEnemy();
}

void Mutant::InvokeFX() {
    engine::instantiate(fx, pos->position(), pos->rotation());
    FallingBody::dropFrom(gameObject());
    startRoutine("DestoyrEnemy", 0.15f);
}

void Mutant::CheckEnemy() {
    if (id == 2) {
        gm = findHub();
        on<Events>(gm).SetBosses(0);
    }
    gameObject().destroy();
}

engine::Routine Mutant::DestoyrEnemy(float sec) {
    co_await engine::Wait::Seconds(sec);
    gameObject().destroy();
}

// The way out of an attack: onFrame's attack branch does not lower the flag itself.
void Mutant::SetToChase() {
    attack = false;
    SetAnimation(false, 2);
    chase = true;
}

void Mutant::SetpSounds() { playClip(engine::random::range(0, 2) == 1 ? 4 : 3); }

void Mutant::playClip(int index) { au->playOneShot(entry(sounds, index, "Mutant.sounds")); }

} // namespace game
