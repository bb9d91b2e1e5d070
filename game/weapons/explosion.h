#pragma once
// Explosion: the blast volume an explosive object leaves behind. Every mutant collider that
// enters its sphere in the first 0.15 s takes `damage`; after that the sphere is switched off
// and the object (its look, its removal) is the template's business.

#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/physics/collider.h"
#include "platform/scene/component_class.h"

namespace game {

class Explosion : public engine::Component {
public:
    // Seconds the blast volume stays live.
    static constexpr float kLiveTime = 0.15f;

    int damage = 0;

private:
    engine::Ref<engine::AudioSource> au; // declared; nothing uses it

public:
    std::vector<engine::AudioClipRef> sounds; // declared; nothing uses them

    void onStart() override;
    void onTriggerEnter(engine::Collider& other) override;
    engine::Routine HitExplosion(float sec);

    static void describe(engine::ClassBuilder<Explosion>& c);
};

} // namespace game
