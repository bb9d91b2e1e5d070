#pragma once
// AudioSource: a component that plays clips. It has one current clip (play restarts it, stop
// ends it) and any number of one-shots on top that overlap and never cut each other. Volume is
// kept within 0..1. A source with ignoreListenerPause keeps playing through the global pause.

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace engine {

class AudioSource : public Component {
public:
    float volume() const { return m_volume; }
    void setVolume(float volume);            // clamped to 0..1
    const AudioClipRef& clip() const { return m_clip; }
    void setClip(AudioClipRef clip);         // null removes the clip (and stops it)
    bool loop() const { return m_loop; }
    void setLoop(bool loop);

    void play();                             // the current clip, from its start
    void stop();                             // the current clip; one-shots play on
    void playOneShot(const AudioClipRef& clip, float volumeScale = 1.0f);
    bool isPlaying() const;                  // the current clip is sounding

    // Scene fields: clip, volume, loop, playOnAwake, spatialBlend (0 flat .. 1 positional),
    // minDistance, maxDistance (metres), ignoreListenerPause.

protected:
    AudioClipRef m_clip;
    float m_volume = 1;
    bool m_loop = false;
    bool m_playOnAwake = false;
    float m_spatialBlend = 0;
    float m_minDistance = 1;
    float m_maxDistance = 50;
    bool m_ignoreListenerPause = false;
};

namespace audio {
// The global pause: every source that does not ignore it falls silent, and resumes where it was.
void setPaused(bool paused);
bool paused();
} // namespace audio

} // namespace engine
