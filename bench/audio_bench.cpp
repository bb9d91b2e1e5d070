// The audio phase of a frame and clip decoding.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/engine/engine_setup.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/clip_decoder.h"
#include "platform/audio/openal_backend.h"
#include "platform/audio/reverb_preset.h"
#include "platform/audio/reverb_zone.h"
#include "platform/audio/room_reverb.h"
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

// What the audio thread does per 10 ms block (480 frames at 48 kHz), at three stages: 0 OpenAL's
// plain stereo mix (no filters, no sends, no limiter: a loopback device opened without effects);
// 1 the device the game opens, each voice's low-pass as the audio system sets it, and the master
// limiter, outside every room; 2 the same in a room with its reverb.
struct MixVoice {
    const char* clip; // a generated clip, or null for the synthetic tone
    Vec3 at;          // metres from the listener (looking along +z)
    float blend, minDistance, maxDistance, volume;
    AudioGroup group;
    bool behindAWall;
};

// 32 looping positional voices of one 44.1 kHz tone, 3 to 30 m away, a wall in front of those
// right of x = 10 m: every voice low-passed and, in the room, sent.
std::vector<MixVoice> syntheticVoices() {
    std::vector<MixVoice> voices;
    for (int i = 0; i < 32; ++i) {
        const Vec3 at{float(i % 8) * 3 - 2, 0, float(i / 8) * 3 + 1};
        voices.push_back({nullptr, at, 1, 1, 50, 0.1f, AudioGroup::Effects, at.x > 10});
    }
    return voices;
}

// The chapter's busiest blocks (15 voices at once, about half of them low-passed and sent, in a
// fight in the lab's rooms) with the game's own clips: two stereo 32 kHz songs, room tones, three
// mutants (the far one behind a wall), their hits, the pistol, the hit mark, a step, a drip and a
// creak, each at its source's distances and bus. They loop here so that every block has them all.
std::vector<MixVoice> fightVoices() {
    const AudioGroup fx = AudioGroup::Effects;
    return {
        {"song_level", {0, 0, 0}, 0, 1, 500, 0.5f, AudioGroup::Music, false},
        {"song_fight", {0, 0, 0}, 0, 1, 500, 0.5f, AudioGroup::Music, false},
        {"amb_lab_hum", {0, 0, 0}, 0, 1, 500, 0.35f, fx, false},
        {"amb_generator", {5, 0, 6}, 0.5f, 6, 13, 1, fx, false},
        {"mutant_idle", {-2, 0, 4}, 1, 2, 30, 1, fx, false},
        {"mutant_idle", {6, 0, 7}, 1, 2, 30, 0.9f, fx, false},
        {"mutant_idle", {-9, 0, 13}, 1, 2, 30, 0.8f, fx, true},
        {"mutant_hit", {-2, 0, 4}, 1, 2, 30, 1, fx, false},
        {"mutant_attack_1", {6, 0, 7}, 1, 2, 30, 1, fx, false},
        {"mutant_appear", {-9, 0, 13}, 1, 2, 30, 1, fx, true},
        {"gun_shot", {0, 0, 0}, 0, 1, 500, 1, fx, false},
        {"hud_hitmark", {0, 0, 0}, 0, 1, 500, 0.8f, AudioGroup::Ui, false},
        {"footstep_1", {0, 0, 0}, 0, 1, 500, 0.7f, fx, false},
        {"amb_drip", {8, 1, -9}, 1, 3, 30, 0.8f, fx, false},
        {"sfx_metal_creak", {-14, 2, 12}, 1, 3, 30, 0.8f, fx, true},
    };
}

