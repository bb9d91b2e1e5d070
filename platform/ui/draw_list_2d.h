#pragma once
// What the interface hands to the renderer each frame: textured, coloured quads in screen
// pixels (origin top left, y down), drawn in order above the 3D view. The widgets fill it
// without any GL, so headless runs lay out and trace the interface the same way.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace engine {

// A CPU image (RGBA8 or A8) that the renderer uploads when `version` changes.
struct ImageData {
    int width = 0;
    int height = 0;
    int channels = 4;                   // 4 (RGBA8) or 1 (A8, used as coverage)
    std::vector<std::uint8_t> pixels;   // rows top to bottom
    std::uint64_t version = 1;          // bump after changing pixels
};

struct Quad2D {
    Vec2 min, max;                       // pixels
    Vec2 uvMin{0, 0}, uvMax{1, 1};
    Color color{1, 1, 1, 1};
    std::shared_ptr<const ImageData> image; // null: a plain colour
};

struct DrawList2D {
    std::vector<Quad2D> quads;
    void clear() { quads.clear(); }
};

} // namespace engine
