// The browser's OpenAL has no loopback device: the page routes each audio context's output
// through a script node that hands its samples to these (web/page.js), so the browser's mix
// goes through the same master limiter as the desktop's. Web build only.
#include <emscripten/emscripten.h>

#include <memory>
#include <vector>

#include "platform/audio/master_limiter.h"

using engine::MasterLimiter;

namespace {
struct PageLimiter {
    explicit PageLimiter(int rate) : limiter(rate) {}
    MasterLimiter limiter;
    std::vector<float> frames;
};
std::vector<std::unique_ptr<PageLimiter>> g_pageLimiters;
} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE int lab_limiter_open(int sampleRate) {
    g_pageLimiters.push_back(std::make_unique<PageLimiter>(sampleRate));
    return int(g_pageLimiters.size()) - 1;
}
// Room for `count` stereo frames, interleaved, for the page to fill.
EMSCRIPTEN_KEEPALIVE float* lab_limiter_frames(int id, int count) {
    if (id < 0 || std::size_t(id) >= g_pageLimiters.size() || count <= 0) return nullptr;
    auto& frames = g_pageLimiters[std::size_t(id)]->frames;
    if (frames.size() < std::size_t(count) * 2) frames.resize(std::size_t(count) * 2);
    return frames.data();
}
EMSCRIPTEN_KEEPALIVE void lab_limiter_process(int id, int count) {
    if (id < 0 || std::size_t(id) >= g_pageLimiters.size()) return;
    PageLimiter& page = *g_pageLimiters[std::size_t(id)];
    if (page.frames.size() >= std::size_t(count) * 2) page.limiter.process(page.frames.data(), count);
}
}
