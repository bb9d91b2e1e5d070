#pragma once
// Doors, on every door of the level: the door id picks the rule by which a use opens it (free,
// locked, a key, a sample, a fired trigger, the solved code panel, two levers, a dead boss).
// Allowed doors that are locked unlock in two steps. The level script can also open or shut a
// door whatever its id (OpenDoorLab2, CloseDoorLab2). A shut door never opens again.
//
// The door object carries the Animator (booleans "open", "close", "door_falling") and the
// AudioSource; sounds are 0 refused, 1 open, 2 unlock.

#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/scene/component_class.h"

namespace game {

class Doors : public engine::Component {
public:
    int id = 0;
    engine::Ref<engine::Animator> anim;         // the door's own, found when it starts
    engine::Ref<engine::GameObject> gm;         // found by its tag when the door starts
    engine::Ref<engine::GameObject> relatedObject; // door 0: a TriggerEvent; door 7: the Panel_Puzzle
    bool isOpen = false;   // opened or fallen; stays true when shut by CloseDoorLab2
    bool unlock = false;   // 1.5 s after the unlock step began
    bool opening = false;  // the unlock step began
    engine::Ref<engine::AudioSource> au;        // the door's own, found when it starts
    std::vector<engine::AudioClipRef> sounds;   // 0 refused, 1 open, 2 unlock

    // The player's use of the door.
    void Door_Event();
    // Opens a door that is not open yet, whatever its id.
    void OpenDoorLab2();
    // Shuts an open door for good.
    void CloseDoorLab2();

    void onStart() override;
    static void describe(engine::ClassBuilder<Doors>& c);

private:
    void Open();
    void UnlockStep();
    void Refuse();
    // Rule A: a use while unlocking opens at once. Rule B: only a use after the 1.5 s does.
    void RuleA();
    void RuleB();
    void play(int clip);

    engine::Routine UnlockDoors();
    engine::Routine KillEnemies(int sec);
};

} // namespace game
