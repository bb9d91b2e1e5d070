#include "game/presentation/subtitles.h"

#include "game/hub.h"
#include "game/player/fps_player.h"
#include "game/presentation/fade.h"
#include "game/presentation/music.h"
#include "game/shell/menu_game.h"
#include "game/shell/messages.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace game {

using engine::Wait::Seconds;

namespace {
// The id is the position in this table, and ShowSubtitle's switch names ids 2 to 5, so a line
// inserted before them shifts the speech.
const SubtitleLine kLines[] = {
    {"A key.", 4},
    {"A C4 bomb. I can destroy the wall in the maintenance room with this.", 7},
    {"IM GLAD YOU FIND ME.", 4},
    {"THIS WORLD IS SO BORING. HUMANS LOVE RULES.", 5},
    {"WHERE IS THE FUN IN THAT? YOU KNOW WHAT\u2019S FUNNY.", 5},
    {"SEE OTHERS SUFFERING. I CAN WAIT TO SEE YOU SUFFERING.", 5},
    {"That's the wall with a painted map, there is where I should place a C4 bomb.", 5},
    {"A hole on the wall", 5},
};
} // namespace

const SubtitleLine* subtitleLine(int id) {
    return id >= 0 && id < int(std::size(kLines)) ? &kLines[id] : nullptr;
}

void Subtitles::GetSubtitle(int val, float sec) { startRoutine(ShowSubtitle(val, sec)); }

engine::Routine Subtitles::ShowSubtitle(int i, float sec) {
    co_await Seconds(sec);
    const SubtitleLine* line = subtitleLine(i);
    // An id outside the table leaves the label as it was.
    if (!line) co_return;
    subtitle->setText(line->text);
    engine::trace::emit("subtitle.show", engine::log::concat(i, " ", engine::trace::quoted(line->text)));
    startRoutine("DeleteText", line->clearAfter);
    switch (i) {
    case 2: startRoutine(ShowSubtitle(3, 4.5f)); break;
    case 3: startRoutine(ShowSubtitle(4, 5.5f)); break;
    case 4: startRoutine(ShowSubtitle(5, 5.5f)); break;
    case 5:
        // Seconds come first here, then the sound's index: sound 16 after 3 s.
        startRoutine(PlaySound(3, 16));
        startRoutine("EndingChapter", 6);
        break;
    default: break;
    }
}

engine::Routine Subtitles::DeleteText(float sec) {
    co_await Seconds(sec);
    subtitle->setText("");
    engine::trace::emit("subtitle.clear");
}

engine::Routine Subtitles::PlaySound(float seg, int val) {
    co_await Seconds(seg);
    on<SoundEffects>(gm).PlaySound(val);
}

engine::Routine Subtitles::EndingChapter(int sec) {
    co_await Seconds(sec);
    on<Messages>(gm).ShowMessage(0);
    startRoutine(Fade(0, true, 0.4f));
    startRoutine(ATCPlayer(false, 0));
    startRoutine(ATCMenu(false, 0));
}

engine::Routine Subtitles::Fade(float seg, bool val, float time) {
    co_await Seconds(seg);
    // The class needs its namespace, since the member function Fade hides it in here.
    on<game::Fade>(gm).CustomeFade(val, time);
}

engine::Routine Subtitles::ATCPlayer(bool val, float sec) {
    co_await Seconds(sec);
    on<FPSPlayer>(gm).ATCPlayer(val);
}

engine::Routine Subtitles::ATCMenu(bool val, float sec) {
    co_await Seconds(sec);
    mc = findMenuController();
    // A pause menu open at this moment closes itself on its next frame, when it sees the flag is
    // off.
    on<Menu_Game>(mc).Menu_Active = val;
}

engine::Routine Subtitles::DelaySub(int val, float sec) {
    co_await Seconds(sec);
    startRoutine(ShowSubtitle(val, 0));
}

void Subtitles::describe(engine::ClassBuilder<Subtitles>& c) {
    c.single();
    c.field("subtitle", &Subtitles::subtitle)
        .field("gm", &Subtitles::gm)
        .field("mc", &Subtitles::mc)
        .method("DeleteText", &Subtitles::DeleteText)
        .method("EndingChapter", &Subtitles::EndingChapter);
}

LAB_COMPONENT(Subtitles);

} // namespace game
