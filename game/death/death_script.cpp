/*
 * Plays out a death, and the respawn after it, as routines that start together and each wait out
 * their own delay. Death_Event takes a life and then schedules either the respawn or the death
 * menu; AddExtraLife leads from that menu into the same respawn routine. Both ways end in
 * GiveControlBack, which alone clears m_dying and the player's spared state. The delays are tuned
 * against each other, so changing one means checking the rest.
 */
#include "game/death/death_script.h"

#include "game/hub.h"
#include "game/level/trigger_event.h"
#include "game/player/camera_fps.h"
#include "game/player/first_person_controller.h"
#include "game/player/fps_player.h"
#include "game/player/player.h"
#include "game/presentation/fade.h"
#include "game/presentation/music.h"
#include "game/shared_names.h"
#include "game/shell/menu_game.h"
#include "game/shell/player_manager.h"
#include "game/death/dead_menu.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace game {

using engine::Wait::Seconds;

void Death_Script::onStart() { player = PlayerManager::instance->player->transform(); }

void Death_Script::Death_Event() {
    if (m_dying) {
        engine::log::info(gameObject().path(), ": Death_Script: a death during the death sequence is the same death");
        return;
    }
    // On the last life this stays set while the death menu is up, until an extra life's respawn
    // has run its course.
    m_dying = true;
    on<Player>(player->gameObject()).SetSpared(true);
    lifes -= 1;
    engine::trace::emit("player.died", std::to_string(lifes));
    startRoutine(ATCPlayer(false, 0));
    startRoutine(ATCMenu(false, 0));
    startRoutine(Fade(6, true, 0.7f));
    startRoutine(KillEnemies());
    on<SoundEffects>(gm).PlaySound(2);
    on<Camera_FPS>(ch).DeathAnimation();
    if (lifes <= 0) {
        startRoutine(DeadMenu(true, 6.5f));
    } else {
        // The fade starts at 6 s, enemies go and the player is moved at 7, the pause menu returns
        // at 9, control at 10.5 at the earliest, and the picture comes back from 11.
        startRoutine(Fade(11, false, 0.7f));
        startRoutine(ResetPlayerPosition(7));
    }
}

// Counted from the grant, the player is moved at 2 s, the pause menu returns at 4 and control at
// 5.5 or when the video closes, if that is later.
void Death_Script::AddExtraLife() {
    lifes += 1;
    engine::trace::emit("player.extralife", std::to_string(lifes));
    startRoutine(DeadMenu(false, 0));
    startRoutine(Fade(6, false, 0.7f));
    startRoutine(ResetPlayerPosition(2));
    on<Dead_Menu>(gm).SetPressed(false);
}

engine::Routine Death_Script::ATCPlayer(bool val, float sec) {
    co_await Seconds(sec);
    on<FPSPlayer>(gm).ATCPlayer(val);
}

engine::Routine Death_Script::ATCMenu(bool val, float sec) {
    co_await Seconds(sec);
    on<Menu_Game>(mc).Menu_Active = val;
}

engine::Routine Death_Script::Fade(float seg, bool val, float time) {
    co_await Seconds(seg);
    // Qualified because the member function Fade hides the class of the same name here.
    on<game::Fade>(gm).CustomeFade(val, time);
}

engine::Routine Death_Script::DeadMenu(bool val, float sec) {
    co_await Seconds(sec);
    ui->setActive(!val);
    dm->setActive(val);
    engine::trace::emit(val ? "deathmenu.shown" : "deathmenu.hidden");
}

engine::Routine Death_Script::KillEnemies() {
    co_await Seconds(7);
    // Looked up after the wait, so enemies that appeared during the sequence are removed too.
    for (engine::GameObject* enemy : world().findAllWithTag(names::kMutantTag)) enemy->destroy();
}

engine::Routine Death_Script::ResetPlayerPosition(int seg) {
    co_await Seconds(seg);
    // Read after the wait, so a respawn point changed meanwhile is the one used. One must have
    // been set by now.
    const engine::Transform& spot = respawnPos->transform();
    // The spot is for a standing player: a crouched capsule put there fell to the floor.
    on<FirstPersonController>(player->gameObject()).StandForRespawn();
    player->setPositionAndRotation(spot.position(), spot.rotation());
    on<Camera_FPS>(ch).ResetCameraPosition();
    startRoutine(GiveControlBack(3.5f));
    startRoutine(ATCMenu(true, 2));
    on<TriggerEvent>(trigerLab).SetStatus(false);
    on<Player>(player->gameObject()).SetStatus(true);
    engine::trace::emit("player.respawned");
}

// Control returns, and the death is over, once a granted extra life's video has closed too: a
// player cannot play under the advertisement.
engine::Routine Death_Script::GiveControlBack(float sec) {
    // The delay runs first and the video is then polled each frame, so a video already closed adds
    // no wait.
    co_await Seconds(sec);
    while (on<Dead_Menu>(gm).videoUp()) co_await engine::Wait::NextFrame();
    on<FPSPlayer>(gm).ATCPlayer(true);
    m_dying = false;
    on<Player>(player->gameObject()).SetSpared(false);
}

void Death_Script::describe(engine::ClassBuilder<Death_Script>& c) {
    c.single();
    // The respawn point and the trigger are not listed as fields; they arrive through
    // SetRespawnPos and StartedObjects.
    c.field("gm", &Death_Script::gm)
        .field("mc", &Death_Script::mc, engine::objectWith<Menu_Game>())
        .field("ch", &Death_Script::ch, engine::objectWith<Camera_FPS>())
        .field("dm", &Death_Script::dm)
        .field("ui", &Death_Script::ui)
        .field("lifes", &Death_Script::lifes)
        .method("Death_Event", &Death_Script::Death_Event)
        .method("AddExtraLife", &Death_Script::AddExtraLife);
}

LAB_COMPONENT(Death_Script);

} // namespace game
