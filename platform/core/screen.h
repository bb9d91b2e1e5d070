#pragma once
// The size of the screen the game draws to, in pixels, and its density. The app sets it
// (window size, or --size when headless); the interface scales its reference layout to it.

namespace engine {

struct ScreenInfo {
    int width = 1280;
    int height = 720;
    float pixelsPerDp = 1; // physical pixels per density-independent pixel
};

const ScreenInfo& screen();
void setScreen(const ScreenInfo& info);

} // namespace engine
