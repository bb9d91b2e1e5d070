// WAV files: any bytes decode to a clip or give an error. (Ogg goes to stb_vorbis, whose own
// faults are in library-findings/.)
#include <cstdint>
#include <cstdlib>

#include "platform/audio/clip_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const engine::AudioClipRef clip = engine::decodeWav("fuzz", {data, size}, error);
    if ((clip != nullptr) == !error.empty()) std::abort();
    return 0;
}
