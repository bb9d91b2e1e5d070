#pragma once
// Items, on a pickup (an object tagged "Item" with a trigger volume): hands its item to the
// hub's inventory when the player walks in, plays the pickup sound and disappears.

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/scene/component_class.h"

namespace game {

class Items : public engine::Component {
public:
    int itemID = 0;
    int amount = 0;        // units added to the count when stockable
    bool stockable = false;
    bool taked = false;    // taken already: a pickup is taken at most once
    engine::Ref<engine::GameObject> gm; // found by its tag when the pickup starts

    void onStart() override;
    void onTriggerEnter(engine::Collider& other) override;
    static void describe(engine::ClassBuilder<Items>& c);
};

} // namespace game
