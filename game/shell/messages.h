#pragma once
// Messages, on the hub: shows a full message (title and content lines) by id, then restarts
// the run. The game has one message, the end of the first chapter.

#include "platform/core/component.h"
#include "platform/scene/component_class.h"
#include "platform/ui/text.h"

namespace game {

class Messages : public engine::Component {
public:
    engine::Ref<engine::Text> titleMessage;
    engine::Ref<engine::Text> contentMessage;
    engine::Ref<engine::GameObject> gm; // found by its tag when the component starts

    // Id 0: the end-of-chapter message, and the restart 5 seconds later. Other ids: nothing.
    void ShowMessage(int i);

    void onStart() override;
    static void describe(engine::ClassBuilder<Messages>& c);

private:
    engine::Routine RestartGame(int seg);
};

} // namespace game
