#pragma once
// FightLayer, on the hub: war drums over the level song that come in with the fight. While the
// music channel (the hub's second audio source) plays `song`, `layer` loops in step with it on
// the hub's third source, at `perMutant` of the channel's volume for each mutant chasing within
// `reach` metres (at most `maxLevel`), moving toward that at `fadeRate` per second. The layer
// starts in the frame the song starts, so the two stay together, and stops with it.

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"

#include <vector>

namespace game {

class FightLayer : public engine::Component {
public:
    engine::AudioClipRef song;  // the song the layer goes over
    engine::AudioClipRef layer; // the same length and tempo as `song`
    float perMutant = 0.5f;     // of the music channel's volume, per chasing mutant
    float maxLevel = 1.4f;      // times the music channel's volume, at most (the source caps at 1)
    float fadeRate = 0.4f;      // volume per second
    float reach = 25;           // metres from the player

    // The volume the layer heads for with `chasing` mutants under a channel at `musicVolume`.
    float targetFor(int chasing, float musicVolume) const;
    int chasingMutants() const;

    void onStart() override;
    void onFrame() override;
    static void describe(engine::ClassBuilder<FightLayer>& c);

private:
    engine::Ref<engine::AudioSource> m_music, m_layer;
    bool m_songWasPlaying = false;
    mutable std::vector<engine::GameObject*> m_mutants; // kept from frame to frame
};

} // namespace game
