#pragma once
// The --stats overlay: frame statistics as plain quads (a built-in bitmap font, no texture), so
// it shows even before any font is loaded.

#include "platform/ui/draw_list_2d.h"
#include "platform/render/render_types.h"

namespace engine {

// Appends a dark panel at `origin` (pixels) with `stats` written on it; `scale` enlarges the
// 7-pixel font.
void appendStatsText(DrawList2D& list, const FrameStats& stats, Vec2 origin, float scale = 2);
// Appends `text` (ASCII, '\n' breaks lines) in `color`.
void appendBitmapText(DrawList2D& list, const char* text, Vec2 origin, Color color, float scale = 2);

} // namespace engine
