#pragma once
// Mutant: one enemy. It runs to the player over the navigation mesh, stops and attacks within
// 2.2 units, keeps turning toward the player, and when its hit points run out spawns its death
// effect and disappears; the enemy with id 2 is the boss and reports its death to the hub's
// Events. The attack animation's events switch it back to chasing and open the swing window.

#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/scene/component_class.h"
#include "platform/scene/scene_file.h"

namespace game {

class Mutant : public engine::Component {
public:
    // Distance to the player at or under which the mutant stops and attacks, metres.
    static constexpr float kAttackDistance = 2.2f;
    // How far a mutant's limbs reach from its root, metres at scale 1: it never stands closer to
    // the player's eye, so a swing at point blank never reaches through the camera.
    static constexpr float kReach = 0.7f;
    // Height of the chest above the root, in the mutant's own (scaled) units: where a blow starts.
    static constexpr float kChestHeight = 1.2f;

    float speedWalk = 0; // metres per second; declared, not used by any behaviour
    float speedRun = 0;  // metres per second while chasing

private:
    bool idle = false;
    bool walk = false;
    bool run = false;
    bool dead = false;
    bool chase = false;
    bool attack = false;
    bool alive = false;

public:
    bool isAttacking = false; // the attack swing is under way (Weapon_Melee reads it)
    bool isDead = false;
    int hp = 0;
    int id = 0; // 2 is the boss
    engine::Ref<engine::NavMeshAgent> nv;
    engine::Ref<engine::Animator> an;
    // Animator bools: 0 idle, 1 walk, 2 run (also chasing), 3 attack, 4 dead.
    std::vector<std::string> animations;
    // 0 hit, 1 death, 3 and 4 attack cries, 5 appearance (2 is not played).
    std::vector<engine::AudioClipRef> sounds;
    engine::Ref<engine::AudioSource> au;
    engine::Ref<engine::Transform> player;
    engine::Ref<engine::GameObject> gm;
    engine::ObjectTemplate fx;         // the death effect
    engine::Ref<engine::Transform> pos; // where the death effect appears

    void onStart() override;
    void onFrame() override;

    void TakeDamage(int dmg);
    void SetToChase();
    void SetAttackingTrue() { isAttacking = true; }
    void SetAttackingFalse() { isAttacking = false; }
    void SetpSounds();

    // Nothing fixed in the level (a wall, a shut door) stands between the chest and the player.
    bool canReachPlayer() const;

    bool chasing() const { return chase; }
    bool attacking() const { return attack; }

    static void describe(engine::ClassBuilder<Mutant>& c);

private:
    void FaceTarget();
    void SetAnimation(bool val, int animation);
    void SetState(bool val);
    void InvokeFX();
    void CheckEnemy();
    engine::Routine DestoyrEnemy(float sec);
    void playClip(int index);
};

} // namespace game
