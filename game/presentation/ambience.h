#pragma once
// Ambience: the random sounds of a place between the events of the game: a creak, a drip, an
// alarm far off. Every `minGap` to `maxGap` seconds one of `sounds` plays from the next of
// `emitters`, moved first to a random point `nearDistance` to `farDistance` metres from the
// player. With an `area` size above zero it only plays while the player is inside the box of
// that size centred on this object.

#include <cstdint>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"

namespace game {

class Ambience : public engine::Component {
public:
    std::vector<engine::AudioClipRef> sounds;
    std::vector<engine::Ref<engine::AudioSource>> emitters;
    float minGap = 3;         // seconds between two sounds, at least
    float maxGap = 8;         // and at most
    float nearDistance = 4;   // metres from the player
    float farDistance = 12;
    float minScale = 0.5f;    // 0..1, the one-shot's volume scale
    float maxScale = 1;
    engine::Vec3 area{0, 0, 0}; // metres; zero: everywhere

    void onStart() override;
    void onFrame() override;
    static void describe(engine::ClassBuilder<Ambience>& c);

private:
    bool playerInside(engine::Vec3 player) const;
    void playOne(engine::Vec3 player);

    float m_clock = 0;
    std::size_t m_next = 0;
    engine::random::Stream m_stream;
};

} // namespace game
