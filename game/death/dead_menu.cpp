/*
 * Runs the death menu's two buttons and keeps the extra-life button's note in step with the video.
 * A press locks the button and asks for the video; SetPressed unlocks it, while the video's closed
 * event clears only the flag behind videoUp.
 */
#include "game/death/dead_menu.h"

#include "game/ads/ad_mob_video.h"
#include "game/hub.h"
#include "game/level/events.h"
#include "platform/ads/ad_system.h"

namespace game {

const char* const kLoadingNote = "loading video\u2026";

void Dead_Menu::onStart() {
    if (note) m_idleNote = note->text();
    if (engine::AdSystem* ads = engine::AdSystem::find(world()))
        ads->rewardedVideo().closed.subscribe(*this, "VideoClosed", [this] { m_videoUp = false; });
}

void Dead_Menu::AddExtraLife() {
    if (pressed) return;
    pressed = true;
    // Set before the request, so a close reported during the call would not be overwritten.
    m_videoUp = true;
    on<AdMobVideo>(gm).ShowAD(0);
}

// Twelve taps on a button that showed nothing while no video came looked like a dead button.
void Dead_Menu::onFrame() {
    if (!note) return;
    const bool loading = pressed && on<AdMobVideo>(gm).waitingToShow();
    // The two branches differ in kind, so this binds to a temporary copy, which the reference
    // keeps alive.
    const std::string& want = loading ? std::string(kLoadingNote) : m_idleNote;
    if (note->text() != want) note->setText(want); // every write is a trace line
}

void Dead_Menu::RestartGame() { on<Events>(gm).RestartGame(); }

void Dead_Menu::describe(engine::ClassBuilder<Dead_Menu>& c) {
    c.single();
    c.field("gm", &Dead_Menu::gm)
        .field("note", &Dead_Menu::note)
        .method("AddExtraLife", &Dead_Menu::AddExtraLife)
        .method("RestartGame", &Dead_Menu::RestartGame)
        .method("SetPressed", &Dead_Menu::SetPressed);
}

LAB_COMPONENT(Dead_Menu);

} // namespace game
