#pragma once
// Music: the hub's one music channel (the hub's second audio source). Songs are chosen by their
// index in `songs`, start after a delay at a volume, and fade out on request.

#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/scene/component_class.h"

namespace game {

class Music : public engine::Component {
public:
    std::vector<engine::Ref<engine::AudioSource>> au; // the hub's sources, collected on start
    std::vector<engine::AudioClipRef> songs;

    // Starts PlaySong(val, sec, i) and returns at once.
    void PlayMusic(float val, float sec, int i);
    // After `sec` seconds: the channel's volume is raised to full over about a frame, then
    // song `i` starts at volume `val` (a song still downloading, once it is in).
    engine::Routine PlaySong(float val, float sec, int i);
    // Starts StopSong(sec) by name and returns at once.
    void StopMusic(float sec);
    // After `sec` seconds: fades the channel out (2 per second), stops it and clears its clip.
    // What is heard is the song going on and fading out over kSongRelease from the stop, so
    // the next song crossfades with it; a song replaced while playing fades the same way.
    engine::Routine StopSong(float sec);
    static constexpr float kSongRelease = 1.5f; // seconds

    void onStart() override;
    static void describe(engine::ClassBuilder<Music>& c);

private:
    engine::AudioSource& channel();
    int m_requests = 0; // songs and stops asked for: a song waiting for its file gives way to a later one
};

class SoundEffects : public engine::Component {
public:
    std::vector<engine::AudioClipRef> sounds;
    std::vector<engine::Ref<engine::AudioSource>> au; // the hub's sources, collected on start

    // Plays sounds[soundID] once on the effects channel; effects overlap.
    void PlaySound(int soundID);

    void onStart() override;
    static void describe(engine::ClassBuilder<SoundEffects>& c);
};

// The audio sources of `object`, in order.
std::vector<engine::Ref<engine::AudioSource>> audioSourcesOf(engine::GameObject& object);

} // namespace game