// The world playing `voices` into a loopback device, at a stage as above; null and `error` set
// when it cannot.
std::unique_ptr<World> mixWorld(const std::vector<MixVoice>& voices, ReverbRoom roomPreset, int stage,
                                OpenAlBackend*& loopbackOut, std::string& error) {
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    auto owned = std::make_unique<World>();
    World& world = *owned;
    Scene& scene = world.createScene("Bench", 0);
    AudioSettings settings;
    settings.output = AudioOutput::Silent;
    AudioSystem& audio = world.addSystem<AudioSystem>(world, settings);
    auto device = OpenAlBackend::openLoopback(48000, error, stage > 0);
    if (!device) return nullptr;
    loopbackOut = device.get();
    audio.setBackend(std::move(device));
    std::vector<Vec3> walls;
    for (const MixVoice& v : voices)
        if (v.behindAWall) walls.push_back(v.at);
    audio.setOcclusionTest([walls](const GameObject*, Vec3, Vec3 at) {
        return std::find(walls.begin(), walls.end(), at) != walls.end();
    });
    world.createObject("Camera", &scene).addComponent<AudioListener>();
    if (stage == 2) {
        auto& zone = world.createObject("Room", &scene).addComponent<ReverbZone>();
        zone.setPreset(roomPreset);
        zone.setSize({60, 10, 60});
    }
    AudioLibrary library({defaultGeneratedDir() / "sounds"});
    const AudioClipRef synthetic = tone(2.0f);
    for (const MixVoice& v : voices) {
        AudioClipRef clip = synthetic;
        if (v.clip && !(clip = library.load(v.clip, error))) return nullptr;
        GameObject& o = world.createObject(v.clip ? v.clip : "Tone", &scene);
        o.transform().setPosition(v.at);
        auto& s = o.addComponent<AudioSource>();
        s.setSpatialBlend(v.blend);
        s.setDistances(v.minDistance, v.maxDistance);
        s.setVolume(v.volume);
        s.setGroup(v.group);
        s.setLoop(true);
        s.setClip(clip);
        s.play();
    }
    for (int i = 0; i < 70; ++i) world.runFrame(1.0f / 60); // the reverb faded in, the checks made
    return owned;
}

constexpr int kBlock = 480;

void mixBlock(benchmark::State& state, const std::vector<MixVoice>& voices, ReverbRoom roomPreset) {
    const int stage = int(state.range(0));
    OpenAlBackend* device = nullptr;
    std::string error;
    const auto world = mixWorld(voices, roomPreset, stage, device, error);
    if (!world) {
        state.SkipWithError(error.c_str());
        return;
    }
    OpenAlBackend& loopback = *device;
    std::vector<float> block(kBlock * 2);
    for (auto _ : state) {
        if (stage > 0)
            loopback.renderOutput(block.data(), kBlock);
        else
            loopback.render(block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["voices"] = double(loopback.voicesInUse());
    state.counters["filtered"] = double(loopback.voicesFiltered());
}

void BM_MixBlock32Voices(benchmark::State& state) { mixBlock(state, syntheticVoices(), ReverbRoom::Hall); }
BENCHMARK(BM_MixBlock32Voices)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_MixBlockFight(benchmark::State& state) { mixBlock(state, fightVoices(), ReverbRoom::LabRoom); }
BENCHMARK(BM_MixBlockFight)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The master limiter alone on a 10 ms stereo block: arg 1 loud (it limits all the way), arg 0
// quiet (under the level where peaks between samples are looked for), arg 2 the fight's own mix
// (a second of it before the limiter, block after block).
void BM_MasterLimiter(benchmark::State& state) {
    MasterLimiter limiter(48000);
    constexpr int kBlocks = 100;
    std::vector<float> input(std::size_t(kBlock) * 2 * kBlocks), block(std::size_t(kBlock) * 2);
    if (state.range(0) == 2) {
        OpenAlBackend* device = nullptr;
        std::string error;
        const auto world = mixWorld(fightVoices(), ReverbRoom::LabRoom, 2, device, error);
        if (!world) {
            state.SkipWithError(error.c_str());
            return;
        }
        device->render(input.data(), kBlock * kBlocks);
    } else {
        const float level = state.range(0) ? 1.5f : 0.3f;
        for (std::size_t i = 0; i < input.size(); ++i) input[i] = float(level * std::sin(double(i % 960) * 0.01));
    }
    int at = 0;
    for (auto _ : state) {
        std::copy_n(input.begin() + std::ptrdiff_t(at) * kBlock * 2, kBlock * 2, block.begin());
        at = (at + 1) % kBlocks;
        limiter.process(block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_MasterLimiter)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The room's reverb alone on a 10 ms block, fed a steady send (a lab room and the arena).
void BM_RoomReverb(benchmark::State& state) {
    RoomReverb reverb(48000);
    reverb.setPreset(reverbPreset(state.range(0) ? ReverbRoom::Arena : ReverbRoom::LabRoom));
    std::vector<float> send(480), block(480 * 2);
    for (std::size_t i = 0; i < send.size(); ++i)
        send[i] = float(0.2 * std::sin(double(i) * 0.37) * std::sin(double(i) * 0.011));
    for (auto _ : state) {
        reverb.process(send.data(), 1, block.data(), 480, 1);
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_RoomReverb)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
