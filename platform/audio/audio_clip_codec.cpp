// Scene fields that hold a clip: the clip's name, decoded through the run's AudioLibrary.
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_library.h"

namespace engine {
namespace {

class AudioClipCodec final : public FieldCodec {
public:
    std::string expected() const override { return "an audio clip name (a string) or null"; }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        auto* clip = static_cast<AudioClipRef*>(field);
        if (value.isNull()) {
            *clip = nullptr;
            return;
        }
        if (!value.isString()) return ctx.expected(value, *this);
        // The context may carry no assets, or assets without an AudioLibrary; either way the field
        // keeps the value it had, whereas a failed lookup below leaves it null.
        AudioLibrary* library = ctx.assets ? ctx.assets->find<AudioLibrary>() : nullptr;
        if (!library) return ctx.error(value, "audio clip \"" + value.string + "\": this run has no audio clip library");
        std::string error;
        *clip = library->load(value.string, error);
        // A null clip from load() comes with its reason in `error`, which is reported against this
        // JSON value.
        if (!*clip) ctx.error(value, error);
    }
};

} // namespace

std::shared_ptr<const FieldCodec> FieldTraits<AudioClipRef>::codec() {
    // The codec has no state, so a single instance, built on first use, serves every clip field.
    static auto c = std::make_shared<AudioClipCodec>();
    return c;
}

} // namespace engine
