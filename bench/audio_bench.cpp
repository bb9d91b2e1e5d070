// The audio phase of a frame and clip decoding.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/clip_decoder.h"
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

} // namespace
