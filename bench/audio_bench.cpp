// The audio phase of a frame and clip decoding.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/clip_decoder.h"
#include "platform/audio/openal_backend.h"
#include "platform/audio/reverb_zone.h"
#include "platform/core/world.h"

using namespace engine;

namespace {

AudioClipRef tone(float seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "tone";
    clip->samples.resize(std::size_t(seconds * 44100));
    for (std::size_t i = 0; i < clip->samples.size(); ++i)
        clip->samples[i] = std::int16_t(8000 * std::sin(double(i) * 0.06));
    return clip;
}

// One audio phase with N positional sources looping and one one-shot each, recording back end:
// the cost of pushing mixes (listener maths, attenuation) per source.
void BM_AudioPhase(benchmark::State& state) {
    World world;
    Scene& scene = world.createScene("Bench", 0);
    AudioSettings settings;
    settings.output = AudioOutput::Silent;
    world.addSystem<AudioSystem>(world, settings);
    world.createObject("Camera", &scene).addComponent<AudioListener>();
    const AudioClipRef clip = tone(2.0f);
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        GameObject& o = world.createObject("Mutant", &scene);
        o.transform().setPosition({float(i % 10) * 3, 0, float(i / 10) * 3});
        auto& s = o.addComponent<AudioSource>();
        s.setSpatialBlend(1);
        s.setLoop(true);
        s.setClip(clip);
        s.play();
        s.playOneShot(clip);
    }
    for (auto _ : state) world.runFrame(1.0f / 60);
    state.counters["per_source"] =
        benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AudioPhase)->Arg(16)->Arg(64);

// Decoding a 60 s stereo song from WAV bytes (what the loading thread does per song).
void BM_DecodeSongWav(benchmark::State& state) {
    AudioClip song;
    song.name = "song";
    song.sampleRate = 32000;
    song.channels = 2;
    song.samples.resize(std::size_t(60 * 32000 * 2), 1234);
    const auto bytes = encodeWav(song);
    for (auto _ : state) {
        std::string error;
        benchmark::DoNotOptimize(decodeClip("song", bytes, error));
    }
    state.counters["MB_per_s"] = benchmark::Counter(double(state.iterations()) * double(bytes.size()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeSongWav)->Unit(benchmark::kMillisecond);

// What the audio thread does per 10 ms block: OpenAL mixing 32 positional voices (looping):
// arg 0 dry, unfiltered and unlimited; arg 1 with each voice's low-pass (half of them behind a
// wall) and the master limiter; arg 2 the same in a room with its reverb.
void BM_MixBlock32Voices(benchmark::State& state) {
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    const bool effects = state.range(0) != 0, room = state.range(0) == 2;
    World world;
    Scene& scene = world.createScene("Bench", 0);
    AudioSettings settings;
    settings.output = AudioOutput::Silent;
    AudioSystem& audio = world.addSystem<AudioSystem>(world, settings);
    std::string error;
    auto device = OpenAlBackend::openLoopback(48000, error);
    if (!device) {
        state.SkipWithError(error.c_str());
        return;
    }
    OpenAlBackend& loopback = *device;
    loopback.useEffects(effects);
    audio.setBackend(std::move(device));
    audio.setOcclusionTest([](const GameObject*, Vec3, Vec3 at) { return at.x > 10; });
    world.createObject("Camera", &scene).addComponent<AudioListener>();
    if (room) world.createObject("Hall", &scene).addComponent<ReverbZone>().setPreset(ReverbRoom::Hall);
    const AudioClipRef clip = tone(2.0f);
    for (int i = 0; i < 32; ++i) {
        GameObject& o = world.createObject("Mutant", &scene);
        o.transform().setPosition({float(i % 8) * 3 - 2, 0, float(i / 8) * 3 + 1});
        auto& s = o.addComponent<AudioSource>();
        s.setSpatialBlend(1);
        s.setVolume(0.1f);
        s.setLoop(true);
        s.setClip(clip);
        s.play();
    }
    for (int i = 0; i < 70; ++i) world.runFrame(1.0f / 60); // the reverb faded in, the checks made
    constexpr int kBlock = 480;
    std::vector<float> block(kBlock * 2);
    for (auto _ : state) {
        if (effects)
            loopback.renderOutput(block.data(), kBlock);
        else
            loopback.render(block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["voices"] = double(loopback.voicesInUse());
}
BENCHMARK(BM_MixBlock32Voices)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The master limiter alone on a 10 ms stereo block: arg 1 loud (it limits all the way), arg 0
// quiet (under the level where peaks between samples are looked for).
void BM_MasterLimiter(benchmark::State& state) {
    MasterLimiter limiter(48000);
    const float level = state.range(0) ? 1.5f : 0.3f;
    std::vector<float> input(480 * 2), block(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = float(level * std::sin(double(i) * 0.01));
    for (auto _ : state) {
        block = input;
        limiter.process(block.data(), 480);
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_MasterLimiter)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
