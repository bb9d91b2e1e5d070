/*
 * Draws patterns from arithmetic alone and hands them out by name as shared, cached images. A
 * request to generatedTexture passes the name list and the cache, then make(), whose branch gives
 * paint() a function from position to colour. Randomness is a hash of cell and seed, so a name
 * gives the same picture on each run. generatedNormalMap reads the finished picture's brightness
 * as height and keeps its result in a second cache under the same mutex. The field codec accepts a
 * known or empty name and fills both caches while a scene is being read.
 */
#include "platform/render/texture_library.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include <glm/geometric.hpp>

namespace engine {
namespace {

constexpr int kSize = 128; // pixels per repeat

// Unsigned multiplication wraps by definition, so equal inputs give equal bits on each run. The
// shifts fold high bits down, which matters because random01 keeps only the low 24.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// 24 bits fit a float exactly, so the result spans 0 to 1 with both ends included.
float random01(std::uint32_t x, std::uint32_t y, std::uint32_t seed) { return float(hash(x, y, seed) & 0xffffff) / float(0xffffff); }

// Value noise with `cellsU` x `cellsV` lattice cells per repeat, wrapping so the pattern tiles.
float valueNoise(float u, float v, int cellsU, int cellsV, std::uint32_t seed) {
    const float x = u * float(cellsU), y = v * float(cellsV);
    // Floor picks the lattice corner below the point, and fx, fy say how far into the cell it
    // lies. With 4 cells, u = 0.3 gives x = 1.2: corner 1, fx = 0.2.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int i, int j) {
        // The remainder of a negative number is negative, so the size is added before a second %.
        // With 4 cells, i = 4 becomes 0 and i = -1 becomes 3, which joins the last cell to the
        // first.
        return random01(std::uint32_t(((i % cellsU) + cellsU) % cellsU), std::uint32_t(((j % cellsV) + cellsV) % cellsV),
                        seed);
    };
    // Smoothstep weights are flat at both ends, so the slope does not jump where cells meet; plain
    // fx, fy would show the lattice as creases.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Adds layers of valueNoise, each with half the strength and twice the cells of the one before,
// under its own seed. Cell counts stay whole, so the sum still wraps. Dividing by the total
// weight, 1.75 for three octaves, brings it back to 0..1. At least one octave is needed, or this
// divides zero by zero.
float fractalNoise(float u, float v, int baseCells, int octaves, std::uint32_t seed) {
    float sum = 0, weight = 0, amplitude = 1;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * valueNoise(u, v, cells, cells, seed + std::uint32_t(o));
        weight += amplitude;
        amplitude *= 0.5f;
        cells *= 2;
    }
    return sum / weight;
}

using Shader = std::function<Color(float u, float v, int x, int y)>;

std::shared_ptr<ImageData> paint(const Shader& shader, int size = kSize) {
    auto image = std::make_shared<ImageData>();
    image->width = image->height = size;
    image->channels = 4;
    image->pixels.resize(std::size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Color c = shader((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size), x, y);
            std::uint8_t* p = &image->pixels[(std::size_t(y) * size + x) * 4];
            // Clamped first, since converting a float that does not fit a byte is undefined.
            // Adding 0.5 rounds to nearest: 0.5 is stored as 128.
            p[0] = std::uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            p[1] = std::uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            p[2] = std::uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
            p[3] = std::uint8_t(std::clamp(c.a, 0.0f, 1.0f) * 255 + 0.5f);
        }
    return image;
}

Color grey(float g) { return {g, g, g, 1}; }

// Distance from (u, v) to the nearest line of a grid with `n` lines per repeat, in repeats.
float gridDistance(float u, float v, int nu, int nv) {
    // Distance to the nearest whole number, scaled back to repeats: with 4 lines, u = 0.26 gives
    // 1.04, which is 0.04 / 4 = 0.01 away. Lines also fall on 0 and 1, so neighbouring repeats
    // share one.
    const float du = std::abs(u * float(nu) - std::round(u * float(nu))) / float(nu);
    const float dv = std::abs(v * float(nv) - std::round(v * float(nv))) / float(nv);
    return std::min(du, dv);
}

// A splash-shaped coverage: a ragged blob, thinning out, with droplets flung around it.
float splat(float u, float v, std::uint32_t seed) {
    const float dx = u - 0.5f, dy = v - 0.5f;
    // Doubled so that r is 1 at the middle of each side of the image.
    const float r = std::sqrt(dx * dx + dy * dy) * 2;
    const float angle = std::atan2(dy, dx) / 6.2831853f + 0.5f;
    // The direction, as 0..1, is looked up in noise that wraps after 9 and 23 cells, so the
    // outline closes where atan2 jumps from pi to -pi. The edge lies between r = 0.5 and 0.9.
    const float edge = 0.5f + 0.28f * valueNoise(angle, 0, 9, 1, seed) + 0.12f * valueNoise(angle, 0, 23, 1, seed + 1);
    // Cover climbs from 0 at the edge to full 0.1 further in, then noise takes away up to a
    // quarter of it.
    float cover = std::clamp((edge - r) * 10, 0.0f, 1.0f) * (0.75f + 0.25f * fractalNoise(u, v, 6, 3, seed + 2));
    const float drop = valueNoise(u, v, 14, 14, seed + 3);
    // Droplets are noise peaks above 0.8 outside the blob. Stopping at r = 0.95 keeps the image's
    // border clear, so no splash is cut off by its square.
    if (r > edge && r < 0.95f && drop > 0.8f) cover = std::max(cover, std::clamp((drop - 0.8f) * 12, 0.0f, 1.0f));
    return cover;
}

// Pale, bruised flesh: soft blotches, faint veins, darker creases and a few raw wounds. Alpha is
// dryness (opaque surfaces read it as 1 - wetness): creases and wounds glisten.
Color skinAt(float u, float v) {
    const float blotch = fractalNoise(u, v, 4, 4, 81);
    const float crease = std::clamp((0.4f - fractalNoise(u, v, 3, 3, 82)) * 3, 0.0f, 1.0f);
    // A vein follows the contour where the noise equals 0.5 and fades out within 1/90 of it. The
    // second factor hides veins wherever a broader noise is below 0.5, so they come and go.
    const float vein = std::clamp(1 - std::abs(fractalNoise(u, v, 7, 2, 83) - 0.5f) * 90, 0.0f, 1.0f) *
                       std::clamp((fractalNoise(u, v, 3, 2, 84) - 0.5f) * 5, 0.0f, 1.0f);
    const float woundNoise = fractalNoise(u, v, 3, 4, 85);
    // Wound and rim cut the same noise at two heights: the rim starts at 0.61 and the wound at
    // 0.67, so a rim surrounds each wound.
    const float wound = std::clamp((woundNoise - 0.67f) * 12, 0.0f, 1.0f);
    const float rim = std::clamp((woundNoise - 0.61f) * 12, 0.0f, 1.0f);
    const float grain = 0.94f + 0.06f * valueNoise(u, v, 64, 64, 86);
    const float bruise = std::clamp((0.45f - blotch) * 3, 0.0f, 1.0f);
    const float dark = 1 - 0.5f * crease;
    // Builds one colour channel. The last three arguments say how strongly bruises, veins and rims
    // darken it, so unequal values shift the hue: bruises take most from green, and rims spare
    // red.
    auto shade = [&](float base, float spread, float bruised, float veined, float rimmed) {
        return (base + spread * blotch) * grain * (1 - bruised * bruise) * dark * (1 - veined * vein) *
               (1 - rimmed * rim);
    };
    Color c{shade(0.5f, 0.12f, 0.15f, 0.3f, 0.45f) + 0.05f * rim, shade(0.49f, 0.1f, 0.25f, 0.3f, 0.6f),
            shade(0.46f, 0.08f, 0.12f, 0.15f, 0.6f), 1};
    // Blends towards raw red by the wound's strength, after the shading, so a full wound hides
    // everything beneath it.
    c = {c.r + (0.38f - c.r) * wound, c.g + (0.04f - c.g) * wound, c.b + (0.04f - c.b) * wound, 1};
    c.a = std::clamp(0.88f - 0.35f * crease - 0.7f * wound, 0.0f, 1.0f);
    return c;
}

// Draws the named pattern anew on each call; generatedTexture does the caching. A new pattern
// needs a branch here and an entry in generatedTextureNames.
std::shared_ptr<ImageData> make(std::string_view name) {
    if (name == "blood")
        return paint([](float u, float v, int, int) {
            const float c = splat(u, v, 41);
            const float wet = 0.8f + 0.2f * fractalNoise(u, v, 5, 3, 42);
            return Color{0.42f * wet, 0.02f, 0.02f, c};
        });
    if (name == "stain")
        return paint([](float u, float v, int, int) {
            const float dx = u - 0.5f, dy = v - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy) * 2;
            const float c = std::clamp((0.9f - r) * 2.5f, 0.0f, 1.0f) * fractalNoise(u, v, 4, 4, 51);
            // Stretches the contrast so faint cover vanishes: c = 0.14 or less becomes clear, 0.5
            // stays 0.5, and from 0.75 up it stays at 0.85, never quite opaque.
            return Color{0.16f, 0.14f, 0.1f, std::clamp(c * 1.4f - 0.2f, 0.0f, 0.85f)};
        });
    if (name == "scorch")
        return paint([](float u, float v, int, int) {
            const float c = splat(u, v, 61);
            return Color{0.02f, 0.018f, 0.015f, c * 0.9f};
        });
    if (name == "skin") return paint([](float u, float v, int, int) { return skinAt(u, v); }, 256);
    if (name == "crate")
        return paint([](float u, float v, int, int) {
            // Corrugated card: fine flutes, a tape strip, scuffed and darker towards the edges.
            const float flute = 0.94f + 0.06f * std::sin(u * 6.2831853f * 40);
            // Distance to the nearest side of the image; below 0.03 the card is darkened as a
            // border.
            const float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
            const float wear = 0.8f + 0.25f * fractalNoise(u, v, 6, 4, 91);
            const float rim = edge < 0.03f ? 0.7f : 1.0f;
            if (std::abs(v - 0.5f) < 0.07f) return grey(std::min(1.0f, 1.15f * wear * rim)); // tape
            return grey(0.7f * flute * wear * rim);
        });
    if (name == "screen")
        return paint([](float u, float v, int, int y) {
            // Rows of readout on a dark glass, scan lines through them.
            const int row = int(v * 16);
            // Each row's length comes from its number alone, so its right end is the same for
            // every pixel in the row.
            const float len = 0.3f + 0.6f * random01(std::uint32_t(row), 0, 95);
            // 16 rows in 128 pixels are 8 pixels each, so y % 8 counts within a row and the first
            // three lines stay blank as spacing. This relies on the default image size. The noise
            // breaks each row into pieces like words.
            const bool text = (y % 8) > 2 && u > 0.08f && u < len && valueNoise(u, v, 40, 16, 96) > 0.35f;
            const float scan = (y % 2) ? 0.85f : 1.0f;
            return grey((text ? 0.95f : 0.25f) * scan);
        });
    if (name == "white") return paint([](float, float, int, int) { return grey(1); }, 4);
    if (name == "checker")
        return paint([](float u, float v, int, int) { return grey(((int(u * 8) + int(v * 8)) & 1) ? 0.9f : 0.35f); });
    if (name == "noise") return paint([](float u, float v, int, int) { return grey(0.35f + 0.65f * fractalNoise(u, v, 4, 4, 11)); });
    if (name == "concrete")
        return paint(
            [](float u, float v, int x, int y) {
                // Twice the usual repeat, pits gathered in patches of their own depth, so the
                // pattern's repeat is hard to find.
                float g = 0.62f + 0.3f * (fractalNoise(u, v, 16, 4, 21) - 0.5f);
                const float patch = valueNoise(u, v, 6, 6, 23);
                // Halving x and y makes pits two pixels wide and high.
                const float pit = random01(std::uint32_t(x / 2), std::uint32_t(y / 2), 22);
                // The share of pitted blocks grows from 0.5% where patch is 0 to 3.5% where it is
                // 1. Depth is drawn per pixel, so a pit's floor is uneven.
                if (pit > 0.995f - 0.03f * patch * patch) g *= 0.45f + 0.3f * random01(std::uint32_t(x), std::uint32_t(y), 24);
                return grey(g);
            },
            256);
    if (name == "grime")
        return paint([](float u, float v, int, int) {
            // Stains stretched down the wall: noise sampled with little vertical variation.
            const float stain = valueNoise(u, v, 12, 2, 31) * 0.7f + valueNoise(u, v, 24, 4, 33) * 0.3f;
            const float blotch = fractalNoise(u, v, 3, 3, 32);
            // Only stain above 0.45 darkens. At the extreme, stain 1 and blotch 1 would leave
            // 0.03, so the floor of 0.2 keeps the wall from going black.
            return grey(std::clamp(0.95f - 0.55f * std::max(0.0f, stain - 0.45f) * 2.2f - 0.25f * blotch, 0.2f, 1.0f));
        });
    if (name == "metal")
        return paint([](float u, float v, int, int y) {
            // Brushed: fine streaks along u, barely changing across it.
            const float streak = random01(0, std::uint32_t(y), 41) * 0.12f + valueNoise(u, v, 2, 64, 42) * 0.1f;
            return grey(0.62f + streak + 0.08f * (fractalNoise(u, v, 4, 2, 43) - 0.5f));
        });
    if (name == "tiles")
        return paint([](float u, float v, int, int) {
            const float d = gridDistance(u, v, 4, 4);
            // At 128 pixels this takes one pixel on each side of a line, so grout is two pixels
            // wide; the bevel below covers the next two.
            if (d < 0.008f) return grey(0.5f + 0.1f * fractalNoise(u, v, 16, 2, 53)); // grout, dirty cement
            // Numbers the tiles 0 to 15, so that all pixels of one tile share a tint.
            const int tile = int(u * 4) + 4 * int(v * 4);
            const float tint = 0.82f + 0.1f * random01(std::uint32_t(tile), 0, 51);
            const float bevel = d < 0.02f ? 0.9f : 1.0f;
            return grey((tint + 0.06f * (fractalNoise(u, v, 16, 2, 52) - 0.5f)) * bevel);
        });
    if (name == "panels")
        return paint([](float u, float v, int, int) {
            const float du = std::abs(u * 2 - std::round(u * 2)) / 2, dv = std::abs(v - std::round(v));
            if (std::min(du, dv) < 0.006f) return grey(0.15f); // seams
            // A bolt near each corner of each panel.
            const float pu = std::fmod(u * 2, 1.0f), pv = v;
            // A panel is half as wide as it is tall, so pu runs twice as fast as pv. The factor 4
            // on the squared pv distance makes up for that and keeps bolts round, with a radius of
            // 0.015 repeats.
            for (float cu : {0.06f, 0.94f})
                for (float cv : {0.06f, 0.94f})
                    if ((pu - cu) * (pu - cu) + (pv - cv) * (pv - cv) * 4 < 0.0009f) return grey(0.45f);
            return grey(0.75f + 0.12f * (fractalNoise(u, v, 8, 3, 61) - 0.5f));
        });
    // The nearest pixel centres lie 0.0039 from a line, just inside 0.004, so lines are two pixels
    // wide. A slightly smaller limit would lose them.
    if (name == "grid")
        return paint([](float u, float v, int, int) { return grey(gridDistance(u, v, 8, 8) < 0.004f ? 0.3f : 0.85f); });
    if (name == "stripes")
        return paint([](float u, float v, int, int) {
            // Stepping one repeat along u or v adds 4 to the count. That is even, so the colours
            // carry on unbroken across the border.
            const bool yellow = int(std::floor((u + v) * 4)) % 2 == 0;
            const float wear = 0.85f + 0.15f * fractalNoise(u, v, 8, 3, 71);
            return yellow ? Color{0.95f * wear, 0.75f * wear, 0.1f * wear, 1} : grey(0.08f * wear);
        });
    return nullptr;
}

