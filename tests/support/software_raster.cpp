/*
 * Draws quads into a float RGBA buffer in list order, so later quads cover earlier ones. paint()
 * changes the buffer; at() and brightPixels() read it, and writePng() turns it into bytes for a
 * person to look at.
 */
#include "tests/support/software_raster.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace testing_support {

Canvas2D::Canvas2D(int w, int h, engine::Color clear) : width(w), height(h), rgba(std::size_t(w) * h * 4) {
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = clear.r;
        rgba[i + 1] = clear.g;
        rgba[i + 2] = clear.b;
        rgba[i + 3] = clear.a;
    }
}

void Canvas2D::paint(const engine::DrawList2D& list) {
    for (const engine::Quad2D& q : list.quads) {
        // Pixels touched only in part are painted in full: a quad from 10.2 to 12.5 fills columns
        // 10, 11 and 12. The limits keep the loops on the canvas, and a quad wholly outside gives
        // an empty range.
        const int x0 = std::max(0, int(std::floor(q.min.x))), x1 = std::min(width, int(std::ceil(q.max.x)));
        const int y0 = std::max(0, int(std::floor(q.min.y))), y1 = std::min(height, int(std::ceil(q.max.y)));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                float r = q.color.r, g = q.color.g, b = q.color.b, a = q.color.a;
                if (q.image && q.image->width > 0) {
                    // Samples at the pixel's centre and takes the nearest texel. In a quad from
                    // 10.2 to 12.5, column 12 has its centre at 12.5, so u is 1 and the index
                    // would be one past the last texel without the clamp below.
                    const float u = (float(x) + 0.5f - q.min.x) / (q.max.x - q.min.x);
                    const float v = (float(y) + 0.5f - q.min.y) / (q.max.y - q.min.y);
                    const int tx = std::clamp(int((q.uvMin.x + (q.uvMax.x - q.uvMin.x) * u) * float(q.image->width)), 0,
                                              q.image->width - 1);
                    const int ty = std::clamp(int((q.uvMin.y + (q.uvMax.y - q.uvMin.y) * v) * float(q.image->height)),
                                              0, q.image->height - 1);
                    const std::size_t at = (std::size_t(ty) * q.image->width + tx) * q.image->channels;
                    // One channel scales only the alpha, leaving the quad's own colour. The other
                    // branch reads four bytes for each pixel.
                    if (q.image->channels == 1) {
                        a *= float(q.image->pixels[at]) / 255;
                    } else {
                        r *= float(q.image->pixels[at]) / 255;
                        g *= float(q.image->pixels[at + 1]) / 255;
                        b *= float(q.image->pixels[at + 2]) / 255;
                        a *= float(q.image->pixels[at + 3]) / 255;
                    }
                }
                float* p = &rgba[(std::size_t(y) * width + x) * 4];
                // The colour is not premultiplied: white at alpha 0.25 over black gives 0.25.
                p[0] = r * a + p[0] * (1 - a);
                p[1] = g * a + p[1] * (1 - a);
                p[2] = b * a + p[2] * (1 - a);
                p[3] = a + p[3] * (1 - a);
            }
    }
}

// The caller must keep x and y inside the canvas; brightPixels() clips its rectangle first.
engine::Color Canvas2D::at(int x, int y) const {
    const float* p = &rgba[(std::size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

int Canvas2D::brightPixels(int x0, int y0, int x1, int y1, float threshold) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
            const engine::Color c = at(x, y);
            // Alpha is ignored and the comparison is strict: (1, 0.5, 0) has a mean of 0.5 and
            // does not count at the default threshold.
            n += (c.r + c.g + c.b) / 3 > threshold;
        }
    return n;
}

bool Canvas2D::writePng(const std::string& file) const {
    std::vector<unsigned char> bytes(rgba.size());
    // Clamping first keeps the value within a byte; rounding then makes 0.5 into 128, not 127.
    for (std::size_t i = 0; i < rgba.size(); ++i) bytes[i] = (unsigned char)std::lround(std::clamp(rgba[i], 0.0f, 1.0f) * 255);
    return stbi_write_png(file.c_str(), width, height, 4, bytes.data(), width * 4) != 0;
}

} // namespace testing_support
