#pragma once
// A count of the edits to widgets that change what the interface lays out or draws: anchors and
// sizes, canvases' scaling and order, texts and their style, colours, textures, tints. With the
// world's hierarchy version and the screen's size it tells the interface whether its layout and
// draw list of the last frame still hold. One count for every world: an edit in one only costs
// another a layout.

#include <cstdint>
#include <utility>

namespace engine {

inline std::uint64_t g_widgetEdits = 0;

inline std::uint64_t widgetEdits() { return g_widgetEdits; }
inline void noteWidgetEdit() { ++g_widgetEdits; }

// Sets a field the layout or the draw list reads; an edit is counted only when it changes.
template <class T, class V>
bool editWidget(T& field, V&& value) {
    if (field == value) return false;
    field = std::forward<V>(value);
    noteWidgetEdit();
    return true;
}

} // namespace engine
