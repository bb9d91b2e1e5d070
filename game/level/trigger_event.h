#pragma once
// TriggerEvent, on an invisible trigger volume of the level: the trigger id picks what happens
// when the player walks in (enemy top-ups that re-arm themselves, a falling door, a jump scare,
// music changes, a new respawn point, remarks, the closing speech). A trigger fires once until
// something re-arms it; gates (another trigger, the inventory's counts, the levers) are read
// at the moment of entry.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/scene/component_class.h"
#include "platform/scene/scene_file.h"

namespace game {

class TriggerEvent : public engine::Component {
public:
    int id = -1;
    std::vector<engine::ObjectTemplate> prefabs;            // slot 0: the enemy this trigger spawns
    std::vector<engine::Ref<engine::GameObject>> positions; // slot 0: where spawned enemies appear
    engine::Ref<engine::GameObject> go_related;  // ids 0, 12, 14: the gating trigger; id 13: the door it shuts
    engine::Ref<engine::GameObject> objectEvent; // id 0: the door; 11, 15: shown; 13: the respawn point
    bool used = false;                           // fired; read by other triggers and doors
    engine::Ref<engine::GameObject> gm;          // found by its tag when the trigger starts

    void GetFadeDemon(engine::Ref<engine::GameObject> fd) { objectEvent = std::move(fd); }
    void SetStatus(bool val) { used = val; }

    void onStart() override;
    void onTriggerEnter(engine::Collider& other) override;
    static void describe(engine::ClassBuilder<TriggerEvent>& c);

private:
    // The row's gate, besides `used`.
    bool condition() const;
    void fire();
    // The enemy top-up: brings the enemies alive up to two.
    void GetEnemies();
    engine::Routine SetUsed(float sec, bool val);
    engine::Routine InvokePrefab(int prefab_id, int pos, float sec);
};

} // namespace game
