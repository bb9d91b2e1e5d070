/*
 * Turns the player's first contact with a tagged pickup into an inventory entry, a sound and the
 * removal of the object.
 */
#include "game/level/items.h"

#include "game/hub.h"
#include "game/level/inventory.h"
#include "game/presentation/music.h"
#include "game/shared_names.h"
#include "platform/physics/collider.h"

namespace game {

namespace {
constexpr int kSfxPickup = 0;
}

void Items::onStart() { gm = findHub(); }

void Items::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().tag() != names::kPlayerTag || gameObject().tag() != names::kItemTag || taked) return;
    // Set before the hand-over, so another entry that reaches this object before it is gone stops
    // at the guard above and adds nothing.
    taked = true;
    on<Inventory>(gm).SetItem(itemID, stockable, amount);
    on<SoundEffects>(gm).PlaySound(kSfxPickup);
    gameObject().destroy();
}

void Items::describe(engine::ClassBuilder<Items>& c) {
    c.single();
    c.field("itemID", &Items::itemID)
        .field("amount", &Items::amount)
        .field("stockable", &Items::stockable)
        .field("taked", &Items::taked);
}

LAB_COMPONENT(Items);

} // namespace game
