#include "game/presentation/music.h"

#include "game/hub.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace game {

using engine::Wait::NextFrame;
using engine::Wait::Seconds;

// Keeps the component order, which matters because music and effects pick their source by index.
std::vector<engine::Ref<engine::AudioSource>> audioSourcesOf(engine::GameObject& object) {
    std::vector<engine::Ref<engine::AudioSource>> sources;
    for (engine::AudioSource* s : object.getComponents<engine::AudioSource>()) sources.emplace_back(*s);
    return sources;
}

void Music::onStart() { au = audioSourcesOf(gameObject()); }

engine::AudioSource& Music::channel() { return *entry(au, 1, "the hub's audio sources"); }

void Music::PlayMusic(float val, float sec, int i) {
    // Traced at the request; song.play follows only after the delay and the volume rise.
    engine::trace::emit("song.requested", engine::log::concat(i, " ", val, " in ", sec, " s"));
    startRoutine(PlaySong(val, sec, i));
}

engine::Routine Music::PlaySong(float val, float sec, int i) {
    const int request = ++m_requests;
    co_await Seconds(sec);
    // A song still downloading starts when it is in, unless another song or a stop was asked
    // for meanwhile.
    const engine::AudioClipRef song = i >= 0 && std::size_t(i) < songs.size() ? songs[std::size_t(i)] : nullptr;
    while (song && song->pending) {
        co_await NextFrame();
        if (request != m_requests) co_return;
    }
    // Raises even a stopped channel: a song still playing is heard at full volume for a frame.
    while (channel().volume() < 1) {
        channel().setVolume(channel().volume() + world().time().deltaTime() / 0.01f);
        co_await NextFrame();
    }
    engine::AudioSource& source = channel();
    source.setVolume(val);
    // A song still sounding gives way under the new one instead of being cut.
    source.setClip(entry(songs, i, "Music.songs"), kSongRelease);
    source.play();
    engine::trace::emit("song.play", engine::log::concat(i, " ", val));
}

void Music::StopMusic(float sec) {
    ++m_requests;
    startRoutine("StopSong", sec);
}

engine::Routine Music::StopSong(float sec) {
    co_await Seconds(sec);
    // The fade below is the channel's; the song is heard going on under it and fading out over
    // the release, so the next song starts over its tail.
    channel().holdLevel();
    while (channel().volume() > 0.01f) {
        channel().setVolume(channel().volume() - 2 * world().time().deltaTime());
        co_await NextFrame();
    }
    engine::AudioSource& source = channel();
    source.setVolume(0);
    source.stop(kSongRelease);
    source.setClip(nullptr);
    engine::trace::emit("song.stop");
}

void Music::describe(engine::ClassBuilder<Music>& c) {
    c.field("songs", &Music::songs).method("StopSong", &Music::StopSong);
}

void SoundEffects::onStart() { au = audioSourcesOf(gameObject()); }

void SoundEffects::PlaySound(int soundID) {
    // Source 0 is separate from the music channel, so StopSong leaves effects alone.
    engine::AudioSource& effects = *entry(au, 0, "the hub's audio sources");
    effects.playOneShot(entry(sounds, soundID, "SoundEffects.sounds"));
    engine::trace::emit("sfx.play", engine::log::concat(soundID));
}

void SoundEffects::describe(engine::ClassBuilder<SoundEffects>& c) {
    c.field("sounds", &SoundEffects::sounds).method("PlaySound", &SoundEffects::PlaySound);
}

LAB_COMPONENT(Music);
LAB_COMPONENT(SoundEffects);

} // namespace game
