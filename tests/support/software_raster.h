#pragma once
// Paints a 2D draw list into an RGBA image on the CPU, the way the renderer blends it (source
// over, A8 images as coverage), so interface tests can look at pixels without a GPU.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/draw_list_2d.h"

namespace testing_support {

struct Canvas2D {
    int width = 0, height = 0;
    std::vector<float> rgba; // 0..1, rows top to bottom

    Canvas2D(int w, int h, engine::Color clear = {0, 0, 0, 1});
    void paint(const engine::DrawList2D& list);
    engine::Color at(int x, int y) const;
    // Pixels in [x0, x1) x [y0, y1) brighter than `threshold` (mean of red, green, blue).
    int brightPixels(int x0, int y0, int x1, int y1, float threshold = 0.5f) const;
    bool writePng(const std::string& file) const;
};

} // namespace testing_support
