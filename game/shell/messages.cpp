/*
 * Writes the end-of-chapter texts and starts a delayed restart through the hub's Events component,
 * which onStart must have made reachable by finding the hub.
 */
#include "game/shell/messages.h"

#include "game/hub.h"
#include "game/level/events.h"
#include "game/shell/hud_counters.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace game {

void Messages::onStart() { gm = findHub(); }

void Messages::ShowMessage(int i) {
    // Another id returns before the labels are touched, so it neither changes the text nor starts
    // a restart.
    if (i != 0) return;
    titleMessage->setText("CONGRATULATIONS");
    contentMessage->setText("YOU FINISH THE FIRST CHAPTER");
    engine::trace::emit("message.show", engine::log::concat(i));
    // A second call with id 0 would start a second countdown, as nothing here cancels the first.
    startRoutine("RestartGame", 5);
}

engine::Routine Messages::RestartGame(int seg) {
    co_await engine::Wait::Seconds(seg);
    on<Events>(gm).RestartGame();
}

void Messages::describe(engine::ClassBuilder<Messages>& c) {
    c.field("titleMessage", &Messages::titleMessage)
        .field("contentMessage", &Messages::contentMessage)
        .field("gm", &Messages::gm)
        .method("ShowMessage", &Messages::ShowMessage)
        .method("RestartGame", &Messages::RestartGame);
}

LAB_COMPONENT(Messages);
// UI is defined wholly in its header, so its registration is placed here.
LAB_COMPONENT(UI);

} // namespace game
