// texture_gen: draws the interface's textures as PNG files. Everything is made from shapes and
// noise in code, deterministic, so the build needs no image assets.
//
//   texture_gen OUTPUT_DIR

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

namespace {

using glm::vec2;
using glm::vec4;

// Each texture is built by one function that allocates a Canvas, calls paint once per layer from
// back to front, and returns it. Shapes are functions of the pixel position: a signed distance,
// negative inside, is turned into soft coverage by fill or stroke, while textured surfaces take
// their colour from layered noise. Pixels hold straight, not premultiplied, RGBA in floats,
// starting fully transparent, with y growing downwards. main builds all the canvases first, then
// saves them one by one as 8-bit PNGs.
struct Canvas {
    int w, h;
    std::vector<vec4> px;
    Canvas(int width, int height) : w(width), h(height), px(std::size_t(width) * height, vec4(0)) {}
    vec4& at(int x, int y) { return px[std::size_t(y) * w + x]; }
    // Paints `color` over each pixel with the coverage `shape` returns (0..1).
    void paint(const std::function<float(vec2)>& shape, const std::function<vec4(vec2)>& color) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Samples at the pixel's centre, so a shape centred on a whole coordinate such as
                // 256 of 512 comes out symmetric.
                const vec2 p(x + 0.5f, y + 0.5f);
                const float cover = std::clamp(shape(p), 0.0f, 1.0f);
                if (cover <= 0) continue;
                vec4 c = color(p);
                c.a *= cover;
                vec4& d = at(x, y);
                const float a = c.a + d.a * (1 - c.a);
                // Source-over blending, divided by the resulting alpha to get back to straight
                // colour. Half-covered opaque red on an empty pixel gives alpha 0.5 and still full
                // red, so soft edges don't darken. Where both alphas are 0 the division would give
                // NaN, so such a pixel is stored as transparent black, whatever its colour was.
                const glm::vec3 rgb = a > 0 ? (glm::vec3(c) * c.a + glm::vec3(d) * d.a * (1 - c.a)) / a : glm::vec3(0);
                d = vec4(rgb, a);
            }
    }
    bool save(const std::filesystem::path& file) const {
        std::vector<std::uint8_t> bytes(px.size() * 4);
        for (std::size_t i = 0; i < px.size(); ++i)
            for (int c = 0; c < 4; ++c)
                bytes[i * 4 + c] = std::uint8_t(std::lround(std::clamp(px[i][c], 0.0f, 1.0f) * 255));
        return stbi_write_png(file.string().c_str(), w, h, 4, bytes.data(), w * 4) != 0;
    }
};

