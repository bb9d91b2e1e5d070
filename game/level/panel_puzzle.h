#pragma once
// Panel_Puzzle, on the code panel beside door 7: takes one digit per key press and, at the
// fourth, compares the entry with its code. Right: solved for good (door 7 may open). Wrong:
// the entry is cleared for another try. Sounds: 0 right, 1 wrong, 2 key press.

#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/scene/component_class.h"

namespace game {

class Panel_Puzzle : public engine::Component {
public:
    std::vector<int> code_panel; // the code; entries 0 to 3 are compared
    std::vector<int> code_user;  // digits entered so far; 0 is an empty slot; at least 4 entries
    bool panelActive = false;    // solved
    std::vector<engine::AudioClipRef> sounds; // 0 right, 1 wrong, 2 key press

    // One key press with the digit `itemID`.
    void AddItem(int itemID);

    void onStart() override;
    static void describe(engine::ClassBuilder<Panel_Puzzle>& c);

private:
    void CompareCodes();
    void play(int clip);

    bool codeReady = false;   // four digits are in: input refused (for good once solved)
    int rightNumbers = 0;     // matching digits in the current comparison
    engine::Ref<engine::AudioSource> au;
    engine::Ref<engine::GameObject> gm;
};

} // namespace game
