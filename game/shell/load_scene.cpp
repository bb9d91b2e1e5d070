/*
 * Prepares a level in two timed routines that start together. One waits 2 s, then passes this
 * scene's objects to the hub's components and queues the song; the other waits 6 s and clears the
 * black. Both reach the hub through `gm`, which is therefore looked up first.
 */
#include "game/shell/load_scene.h"

#include "game/death/death_script.h"
#include "game/hub.h"
#include "game/level/events.h"
#include "game/level/inventory.h"
#include "game/level/trigger_event.h"
#include "game/presentation/fade.h"
#include "game/presentation/music.h"
#include "platform/core/trace.h"

namespace game {

using engine::Wait::Seconds;

void Load_Scene::onStart() {
    gm = findHub();
    engine::trace::emit("level.start", gameObject().scene() ? gameObject().scene()->name() : "");
    startRoutine(Fade(6, false, 1));
    // Started by name, so the string must match the one registered in describe.
    startRoutine("FirstActions", 2.0f);
}

engine::Routine Load_Scene::Fade(float sec, bool val, float time) {
    co_await Seconds(sec);
    on<game::Fade>(gm).CustomeFade(val, time);
}

engine::Routine Load_Scene::FirstActions(float sec) {
    co_await Seconds(sec);
    Death_Script& death = on<Death_Script>(gm);
    death.StartedObjects(triggerLab);
    death.SetRespawnPos(respawnPos);
    on<Inventory>(gm).GetDoor(doorLab2);
    // Started on the hub's Music, so the song's sequence belongs to the hub.
    Music& music = on<Music>(gm);
    // Song 1 at volume 0.5 after 3 s more: about 5 s into the level if its file is in, a second
    // before the fade begins.
    music.startRoutine(music.PlaySong(0.5f, 3, 1));
    Events& events = on<Events>(gm);
    events.SetLevelObjects(eventObjects);
    events.InitialEvents(res_01, res_02);
    events.LabLoad(triggerFade, doorLab_01);
}

void Load_Scene::describe(engine::ClassBuilder<Load_Scene>& c) {
    c.single();
    c.field("respawnPos", &Load_Scene::respawnPos)
        .field("doorLab2", &Load_Scene::doorLab2)
        .field("triggerLab", &Load_Scene::triggerLab, engine::objectWith<TriggerEvent>())
        .field("triggerFade", &Load_Scene::triggerFade, engine::objectWith<TriggerEvent>())
        .field("doorLab_01", &Load_Scene::doorLab_01)
        .field("res_01", &Load_Scene::res_01)
        .field("res_02", &Load_Scene::res_02)
        .field("eventObjects", &Load_Scene::eventObjects)
        .method("FirstActions", &Load_Scene::FirstActions);
}

LAB_COMPONENT(Load_Scene);

} // namespace game