// Signed distance to a rounded box centred at `c` with half extents `half` and corner radius r.
float roundedBox(vec2 p, vec2 c, vec2 half, float r) {
    // Measures from an inner box shrunk by r, and the final `- r` grows it back with round
    // corners. At the centre of the button (half 186 by 50, r 14), q is (-172, -36), so the result
    // is -36 - 14 = -50, the depth to the nearest edge. Keep r no larger than the smaller half
    // extent.
    const vec2 q = glm::abs(p - c) - half + vec2(r);
    return glm::length(glm::max(q, vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
// Coverage of the inside of a signed distance, anti-aliased over one pixel.
float fill(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }
// Coverage of a ring of `width` pixels along the distance's zero line.
float stroke(float d, float width) { return fill(std::abs(d) - width * 0.5f); }

// Value noise, deterministic.
float hash(int x, int y) {
    // Unsigned arithmetic matters here: the products are meant to wrap, and overflow in int would
    // be undefined.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float(h ^ (h >> 16)) / 4294967295.0f;
}
// Blends the hashes of the four surrounding lattice points. Neighbouring cells share corners, so
// the result is continuous, and the eased weights flatten the slope at cell borders, which hides
// the grid.
float smoothNoise(vec2 p) {
    const int x = int(std::floor(p.x)), y = int(std::floor(p.y));
    const vec2 f = p - glm::floor(p);
    const vec2 u = f * f * (3.0f - 2.0f * f);
    const float a = hash(x, y), b = hash(x + 1, y), c = hash(x, y + 1), d = hash(x + 1, y + 1);
    return glm::mix(glm::mix(a, b, u.x), glm::mix(c, d, u.x), u.y);
}
// The amplitudes halve from 0.5, so the sum stays below 1: four octaves reach at most 0.9375. The
// scale step is slightly off 2, which keeps the octaves' lattices from lining up.
float fractal(vec2 p, int octaves) {
    float sum = 0, amp = 0.5f;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * smoothNoise(p);
        p *= 2.03f;
        amp *= 0.5f;
    }
    return sum;
}

// The buttons' one style, square or round: a dark fill, dark enough under the light labels
// (at least 4.5:1) over any scene, with a red edge.
vec4 buttonFill(float t) {
    return vec4(glm::mix(glm::vec3(0.16f, 0.17f, 0.18f), glm::vec3(0.07f, 0.075f, 0.08f), t), 0.92f);
}
const vec4 kButtonEdge(0.72f, 0.12f, 0.10f, 1);

Canvas button() {
    Canvas c(384, 112);
    const vec2 centre(192, 56), half(186, 50);
    c.paint([&](vec2 p) { return fill(roundedBox(p, centre, half, 14)); }, [&](vec2 p) { return buttonFill(p.y / 112.0f); });
    c.paint([&](vec2 p) { return stroke(roundedBox(p, centre, half, 14), 3); }, [](vec2) { return kButtonEdge; });
    return c;
}

Canvas roundButton() {
    Canvas c(256, 256);
    const vec2 centre(128, 128);
    c.paint([&](vec2 p) { return fill(glm::length(p - centre) - 124); }, [&](vec2 p) { return buttonFill(p.y / 256.0f); });
    c.paint([&](vec2 p) { return stroke(glm::length(p - centre) - 122, 4); }, [](vec2) { return kButtonEdge; });
    return c;
}

Canvas panel() {
    Canvas c(512, 512);
    const vec2 centre(256, 256), half(248, 248);
    c.paint([&](vec2 p) { return fill(roundedBox(p, centre, half, 24)); },
            [&](vec2 p) {
                const float grain = fractal(p / 24.0f, 4) * 0.05f;
                return vec4(0.05f + grain, 0.055f + grain, 0.06f + grain, 1.0f);
            });
    c.paint([&](vec2 p) { return stroke(roundedBox(p, centre, half, 24), 3); },
            [](vec2) { return vec4(0.45f, 0.08f, 0.07f, 1); });
    return c;
}

Canvas circle(float ringWidth, vec4 fillColor, vec4 ringColor) {
    Canvas c(256, 256);
    const vec2 centre(128, 128);
    c.paint([&](vec2 p) { return fill(glm::length(p - centre) - 124); }, [&](vec2) { return fillColor; });
    // The ring sits inside the disc: with width 10 its middle is at radius 114 and it spans 109 to
    // 119, leaving a rim of plain fill out to 124. A width of 0 would still give a faint line,
    // since stroke returns up to 0.5 there, hence the test.
    if (ringWidth > 0)
        c.paint([&](vec2 p) { return stroke(glm::length(p - centre) - (124 - ringWidth), ringWidth); },
                [&](vec2) { return ringColor; });
    return c;
}

Canvas vignette() {
    Canvas c(512, 512);
    c.paint([](vec2) { return 1.0f; },
            [](vec2 p) {
                const float d = glm::length((p - vec2(256)) / 256.0f);
                // The distance is 1 at the middle of each side and about 1.41 in the corners, so
                // alpha is 0 up to 0.45, about 0.73 at the sides and full from 1.2 on.
                return vec4(0, 0, 0, std::clamp((d - 0.45f) / 0.75f, 0.0f, 1.0f));
            });
    return c;
}

// A dark, stained concrete wall lit by a dim red glow from below.
Canvas titleBackground() {
    Canvas c(1024, 576);
    c.paint([](vec2) { return 1.0f; },
            [](vec2 p) {
                const float stain = fractal(p / 90.0f, 5);
                const float grain = fractal(p / 3.0f, 2);
                // Stretching the noise far more in y than in x makes vertical streaks; only values
                // above 0.55 darken the wall.
                const float streak = fractal(vec2(p.x / 14.0f, p.y / 220.0f), 3);
                float v = 0.035f + stain * 0.05f + grain * 0.02f - std::max(0.0f, streak - 0.55f) * 0.06f;
                // y grows downwards, so 576 - p.y is the height above the bottom edge, where the
                // glow peaks.
                const float glow = std::exp(-std::pow((576 - p.y) / 260.0f, 2.0f)) *
                                   std::exp(-std::pow((p.x - 512) / 520.0f, 2.0f));
                const glm::vec3 rgb = glm::vec3(v) + glm::vec3(0.22f, 0.02f, 0.015f) * glow;
                const float d = glm::length((p - vec2(512, 288)) / vec2(512, 288));
                return vec4(rgb * (1.0f - 0.55f * std::clamp(d - 0.3f, 0.0f, 1.0f)), 1);
            });
    return c;
}

// The studio mark: a hazard trefoil in a ring, drawn at `scale` times its 512-pixel size.
void drawMark(Canvas& c, vec2 centre, float scale) {
    const vec4 red(0.78f, 0.1f, 0.08f, 1);
    c.paint([&](vec2 p) { return stroke(glm::length(p - centre) / scale - 200, 16); }, [&](vec2) { return red; });
    c.paint(
        [&](vec2 p) {
            const vec2 d = (p - centre) / scale;
            const float r = glm::length(d);
            float a = std::atan2(d.y, d.x) + glm::half_pi<float>();
            const float sector = glm::two_pi<float>() / 3.0f;
            a = std::fmod(a + glm::two_pi<float>() * 4, sector) - sector / 2; // -60..60 degrees per blade
            const float blade = std::abs(a) < 0.62f && r > 46 && r < 170 ? 1.0f : 0.0f;
            const float hub = fill(r - 30);
            return std::max(blade * fill(std::abs(r - 108) - 62), hub);
        },
        [&](vec2) { return red; });
}

Canvas logo() {
    Canvas c(512, 512);
    drawMark(c, vec2(256, 256), 1);
    return c;
}

// The web app's icon: the mark on the title's dark wall, inside the middle 80% that a phone's
// round or squircle mask always shows.
Canvas appIcon(int size) {
    Canvas c(size, size);
    const float s = float(size);
    c.paint([](vec2) { return 1.0f; },
            [s](vec2 p) {
                const float d = glm::length(p / s - vec2(0.5f));
                const float v = 0.05f + fractal(p / s * 6.0f, 4) * 0.04f;
                return vec4(glm::vec3(v) + glm::vec3(0.12f, 0.01f, 0.01f) * std::max(0.0f, 0.7f - d), 1);
            });
    drawMark(c, vec2(s / 2), s * 0.34f / 216.0f);
    return c;
}

// A key for the keys counter.
Canvas keyIcon() {
    Canvas c(128, 128);
    const vec4 colour(0.86f, 0.74f, 0.38f, 1);
    c.paint([](vec2 p) { return stroke(glm::length(p - vec2(40, 64)) - 20, 10); }, [&](vec2) { return colour; });
    // The shaft starts at x 54, so it runs through the ring's band (55 to 65) and joins it without
    // a gap. The two teeth below overlap the shaft's lower edge at y 69 in the same way; one
    // opaque colour hides the overlaps.
    c.paint([](vec2 p) { return fill(roundedBox(p, vec2(84, 64), vec2(30, 5), 2)); }, [&](vec2) { return colour; });
    c.paint([](vec2 p) { return fill(roundedBox(p, vec2(104, 76), vec2(5, 10), 2)); }, [&](vec2) { return colour; });
    c.paint([](vec2 p) { return fill(roundedBox(p, vec2(88, 74), vec2(4, 7), 2)); }, [&](vec2) { return colour; });
    return c;
}

// A sample tube for the samples counter.
Canvas sampleIcon() {
    Canvas c(128, 128);
    c.paint([](vec2 p) { return fill(roundedBox(p, vec2(64, 70), vec2(16, 42), 14)); },
            [](vec2 p) { return p.y > 70 ? vec4(0.35f, 0.9f, 0.45f, 1) : vec4(0.75f, 0.85f, 0.9f, 0.35f); });
    c.paint([](vec2 p) { return stroke(roundedBox(p, vec2(64, 70), vec2(16, 42), 14), 4); },
            [](vec2) { return vec4(0.85f, 0.92f, 0.95f, 1); });
    // The cap comes last because it spans y 18 to 30 and has to cover the tube's top edge and
    // outline at y 28.
    c.paint([](vec2 p) { return fill(roundedBox(p, vec2(64, 24), vec2(22, 6), 3)); },
            [](vec2) { return vec4(0.6f, 0.62f, 0.65f, 1); });
    return c;
}


// The HUD's hurt and low-health edges: white, clear in the middle and thickening towards the
// screen's edges and corners; the HUD tints it. Streaked a little, so it reads as blood, not fog.
Canvas hurtEdge() {
    Canvas c(512, 512);
    c.paint([](vec2) { return 1.0f; },
            [](vec2 p) {
                const vec2 q = glm::abs((p - vec2(256)) / 256.0f);
                // Mixes a square distance with a round one, so the clear middle is a rounded
                // square and the corners fill more than the sides: 1.0 at the middle of a side,
                // about 1.19 in a corner.
                const float edge = std::max(q.x, q.y) * 0.55f + glm::length(q) * 0.45f;
                const float streak = 0.85f + 0.15f * fractal(vec2(p.x / 40.0f, p.y / 12.0f), 3);
                const float a = std::clamp((edge - 0.55f) / 0.5f, 0.0f, 1.0f);
                // The clamp above must come before this pow, as a negative base with a fractional
                // exponent gives NaN.
                return vec4(1, 1, 1, std::pow(a, 1.6f) * streak);
            });
    return c;
}

// The crosshair's hit mark: four short ticks on the diagonals round a clear middle.
Canvas hitMark() {
    Canvas c(128, 128);
    c.paint(
        [](vec2 p) {
            // Folds the four quadrants onto one, so a single tick on its diagonal appears four
            // times.
            const vec2 q = glm::abs(p - vec2(64));
            // Distance to the diagonal, inside the ring from 26 to 56 pixels out.
            const float along = (q.x + q.y) * 0.70710678f;
            const float across = std::abs(q.x - q.y) * 0.70710678f;
            // The largest of the distances intersects the limits, giving a tick 8 pixels wide and
            // 30 long. At q (30, 30), along is 42.4 and across 0, so d is -4 and the pixel is
            // filled; at the centre d is 26 and it stays clear.
            const float d = std::max(across - 4.0f, std::max(26.0f - along, along - 56.0f));
            return fill(d);
        },
        [](vec2) { return vec4(1); });
    return c;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: texture_gen OUTPUT_DIR\n");
        return 64;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    const std::pair<const char*, Canvas> textures[] = {
        {"ui_button", button()},
        {"ui_round_button", roundButton()},
        {"ui_panel", panel()},
        {"ui_circle", circle(0, vec4(1), vec4(0))},
        {"ui_ring", circle(10, vec4(1, 1, 1, 0.18f), vec4(1, 1, 1, 0.75f))},
        {"ui_vignette", vignette()},
        {"hud_edge", hurtEdge()},
        {"hud_hitmark", hitMark()},
        {"title_background", titleBackground()},
        {"logo_mark", logo()},
        {"icon_key", keyIcon()},
        {"icon_sample", sampleIcon()},
        // The web page's icons (scripts/web.sh takes them out of the game's data).
        {"app_icon_512", appIcon(512)},
        {"app_icon_192", appIcon(192)},
        {"app_icon_180", appIcon(180)},
        {"app_icon_32", appIcon(32)},
    };
    for (const auto& [name, canvas] : textures)
        if (!canvas.save(out / (std::string(name) + ".png"))) {
            std::fprintf(stderr, "texture_gen: cannot write %s\n", name);
            return 1;
        }
    return 0;
}
