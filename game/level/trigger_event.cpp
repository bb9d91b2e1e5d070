/*
 * Runs the level's scripted moments: a player's entry is checked against the trigger's id, its
 * used flag and a gate, and only then acted on. condition() decides whether the id may fire now
 * and fire() carries out its effects, mostly through components on the hub. Delayed work, such as
 * spawning and re-arming, runs in routines that outlast the entry call. The used flag links
 * triggers to each other, since some gates read the flag of a related trigger.
 */
#include "game/level/trigger_event.h"

#include "game/death/death_script.h"
#include "game/hub.h"
#include "game/level/doors.h"
#include "game/level/events.h"
#include "game/level/inventory.h"
#include "game/level/scare_figure.h"
#include "game/presentation/fade.h"
#include "game/presentation/music.h"
#include "game/presentation/subtitles.h"
#include "game/shared_names.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_query.h"

namespace game {

using engine::Wait::Seconds;

namespace {
constexpr int kLastId = 18;

// The scare's figure stands where the player is looking, so the flash shows it.
void standInView(engine::World& world, engine::GameObject& figure) {
    engine::GameObject* camera = world.findWithTag("MainCamera");
    if (!camera) return;
    const engine::Vec3 eye = camera->transform().position();
    const engine::Vec3 forward = camera->transform().forward();
    // The tiny offset keeps the vector from having zero length when the camera looks straight up
    // or down, which normalize could not handle. figureInView rejects such a view afterwards.
    const engine::Vec3 level = glm::normalize(engine::Vec3(forward.x + 1e-6f, 0, forward.z));
    // Looks 3.5 m ahead, the farthest standing distance plus the wall gap, so a clear view still
    // gives the full 3.2 m. Trigger volumes are ignored, or an invisible one would count as a
    // wall.
    const auto wall = engine::physics::raycast(eye, level, kFigureFar + kFigureWallGap,
                                               engine::physics::kAllLayers, engine::QueryTriggers::Ignore);
    const float clear = wall ? wall->distance : kFigureFar + kFigureWallGap;
    const auto pose = figureInView(eye, forward, figure.transform().position().y, clear);
    // Without a usable heading the figure stays where the scene placed it.
    if (!pose) return;
    figure.transform().setPositionAndRotation(
        pose->position, glm::angleAxis(glm::radians(pose->yawDegrees), engine::Vec3(0, 1, 0)));
}

// Gate of another trigger: its `used`.
bool related(const engine::Ref<engine::GameObject>& object) { return on<TriggerEvent>(object).used; }
} // namespace

void TriggerEvent::onStart() { gm = findHub(); }

void TriggerEvent::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().tag() != names::kPlayerTag) return;
    if (id < 0 || id > kLastId) return;
    // A closed gate leaves used untouched, so the player can come back and fire the trigger once
    // the gate opens.
    if (used || !condition()) return;
    used = true;
    engine::trace::emit("trigger.fired", engine::log::concat(id, " ", gameObject().name()));
    fire();
}

bool TriggerEvent::condition() const {
    switch (id) {
    case 0:
    case 12:
    case 14: return related(go_related);
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
        const std::vector<int>& stock = on<Inventory>(gm).itemsStock;
        const int keys = entry(stock, kItemKey, "Inventory.itemsStock");
        const int samples = entry(stock, kItemSample, "Inventory.itemsStock");
        // Needs at least one key, and stops firing while the sample count equals kSamplesForLab2.
        // The test is for inequality, so counts below and above it both pass.
        return samples != kSamplesForLab2 && keys >= 1;
    }
    case 7: return on<Events>(gm).levers_used >= 2;
    case 8:
    case 9:
    case 10: return on<Events>(gm).levers_used >= 1;
    case 15: {
        // The boss trigger is re-armed at every respawn; once the boss is dead it stays quiet
        // instead of bringing a second boss and its song.
        const std::vector<bool>& bosses = on<Events>(gm).bosses;
        // An empty list counts as a boss not yet dead, which also keeps the index in range.
        return bosses.empty() || !bosses[0];
    }
    default: return true;
    }
}

