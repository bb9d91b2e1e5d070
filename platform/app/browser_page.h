#pragma once
// Between the game and the page it runs in (web build only). The game tells web/page.js when
// its first frame is drawn and when the run ends; the page can ask where a named widget is on
// the canvas and where the camera stands and looks, which is how the browser test taps by name
// (as input scripts do) and sees the view turn.

#include <functional>
#include <string_view>

namespace engine {
class World;
}

namespace engine::browser {

// The world the page's questions are about (null: none).
void setWorld(World* world);
// The browser reports a touch screen (a phone or a tablet): touch points and a coarse pointer.
bool touchScreen();
// The primary pointer is a finger (a phone or a tablet, whatever else is plugged in).
bool coarsePointer();
// The first frame is on the canvas.
void firstFrameDrawn();
// What the page's cover (the portrait overlay) does to the run: it stops it as a hidden tab does.
void setCoverHandler(std::function<void(bool covered)> handler);
// The game is in play (time runs and the app is not stopped) or held: the page keeps the
// screen awake only in play.
void playing(bool inPlay);
// The run is over (the game quit, or --seconds ran out) with this exit code.
void runEnded(int code);
// A trace row for the page, kept until flushLines: emscripten's stdout reaches JavaScript a
// character at a time, and each call into the page costs more than the row's own work.
void printLine(std::string_view line);
// The rows kept so far to the page at once; at the end of each animation frame's work, and
// of any call from the page that may trace.
void flushLines();

} // namespace engine::browser
