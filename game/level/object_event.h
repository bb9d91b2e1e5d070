#pragma once
// Object_Event, on an object the player can use: id 0 is the C4 spot on the maintenance wall,
// ids 1 and 2 the levers. On a key of the code panel (tagged "Panel_Puzzle") the id is the
// digit it enters. Each of ids 0, 1 and 2 works once.
//
// The C4 spot: used with a C4 bomb in the inventory, its charge (`parentObject`) appears; 4 s
// later the charge's blast volume is switched on, and 2 s after that the spot is removed.

#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/scene/component_class.h"

namespace game {

class Object_Event : public engine::Component {
public:
    int id = -1;
    // id 0: the charge; id 1: an object the lever removes; a panel key: the Panel_Puzzle.
    engine::Ref<engine::GameObject> parentObject;
    std::vector<engine::Ref<engine::GameObject>> lab1Objects; // removed by the lever with id 1

    // The player used the object (interaction ray, tag "Object").
    void ObjectEvent();
    // The player pressed this key of the code panel (interaction ray, tag "Panel_Puzzle").
    void SetPuzzle();

    void onStart() override;
    static void describe(engine::ClassBuilder<Object_Event>& c);

private:
    void PlaySound(int i);
    void DestroyLab1Objects();
    void pullLever();
    engine::Routine DelayC4(float sec);
    engine::Routine DestroyWall(float sec);

    engine::Ref<engine::Animator> a;
    engine::Ref<engine::GameObject> gm;
    bool used = false;
};

} // namespace game