void TriggerEvent::fire() {
    // Spawns from slot 0 with no added delay and without counting living enemies, unlike
    // GetEnemies.
    auto spawn = [&] { startRoutine(InvokePrefab(0, 0, 0)); };
    auto sfx = [&](int soundID) { on<SoundEffects>(gm).PlaySound(soundID); };
    switch (id) {
    case 0:
        on<Doors>(objectEvent).Door_Event();
        sfx(6);
        sfx(13);
        spawn();
        break;
    case 2:
    case 3:
    case 4:
    case 7:
    case 8:
    case 9:
    case 10:
        // The re-arm timer starts even when GetEnemies finds enough enemies and adds none. Firing
        // again takes a fresh entry after the 18 s, as nothing here checks for a player already
        // standing inside.
        startRoutine(SetUsed(18, false));
        GetEnemies();
        break;
    case 5:
    case 6:
        startRoutine(SetUsed(20, false));
        GetEnemies();
        break;
    case 11:
        // Placed before it is shown, so the figure does not appear at its old spot first.
        if (objectEvent) standInView(world(), *objectEvent);
        objectEvent->setActive(true);
        on<Fade_JumpsCare>(gm).CustomeFade(false, 5);
        sfx(10);
        break;
    case 12:
        spawn();
        sfx(11);
        break;
    case 13:
        spawn();
        on<Doors>(go_related).CloseDoorLab2();
        on<Death_Script>(gm).SetRespawnPos(objectEvent);
        on<Music>(gm).StopMusic(0);
        on<Music>(gm).PlayMusic(0.5f, 0.5f, 0);
        break;
    case 14:
        // Looked up by name at the moment of firing, replacing whatever objectEvent held; finding
        // nothing is accepted.
        objectEvent = world().findByName("Gas(Clone)");
        if (objectEvent) objectEvent->destroy();
        break;
    case 15:
        objectEvent->setActive(true);
        sfx(15);
        spawn();
        on<Music>(gm).StopMusic(0);
        on<Music>(gm).PlayMusic(0.5f, 1, 2);
        break;
    case 16: on<Subtitles>(gm).GetSubtitle(2, 0); break;
    case 17: on<Subtitles>(gm).GetSubtitle(6, 0); break;
    case 18: on<Subtitles>(gm).GetSubtitle(7, 0); break;
    default: break; // 1: a gate for other triggers and doors
    }
}

// Counts objects with the mutant tag: none alive brings two spawns, at 0.3 s and 0.8 s, one alive
// brings a single spawn, and two or more bring nothing. Both spawns use the same position slot,
// half a second apart.
void TriggerEvent::GetEnemies() {
    const std::size_t alive = world().findAllWithTag(names::kMutantTag).size();
    if (alive == 0) {
        startRoutine(InvokePrefab(0, 0, 0.3f));
        startRoutine(InvokePrefab(0, 0, 0.8f));
    } else if (alive == 1) {
        startRoutine(InvokePrefab(0, 0, 0.3f));
    }
}

// Writes the flag only after the wait, so until then the trigger ignores entries and related
// triggers read it as fired.
engine::Routine TriggerEvent::SetUsed(float sec, bool val) {
    co_await Seconds(sec);
    used = val;
}

engine::Routine TriggerEvent::InvokePrefab(int prefab_id, int pos, float sec) {
    co_await Seconds(sec);
    // Prefab and position are read after the wait, so the values in place at spawn time count, not
    // those at the call.
    const engine::ObjectTemplate& prefab = entry(prefabs, prefab_id, "TriggerEvent.prefabs");
    engine::GameObject& at = *entry(positions, pos, "TriggerEvent.positions");
    engine::GameObject& enemy = engine::instantiate(prefab, at.transform().position(), at.transform().rotation());
    engine::trace::emit("trigger.spawned", engine::log::concat(id, " ", enemy.name()));
}

void TriggerEvent::describe(engine::ClassBuilder<TriggerEvent>& c) {
    c.field("id", &TriggerEvent::id)
        .field("prefabs", &TriggerEvent::prefabs)
        .field("positions", &TriggerEvent::positions)
        .field("go_related", &TriggerEvent::go_related)
        .field("objectEvent", &TriggerEvent::objectEvent)
        .field("used", &TriggerEvent::used)
        .method("SetStatus", &TriggerEvent::SetStatus);
}

LAB_COMPONENT(TriggerEvent);

} // namespace game
