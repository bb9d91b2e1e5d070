/*
 * Collects digits into the first free slot of the entry and judges the entry once the fourth slot
 * fills. The comparison either leaves the panel locked as solved or wipes the entry and reopens it
 * for input. panelActive carries the result to other components, while codeReady decides whether a
 * press is accepted.
 */
#include "game/level/panel_puzzle.h"

#include <algorithm>

#include "game/ads/admob.h"
#include "game/hub.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace game {

namespace {
constexpr int kClipRight = 0;
constexpr int kClipWrong = 1;
constexpr int kClipKey = 2;
constexpr std::size_t kCodeLength = 4;
} // namespace

void Panel_Puzzle::onStart() {
    au = gameObject().getComponent<engine::AudioSource>();
    gm = findHub();
    // A shorter code or entry would leave the panel unsolvable without a word.
    if (code_panel.size() < kCodeLength || code_user.size() < kCodeLength)
        engine::log::error(gameObject().path(), ": Panel_Puzzle needs 4 entries in code_panel (has ",
                           code_panel.size(), ") and code_user (has ", code_user.size(), ")");
}

void Panel_Puzzle::play(int clip) { au->playOneShot(entry(sounds, clip, "Panel_Puzzle.sounds")); }

void Panel_Puzzle::AddItem(int itemID) {
    if (codeReady) return;
    // Because 0 marks a free slot, digits fill from the left and 0 itself cannot count as entered.
    const auto slot = std::find(code_user.begin(), code_user.end(), 0);
    if (slot == code_user.end()) return;
    *slot = itemID;
    play(kClipKey);
    engine::trace::emit("panel.digit", engine::log::concat(itemID));
    if (std::size_t(slot - code_user.begin()) == kCodeLength - 1) {
        engine::log::info(3);
        // Locks input before the comparison, which alone may unlock it; a right code leaves the
        // lock on.
        codeReady = true;
        CompareCodes();
    }
}

void Panel_Puzzle::CompareCodes() {
    for (std::size_t i = 0; i < kCodeLength; ++i) {
        if (entry(code_panel, int(i), "Panel_Puzzle.code_panel") == code_user[i]) {
            // With code 1 2 3 4 and entry 1 2 9 4 the count reaches 2, then the third digit takes
            // the refusal branch.
            if (std::size_t(++rightNumbers) == kCodeLength) {
                play(kClipRight);
                panelActive = true;
                engine::trace::emit("panel.solved");
                on<Admob>(gm).ShowAD(0.5f);
                return;
            }
        } else {
            // The first wrong digit refuses the whole code.
            std::fill(code_user.begin(), code_user.end(), 0);
            play(kClipWrong);
            // The count outlives this call. Left at 2, it would let the next try pass after only
            // two matching digits.
            rightNumbers = 0;
            codeReady = false;
            engine::trace::emit("panel.wrong");
            return;
        }
    }
}

void Panel_Puzzle::describe(engine::ClassBuilder<Panel_Puzzle>& c) {
    c.single();
    c.field("code_panel", &Panel_Puzzle::code_panel)
        .field("code_user", &Panel_Puzzle::code_user)
        .field("panelActive", &Panel_Puzzle::panelActive)
        .field("sounds", &Panel_Puzzle::sounds)
        .method("AddItem", &Panel_Puzzle::AddItem);
}

LAB_COMPONENT(Panel_Puzzle);

} // namespace game
