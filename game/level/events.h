#pragma once
// Events, on the hub: the facts of level progress that several objects share (levers pulled,
// bosses dead) and the level-wide events: the level's set-up, a lever pull, a boss's death
// and the restart of the game.
//
// `objects` slots: 1 the first laboratory door, 2 and 3 switched on at the level's start,
// 4 handed to the fade trigger, 5 and 6 the level's further respawn points. The level objects
// among them come from the level itself (Load_Scene), since the hub's scene cannot name them.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/scene/component_class.h"

namespace game {

class Events : public engine::Component {
public:
    int levers_used = 0;                 // lever pulls so far; only grows
    engine::Ref<engine::GameObject> gm;  // found by its tag when the component starts
    engine::Ref<engine::GameObject> mc;  // the menu controller, found by its tag when it starts
    std::vector<engine::Ref<engine::GameObject>> objects; // at least 7 slots (see above)
    std::vector<bool> bosses;            // bosses[i]: boss i is dead

    // The level's set-up: start-up objects on, control and the pause menu 6 s later, the two
    // respawn points recorded.
    void InitialEvents(engine::Ref<engine::GameObject> go1, engine::Ref<engine::GameObject> go2);
    // The fade trigger gets its object; the first laboratory door is recorded.
    void LabLoad(engine::Ref<engine::GameObject> obj, engine::Ref<engine::GameObject> obj2);
    // Fills the slots of `objects` that the level's own entries set (the others stay).
    void SetLevelObjects(const std::vector<engine::Ref<engine::GameObject>>& levelObjects);
    // One lever pull: the first moves the respawn point and shuts the first laboratory door.
    void Levers();
    // Boss `i` died: the flag is set and the music stops.
    void SetBosses(int i);
    bool bossDead(int i) const;
    // Starts the game over: the active scene (the boot scene) is reloaded alone.
    void RestartGame();

    void onStart() override;
    static void describe(engine::ClassBuilder<Events>& c);

private:
    engine::Routine ATCPlayer(bool val, float sec);
    engine::Routine ATCMenu(bool val, float sec);
};

} // namespace game
