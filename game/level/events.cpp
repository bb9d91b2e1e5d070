/*
 * Keeps the lever count and the boss flags that doors read, and runs the steps that concern the
 * whole level. Slots 2, 3 and 4 of `objects` must hold their objects before InitialEvents() and
 * LabLoad() read them. Those two in turn fill slots 5, 6 and 1, and the first lever pull needs
 * slots 5 and 1.
 */
#include "game/level/events.h"

#include "game/death/death_script.h"
#include "game/hub.h"
#include "game/level/doors.h"
#include "game/level/trigger_event.h"
#include "game/player/fps_player.h"
#include "game/presentation/music.h"
#include "game/shell/menu_game.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/scene/scene_manager.h"

namespace game {

using engine::Wait::Seconds;

namespace {
constexpr std::size_t kObjectSlots = 7;
constexpr float kControlDelay = 6; // seconds from the level's set-up to control and the menu
} // namespace

void Events::onStart() {
    gm = findHub();
    mc = findMenuController();
}

// The two routines only begin their wait here, so the respawn points are stored at once, not after
// the 6 s.
void Events::InitialEvents(engine::Ref<engine::GameObject> go1, engine::Ref<engine::GameObject> go2) {
    entry(objects, 2, "Events.objects")->setActive(true);
    entry(objects, 3, "Events.objects")->setActive(true);
    startRoutine(ATCPlayer(true, kControlDelay));
    startRoutine(ATCMenu(true, kControlDelay));
    entry(objects, 5, "Events.objects") = std::move(go1);
    entry(objects, 6, "Events.objects") = std::move(go2);
}

// `obj` carries the fade trigger and receives slot 4; `obj2` is the door that the first lever pull
// shuts.
void Events::LabLoad(engine::Ref<engine::GameObject> obj, engine::Ref<engine::GameObject> obj2) {
    on<TriggerEvent>(obj).GetFadeDemon(entry(objects, 4, "Events.objects"));
    entry(objects, 1, "Events.objects") = std::move(obj2);
}

void Events::SetLevelObjects(const std::vector<engine::Ref<engine::GameObject>>& levelObjects) {
    // The list only grows: 3 entries given to an empty list make 7 slots, 9 entries make 9.
    if (objects.size() < std::max(kObjectSlots, levelObjects.size()))
        objects.resize(std::max(kObjectSlots, levelObjects.size()));
    for (std::size_t i = 0; i < levelObjects.size(); ++i)
        if (levelObjects[i].isSet()) objects[i] = levelObjects[i];
}

void Events::Levers() {
    // Holds the count before this pull. The first pull sees 0 and goes on to the respawn point and
    // the door; the second sees 1 and stops, leaving levers_used at 2, the number door 9 asks for.
    const int before = levers_used++;
    engine::trace::emit("lever", engine::log::concat(levers_used));
    if (before != 0) return;
    on<Death_Script>(gm).SetRespawnPos(entry(objects, 5, "Events.objects"));
    on<Doors>(entry(objects, 1, "Events.objects")).CloseDoorLab2();
}

// The range is tested first because operator[] on a vector does not check it.
void Events::SetBosses(int i) {
    if (i < 0 || std::size_t(i) >= bosses.size())
        engine::throwSceneDataError("Events.bosses has no slot " + std::to_string(i) + " (it has " +
                                    std::to_string(bosses.size()) + ")");
    bosses[std::size_t(i)] = true;
    engine::trace::emit("boss.dead", engine::log::concat(i));
    on<Music>(gm).StopMusic(0);
}

// A missing slot throws instead of passing for a living boss. Door 11 asks for boss 0, so the list
// needs at least one slot.
bool Events::bossDead(int i) const {
    if (i < 0 || std::size_t(i) >= bosses.size())
        engine::throwSceneDataError("Events.bosses has no slot " + std::to_string(i));
    return bosses[std::size_t(i)];
}

engine::Routine Events::ATCPlayer(bool val, float sec) {
    co_await Seconds(sec);
    on<FPSPlayer>(gm).ATCPlayer(val);
}

// The menu controller is used only after the wait, so it must still exist by then.
engine::Routine Events::ATCMenu(bool val, float sec) {
    co_await Seconds(sec);
    on<Menu_Game>(mc).Menu_Active = val;
}

// Without an active scene there is no build index to reload by, so this throws before the restart
// is traced.
void Events::RestartGame() {
    engine::Scene* active = world().activeScene();
    if (!active) engine::throwSceneDataError("no active scene to reload");
    engine::trace::emit("game.restart");
    engine::SceneManager::of(world()).reload(active->buildIndex());
}

void Events::describe(engine::ClassBuilder<Events>& c) {
    c.field("levers_used", &Events::levers_used)
        .field("objects", &Events::objects)
        .field("bosses", &Events::bosses)
        .method("Levers", &Events::Levers)
        .method("SetBosses", &Events::SetBosses)
        .method("RestartGame", &Events::RestartGame);
}

LAB_COMPONENT(Events);

} // namespace game
