/*
 * Records pickups and sets off what follows from them. SetItem checks the id, sets the flag that
 * door gates read and, for stockable items, lets Stock raise the count and run that item's
 * follow-ups. At the sample milestone Stock starts PlaySound, which waits, plays an effect and
 * opens the door given through GetDoor.
 */
#include "game/level/inventory.h"

#include "game/ads/admob.h"
#include "game/hub.h"
#include "game/level/doors.h"
#include "game/presentation/music.h"
#include "game/presentation/subtitles.h"
#include "game/shell/hud_counters.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace game {

using engine::Wait::Seconds;

namespace {
// A number of keys, not an item id, though kItemC4 has the same value.
constexpr int kSecondKey = 2;
constexpr int kSfxLab2Door = 5;
} // namespace

void Inventory::SetItem(int itemID, bool stockable, int amount) {
    if (itemID < 0 || std::size_t(itemID) >= items.size())
        engine::throwSceneDataError("Inventory.items has no slot for item id " + std::to_string(itemID) +
                                    " (it has " + std::to_string(items.size()) + ")");
    // Set after the check, so a bad id changes nothing. Items that are not stockable get it too;
    // the flag is all that is kept of them.
    items[std::size_t(itemID)] = true;
    engine::trace::emit("item.picked", engine::log::concat(itemID, " ", amount));
    if (stockable) Stock(itemID, amount);
}

void Inventory::Stock(int itemID, int amount) {
    switch (itemID) {
    case kItemKey: {
        int& keys = entry(itemsStock, kItemKey, "Inventory.itemsStock");
        keys += amount;
        on<UI>(gm).UpdateKeys(keys);
        on<Subtitles>(gm).GetSubtitle(0, 0);
        if (keys == kSecondKey) on<Admob>(gm).ShowAD(0.2f);
        break;
    }
    case kItemSample: {
        int& samples = entry(itemsStock, kItemSample, "Inventory.itemsStock");
        samples += amount;
        on<UI>(gm).UpdateSamples(samples);
        // Tested for equality, so it fires on the pickup that lands on 20: 19 plus 1 starts it,
        // and 20 plus 1 does not start it again.
        if (samples == kSamplesForLab2) startRoutine(PlaySound(kSfxLab2Door, 2.0f));
        break;
    }
    case kItemC4:
        // The HUD has no C4 counter, so the count is kept without being shown.
        entry(itemsStock, kItemC4, "Inventory.itemsStock") += amount;
        on<Subtitles>(gm).GetSubtitle(1, 0);
        break;
    default: break;
    }
}

engine::Routine Inventory::PlaySound(int val, float sec) {
    co_await Seconds(sec);
    on<SoundEffects>(gm).PlaySound(val);
    // Checked after the wait, so the door may still be handed over until then. OpenDoorLab2 does
    // nothing if the door is already open.
    if (!doorLab2.isSet()) engine::throwSceneDataError("Inventory.doorLab2 was never handed over by the level start");
    on<Doors>(doorLab2).OpenDoorLab2();
}

void Inventory::describe(engine::ClassBuilder<Inventory>& c) {
    c.single();
    c.field("items", &Inventory::items)
        .field("itemsStock", &Inventory::itemsStock)
        .field("gm", &Inventory::gm)
        .field("doorLab2", &Inventory::doorLab2);
}

LAB_COMPONENT(Inventory);

} // namespace game
