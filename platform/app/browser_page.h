#pragma once
// What the game tells the page it runs in (web build only): web/page.js listens on the
// emscripten Module for these, to hide its loading bar and to report the end of a run.

namespace engine::browser {

// The first frame is on the canvas.
void firstFrameDrawn();
// The run is over (the game quit, or --seconds ran out) with this exit code.
void runEnded(int code);

} // namespace engine::browser
