// The page decodes a late package's Ogg Vorbis files with the browser's own decoder, off the
// game's thread, and hands the samples over through this before it says the package is in
// (web/page.js). Web build only.
#include <emscripten/emscripten.h>

#include <cstddef>

#include "platform/audio/decoded_clips.h"

extern "C" {
// Room for `frames` frames of `channels` interleaved 16-bit samples of the clip at `file`, for
// the page to fill at once; null when that is no clip's shape.
EMSCRIPTEN_KEEPALIVE std::int16_t* lab_decoded_clip(const char* file, int sampleRate, int channels, int frames) {
    if (!file || frames <= 0) return nullptr;
    return engine::decoded_clips::prepare(file, sampleRate, channels, std::size_t(frames) * std::size_t(channels > 0 ? channels : 0));
}
}
