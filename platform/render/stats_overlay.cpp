/*
 * Turns text into coloured rectangles with stb_easy_font and appends them to a 2D draw list. The
 * statistics panel measures its text first, adds a backing rectangle, then passes the same string
 * to the bitmap text function.
 */
#include "platform/render/stats_overlay.h"

#include <cstdio>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

namespace engine {

void appendBitmapText(DrawList2D& list, const char* text, Vec2 origin, Color color, float scale) {
    struct Vertex {
        float x, y, z;
        unsigned char rgba[4];
    };
    // stb_easy_font writes 16-byte vertices: three floats and four colour bytes.
    static_assert(sizeof(Vertex) == 16);
    // Room for 2000 quads at four vertices each; text needing more is cut off.
    std::vector<Vertex> vertices(8000);
    // stb_easy_font takes a non-const char pointer, hence the copy.
    std::string copy(text);
    const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, vertices.data(), int(vertices.size() * sizeof(Vertex)));
    for (int q = 0; q < quads; ++q) {
        // Corners 0 and 2 are opposite each other, which is enough for an axis-aligned rectangle.
        const Vertex& a = vertices[std::size_t(q) * 4];
        const Vertex& c = vertices[std::size_t(q) * 4 + 2];
        Quad2D quad;
        quad.min = origin + Vec2(a.x, a.y) * scale;
        quad.max = origin + Vec2(c.x, c.y) * scale;
        quad.color = color;
        list.quads.push_back(quad);
    }
}

void appendStatsText(DrawList2D& list, const FrameStats& stats, Vec2 origin, float scale) {
    char text[256];
    std::snprintf(text, sizeof text, "draw calls %d\ntriangles %lld\nmeshes %d  lights %d\ncpu %.2f ms", stats.drawCalls,
                  static_cast<long long>(stats.triangles), stats.instances, stats.lights, stats.cpuMs);
    std::string copy(text);
    const float w = float(stb_easy_font_width(copy.data())) * scale;
    const float h = float(stb_easy_font_height(copy.data())) * scale;
    Quad2D panel;
    panel.min = origin;
    // Padding of 4 font pixels per side: at scale 2 the panel is 16 pixels larger than the text,
    // which starts 8 pixels in.
    panel.max = origin + Vec2(w, h) + Vec2(8 * scale);
    panel.color = Color{0, 0, 0, 0.6f};
    // Added before the text so that the letters follow it in the list.
    list.quads.push_back(panel);
    appendBitmapText(list, text, origin + Vec2(4 * scale), Color{0.7f, 1.0f, 0.7f, 1}, scale);
}

} // namespace engine