// Guards both g_cache and g_normals.
std::mutex g_mutex;
// std::less<> lets find() take a string_view without building a string.
std::map<std::string, std::shared_ptr<const ImageData>, std::less<>> g_cache;

} // namespace

// These names also appear in the codec's error message. A name listed here without a branch in
// make() would be cached as null.
const std::vector<std::string>& generatedTextureNames() {
    static const std::vector<std::string> names = {"tiles",   "panels", "concrete", "noise", "grime",  "metal",
                                                    "grid",    "stripes", "checker", "white", "blood", "stain",
                                                    "scorch", "skin",    "crate",   "screen"};
    return names;
}

bool isGeneratedTexture(std::string_view name) {
    const auto& names = generatedTextureNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Unknown names are turned away before the lock and never enter the cache. The lock is held while
// drawing, so threads asking for the same name get one image, though requests for other names wait
// too. make() must not call back here, as the mutex is not recursive.
std::shared_ptr<const ImageData> generatedTexture(std::string_view name) {
    if (!isGeneratedTexture(name)) return nullptr;
    std::lock_guard lock(g_mutex);
    if (auto it = g_cache.find(name); it != g_cache.end()) return it->second;
    std::shared_ptr<const ImageData> image = make(name);
    g_cache.emplace(std::string(name), image);
    return image;
}

namespace {

// How deep the relief of each pattern reads: the height is the pattern's brightness (dark
// grout, pits and seams lie low), scaled by this.
float reliefOf(std::string_view name) {
    if (name == "tiles") return 1.6f;
    if (name == "panels") return 2.0f;
    if (name == "concrete") return 3.0f;
    if (name == "metal") return 1.2f;
    if (name == "grime") return 0.8f;
    if (name == "skin") return 0.8f;
    if (name == "crate") return 0.8f;
    // Zero means no normal map: generatedNormalMap then returns null without drawing the texture.
    return 0;
}

// Expects four bytes per pixel, as paint() makes them. Brightness is the height, and the normal
// leans away from rising ground.
std::shared_ptr<ImageData> normalsFrom(const ImageData& image, float relief) {
    auto out = std::make_shared<ImageData>();
    const int w = image.width, h = image.height;
    out->width = w;
    out->height = h;
    out->channels = 4;
    out->pixels.resize(std::size_t(w) * std::size_t(h) * 4);
    auto height = [&](int x, int y) {
        x = ((x % w) + w) % w; // the pattern tiles: so does its relief
        y = ((y % h) + h) % h;
        const std::uint8_t* p = &image.pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
        return (0.2126f * float(p[0]) + 0.7152f * float(p[1]) + 0.0722f * float(p[2])) / 255.0f;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Sobel slopes, in heights per texel.
            const float du = (height(x + 1, y - 1) + 2 * height(x + 1, y) + height(x + 1, y + 1)) -
                             (height(x - 1, y - 1) + 2 * height(x - 1, y) + height(x - 1, y + 1));
            const float dv = (height(x - 1, y + 1) + 2 * height(x, y + 1) + height(x + 1, y + 1)) -
                             (height(x - 1, y - 1) + 2 * height(x, y - 1) + height(x + 1, y - 1));
            // A height rising by 0.1 per texel along u gives du = 0.8, so with relief 1 the vector
            // is (-0.2, 0, 1) before normalising. More relief tilts it further.
            const Vec3 n = glm::normalize(Vec3(-du * relief * 0.25f, -dv * relief * 0.25f, 1));
            std::uint8_t* o = &out->pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            // Maps -1..1 to 0..255; level ground is stored as 128, 128, 255.
            o[0] = std::uint8_t(std::lround((n.x * 0.5f + 0.5f) * 255));
            o[1] = std::uint8_t(std::lround((n.y * 0.5f + 0.5f) * 255));
            o[2] = std::uint8_t(std::lround((n.z * 0.5f + 0.5f) * 255));
            o[3] = 255;
        }
    return out;
}

std::map<std::string, std::shared_ptr<const ImageData>, std::less<>> g_normals;

} // namespace

// The texture is fetched before locking, because generatedTexture takes the same mutex and locking
// it twice on one thread would deadlock.
std::shared_ptr<const ImageData> generatedNormalMap(std::string_view name) {
    const float relief = reliefOf(name);
    if (relief <= 0) return nullptr;
    const std::shared_ptr<const ImageData> image = generatedTexture(name);
    if (!image) return nullptr;
    std::lock_guard lock(g_mutex);
    if (auto it = g_normals.find(name); it != g_normals.end()) return it->second;
    std::shared_ptr<const ImageData> normals = normalsFrom(*image, relief);
    g_normals.emplace(std::string(name), normals);
    return normals;
}

namespace {

class TextureNameCodec final : public FieldCodec {
public:
    std::string expected() const override {
        std::string list;
        for (const auto& n : generatedTextureNames()) list += (list.empty() ? "" : ", ") + n;
        return "the name of a generated texture (" + list + ") or \"\"";
    }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        // An empty name is valid and draws nothing. On any other mismatch the field keeps its old
        // value and the error goes to the context.
        if (value.isString() && (value.string.empty() || isGeneratedTexture(value.string))) {
            static_cast<TextureName*>(field)->name = value.string;
            // Drawn now, where the scene is read (a level's on its loading thread), rather
            // than in the frame an object that wears it is first switched on.
            if (!value.string.empty()) {
                // The results are dropped because the caches keep the images.
                generatedTexture(value.string);
                generatedNormalMap(value.string);
            }
        } else {
            ctx.expected(value, *this);
        }
    }
};

} // namespace

// The codec holds no state, so one instance, created on the first call, serves all fields.
std::shared_ptr<const FieldCodec> FieldTraits<TextureName>::codec() {
    static auto c = std::make_shared<TextureNameCodec>();
    return c;
}

} // namespace engine
