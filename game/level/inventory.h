#pragma once
// Inventory, on the hub: which items were ever picked up (a flag per item id) and how many of
// the counted ones (keys, samples, C4 bombs). Each counted pickup updates the HUD, shows its
// subtitle and fires the level's two inventory milestones (the second key, the twentieth
// sample). Nothing ever lowers a count or clears a flag.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/scene/component_class.h"

namespace game {

// Item ids.
inline constexpr int kItemKey = 0;
inline constexpr int kItemSample = 1;
inline constexpr int kItemC4 = 2;
// The sample count that opens the second laboratory door.
inline constexpr int kSamplesForLab2 = 20;

class Inventory : public engine::Component {
public:
    std::vector<bool> items;               // by item id: one was picked up
    std::vector<int> itemsStock;           // by item id: counts (slots 0, 1, 2 are used)
    engine::Ref<engine::GameObject> gm;    // the hub, set in scene data
    engine::Ref<engine::GameObject> doorLab2; // the second laboratory door, handed over by the level start

    // Records a pickup of `amount` units of `itemID`.
    void SetItem(int itemID, bool stockable, int amount);
    void GetDoor(engine::Ref<engine::GameObject> door) { doorLab2 = std::move(door); }

    static void describe(engine::ClassBuilder<Inventory>& c);

private:
    void Stock(int itemID, int amount);
    // The twentieth-sample milestone: after `sec` seconds, effect `val` and the second
    // laboratory door opens.
    engine::Routine PlaySound(int val, float sec);
};

} // namespace game
