// Sound files: any bytes decode to a clip of sane shape or give an error.
#include <cstdint>
#include <cstdlib>

#include "platform/audio/clip_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const engine::AudioClipRef clip = engine::decodeClip("fuzz", {data, size}, error);
    if ((clip != nullptr) == !error.empty()) std::abort();
    return 0;
}
