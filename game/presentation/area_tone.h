#pragma once
// AreaTone: a room's own tone (a looping clip on this object's audio source) that comes up as
// the player walks in and goes as they leave: full `volume` within `inner` metres of this
// object, nothing beyond `outer`, in between in proportion. The source starts its loop when the
// player first comes within `outer`.

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"

namespace game {

class AreaTone : public engine::Component {
public:
    float volume = 0.5f; // 0..1 inside
    float inner = 6;     // metres
    float outer = 14;

    // 0..1 of `volume` at `distance` metres.
    float levelAt(float distance) const;

    void onStart() override;
    void onFrame() override;
    static void describe(engine::ClassBuilder<AreaTone>& c);

private:
    engine::Ref<engine::AudioSource> m_au;
};

} // namespace game
