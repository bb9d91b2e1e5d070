#pragma once
// Subtitles: one line at a time in the subtitle label, chosen by id, each clearing itself after
// a fixed time. Line 2 starts the closing speech, whose last line ends the chapter.

#include <string>

#include "platform/core/component.h"
#include "platform/scene/component_class.h"
#include "platform/ui/text.h"

namespace game {

class Subtitles : public engine::Component {
public:
    engine::Ref<engine::Text> subtitle;
    engine::Ref<engine::GameObject> gm;
    engine::Ref<engine::GameObject> mc; // found by ATCMenu

    // Starts ShowSubtitle(val, sec) and returns at once.
    void GetSubtitle(int val, float sec);

    static void describe(engine::ClassBuilder<Subtitles>& c);

private:
    engine::Routine ShowSubtitle(int i, float sec);
    engine::Routine DeleteText(float sec);
    engine::Routine PlaySound(float seg, int val);
    engine::Routine EndingChapter(int sec);
    engine::Routine Fade(float seg, bool val, float time);
    engine::Routine ATCPlayer(bool val, float sec);
    engine::Routine ATCMenu(bool val, float sec);
    engine::Routine DelaySub(int val, float sec);
};

// The line of subtitle `id` and its clear-after time, or null for an id outside the table.
struct SubtitleLine {
    const char* text;
    float clearAfter;
};
const SubtitleLine* subtitleLine(int id);

} // namespace game
